// The operation members through the exported class against the emulated register: the
// not-supported ones answer -12 without a frame, Beep reaches the register in both framings,
// an alias does what its body's own member does under its own name, and an object that goes
// closes its connection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/operation_members.hpp"
#include "tests/classic/members/interface_on_emulator.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

// Runs members through the pointers of the operation table on an object connected to an in-process
// register, then compares the return value, the result properties, the log and the traffic. The
// rig connects in its constructor, so tests take a baseline of the traffic or clear the log before
// the call they examine. Log capture is started by this initialiser, before the tests run. Aliases
// are checked by running both names on separate fresh rigs and comparing what each produced.
static const bool caught = testsupport::LogLines::catchAll();

using classic_members::kOperationMembers;
constexpr std::uint16_t kBeep = 0x13;

// The text is looked up in the current language, so the expectations hold whichever language is
// set.
std::string textOf(std::int32_t code) { return errorText(code, currentLanguage()); }

struct Line {
    char level;
    std::string message;
    bool operator==(const Line&) const = default;
};
// Lets a failed comparison print the level and message in readable form.
std::ostream& operator<<(std::ostream& out, const Line& line) { return out << line.level << ' ' << line.message; }

std::vector<Line> linesOf(const InterfaceOnEmulator& rig) {
    std::vector<Line> found;
    for (const auto& line : rig.lines()) found.push_back({line.level, line.message});
    return found;
}

TEST(NotSupportedMembers, EachAnswersMinus12WithItsTextAndSendsNothing) {
    InterfaceOnEmulator rig(emu::Framing::V2);
    // With reconnecting on, a call could add traffic of its own and spoil the comparison below.
    ASSERT_FALSE(rig.impl().ReconnectPort.get());
    const auto journal = rig.device().emulator().waitForJournal(0, 1s);
    ASSERT_NE(journal, nullptr);
    // Connecting has already exchanged frames, so the counts are compared with this starting point
    // and not with zero.
    const auto received = journal->byteCount(emu::Direction::Received);
    const auto requests = journal->requests().size();
    std::size_t members = 0;
    for (const auto& member : kOperationMembers) {
        // An empty body marks a member without an implementation; the others are passed over.
        if (!member.body.empty()) continue;
        ++members;
        SCOPED_TRACE(std::string(member.name));
        // Something else first, so that the member's own stores are seen.
        rig.impl().ResultCode.set(7);
        rig.impl().ResultCodeDescription.set("seven");
        EXPECT_EQ((rig.object().*member.run)(), -12);
        EXPECT_EQ(rig.impl().ResultCode.get(), -12);
        EXPECT_EQ(rig.impl().ResultCodeDescription.get(), textOf(-12));
        EXPECT_TRUE(rig.impl().Connected.get());
    }
    EXPECT_EQ(members, 209u);
    // The byte count also catches data that never formed a whole request, which the number of
    // requests would miss.
    EXPECT_EQ(journal->byteCount(emu::Direction::Received), received);
    EXPECT_EQ(journal->requests().size(), requests);
}

TEST(NotSupportedMembers, TraceTheCallAndTheFailureUnderTheirOwnName) {
    InterfaceOnEmulator rig(emu::Framing::V2);
    for (const char* name : {"AboutBox", "FNStorno", "GetEKLZData", "ReadTable2", "WriteTable2"}) {
        SCOPED_TRACE(name);
        const auto member = std::find_if(kOperationMembers.begin(), kOperationMembers.end(),
                                         [&](const auto& m) { return m.name == name; });
        ASSERT_NE(member, kOperationMembers.end());
        testsupport::LogLines::clear();
        EXPECT_EQ((rig.object().*member->run)(), -12);
        const std::string n = name;
        // An unsupported operation logs three lines at falling detail: the call as trace, the
        // failure as debug and its text as error.
        EXPECT_EQ(linesOf(rig), (std::vector<Line>{{'T', n + "()"}, {'D', n + "() fail"}, {'E', textOf(-12)}}));
    }
}

class BeepMember : public ::testing::TestWithParam<Road> {};

TEST_P(BeepMember, ReachesTheRegisterWithTheOperatorPasswordAndTracesTwoLines) {
    InterfaceOnEmulator rig(GetParam().framing, GetParam().port);
    // A value other than 0, so that the success seen below must have been stored by Beep.
    rig.impl().ResultCode.set(7);
    testsupport::LogLines::clear();
    EXPECT_EQ(rig.object().Beep(), 0);
    EXPECT_EQ(rig.impl().ResultCode.get(), 0);
    EXPECT_EQ(rig.impl().ResultCodeDescription.get(), textOf(0));
    EXPECT_EQ(linesOf(rig), (std::vector<Line>{{'T', "Beep()"}, {'T', "Beep() ok"}}));
    const auto beeps = rig.device().requestsOf(kBeep);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].password, rig.impl().Password.get());
    // The first check ties the password to the property; this one fixes the number, so an
    // unexpected default is noticed too.
    EXPECT_EQ(beeps[0].password, 1u);
}

INSTANTIATE_TEST_SUITE_P(Roads, BeepMember,
                         ::testing::Values(Road{"V2_Tcp", emu::Framing::V2, Port::Tcp},
                                           Road{"V1_Pty", emu::Framing::V1, Port::Pty}),
                         roadName);

// What a register saw of one member's call on a fresh object, and what the object logged.
struct Outcome {
    int result = 0;
    // Code and request bytes of each request, in the order received, so two runs are equal only if
    // their traffic is the same.
    std::vector<std::pair<std::uint16_t, emu::Bytes>> requests;
    std::vector<Line> lines;
};

// Each call builds its own register and object, so that two runs start from the same state and
// neither sees what the other changed.
Outcome runOn(const std::string& name) {
    InterfaceOnEmulator rig(emu::Framing::V2);
    const auto member = std::find_if(kOperationMembers.begin(), kOperationMembers.end(),
                                     [&](const auto& m) { return m.name == name; });
    EXPECT_NE(member, kOperationMembers.end()) << name;
    Outcome outcome;
    // The check above only records a failure, as the fatal form of it cannot be used in a function
    // that returns a value. This return keeps the end iterator from being dereferenced.
    if (member == kOperationMembers.end()) return outcome;
    testsupport::LogLines::clear();
    outcome.result = (rig.object().*member->run)();
    outcome.lines = linesOf(rig);
    for (const auto& r : rig.device().requests()) outcome.requests.emplace_back(r.code, r.request);
    return outcome;
}

TEST(AliasMembers, DoWhatTheirBodysMemberDoesUnderTheirOwnName) {
    const std::pair<std::string, std::string> pairs[] = {
        {"DrawEx", "Draw"}, {"FNAcceptMakringCode", "FNAcceptMarkingCode"}, {"FNCloseSession", "PrintReportWithCleaning"}};
    for (const auto& [alias, body] : pairs) {
        SCOPED_TRACE(alias);
        const Outcome viaAlias = runOn(alias);
        const Outcome viaBody = runOn(body);
        // Only equality is required, not success: a body that fails on a fresh register must fail
        // the same way under both names.
        EXPECT_EQ(viaAlias.result, viaBody.result);
        EXPECT_EQ(viaAlias.requests, viaBody.requests);
        ASSERT_FALSE(viaAlias.lines.empty());
        ASSERT_FALSE(viaBody.lines.empty());
        EXPECT_EQ(viaAlias.lines.front(), (Line{'T', alias + "()"}));
        EXPECT_EQ(viaBody.lines.front(), (Line{'T', body + "()"}));
        // The parentheses are part of the search, so "DrawEx()" does not count as a mention of
        // "Draw()".
        for (const auto& line : viaAlias.lines) EXPECT_EQ(line.message.find(body + "()"), std::string::npos) << line;
    }
}

TEST(InterfaceObject, DestroyingAConnectedObjectClosesItsConnection) {
    InterfaceOnEmulator rig(emu::Framing::V2);
    EXPECT_EQ(rig.object().Beep(), 0);
    // The journal is taken before the object goes and is held here, so it can still be asked
    // afterwards.
    const auto journal = rig.device().emulator().waitForJournal(0, 1s);
    ASSERT_NE(journal, nullptr);
    EXPECT_FALSE(journal->closed());
    rig.destroy();
    // Only the object was destroyed and the register still runs. It may notice the closed
    // connection a little later, hence a wait with a limit.
    EXPECT_TRUE(journal->waitClosed(2s));
}

}  // namespace
}  // namespace orvanta::test
