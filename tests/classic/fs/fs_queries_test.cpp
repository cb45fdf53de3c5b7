// The fiscal storage's status queries through the classic operations, against the emulated
// register in both framings: the command each sends, the properties it writes in the order of
// the answer, and what a refusal leaves.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"
#include "tools/codepage/hex_text.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Operation = void (Impl::*)();
using Kind = CallbackRecorder::Kind;

// Runs a table of status queries against an emulated register. The table gives an operation, the
// command code it must send and the property names it must write, in order; its rows are crossed
// with both framings and go through StatusQuery twice, once answered and once refused by an
// injected fault. StatusValues then seeds the emulator's state, runs single queries and compares
// the converted property values. The written names come from a callback recorder, which has to be
// attached to the Impl before the operation runs.
std::time_t localSeconds(int year, int month, int day, int hour, int minute) {
    return std::chrono::system_clock::to_time_t(testsupport::localMoment(year, month, day, hour, minute, 0));
}

// The properties an operation wrote, in order, without the result the envelope writes.
std::vector<std::string> written(const CallbackRecorder& recorder) {
    std::vector<std::string> names;
    // Anything else an operation touches stays in the list, so an unexpected extra write fails the
    // exact comparison with the table.
    for (auto& name : recorder.names(Kind::Touched))
        if (name != "ResultCode" && name != "ResultCodeDescription") names.push_back(name);
    return names;
}

struct Query {
    const char* name;
    Operation operation;
    std::uint16_t code;
    std::vector<std::string> writes;
};

// The order inside writes matters, since it is compared as a sequence. An empty list is a claim
// too: the operation succeeds and touches nothing but the result.
const Query kQueries[] = {
    {"FNGetStatus", &Impl::FNGetStatus, 0xFF01,
     {"FNLifeState", "FNCurrentDocument", "FNDocumentData", "FNSessionState", "FNWarningFlags", "Time", "Date",
      "SerialNumber", "DocumentNumber"}},
    {"FNGetSerial", &Impl::FNGetSerial, 0xFF02, {"SerialNumber"}},
    {"FNGetVersion", &Impl::FNGetVersion, 0xFF04, {"FNSoftVersion", "FNSoftType"}},
    {"FNGetExpirationTime", &Impl::FNGetExpirationTime, 0xFF03, {"Date", "FreeRegistration", "RegistrationNumber"}},
    {"FNGetCurrentSessionParams", &Impl::FNGetCurrentSessionParams, 0xFF40,
     {"FNSessionState", "SessionNumber", "ReceiptNumber"}},
    {"FNGetInfoExchangeStatus", &Impl::FNGetInfoExchangeStatus, 0xFF39,
     {"InfoExchangeStatus", "MessageState", "MessageCount", "DocumentNumber", "Time", "Date"}},
    {"FNGetKMServerExchangeStatus", &Impl::FNGetKMServerExchangeStatus, 0xFF68,
     {"MessageState", "MessageCount", "MessageNumber", "Time", "Date", "FreeMemorySize"}},
    {"FNGetUnconfirmedDocCount", &Impl::FNGetUnconfirmedDocCount, 0xFF3F, {"DocumentNumber"}},
    {"FNGetDocumentSize", &Impl::FNGetDocumentSize, 0xFF75, {"DocumentSize", "NotificationSize"}},
    {"FNGetFreeMemoryResource", &Impl::FNGetFreeMemoryResource, 0xFF63, {}},
    {"FNGetNonClearableSumm", &Impl::FNGetNonClearableSumm, 0xFEF4, {"Summ1", "Summ2", "Summ3", "Summ4"}},
    {"FNGetImplementation", &Impl::FNGetImplementation, 0xFF74, {"FNImplementation"}},
    {"FNGetOSUSupportStatus", &Impl::FNGetOSUSupportStatus, 0xFE0F, {"FNOSUSupportStatus"}},
    {"ReadRandomSequence", &Impl::ReadRandomSequence, 0xFF65, {"RandomSequence", "RandomSequenceHex"}},
    {"Authorization", &Impl::Authorization, 0xFF66, {}},
};

// Holds its own copy of the query, so a test parameter does not point back into the table.
struct Case {
    emu::Framing framing;
    Query query;
};

// Gives names such as V1_FNGetStatus. The framing prefix keeps the two runs of one query apart, as
// GoogleTest needs unique names within a suite.
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.framing == emu::Framing::V1 ? "V1_" : "V2_") + info.param.query.name;
}

// Builds the full product: fifteen queries on two framings make thirty cases, the V1 ones first.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (auto framing : {emu::Framing::V1, emu::Framing::V2})
        for (const auto& query : kQueries) cases.push_back({framing, query});
    return cases;
}

class StatusQuery : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Authorization refuses AuthData of any length but 16, so a fitting block is stored for
        // all cases; the other queries run with it unused. Storing it before the recorder is
        // attached keeps this write out of the recorded names.
        classic.impl().AuthData.store(std::vector<std::uint8_t>(16, 0x5A));
        recorder.attach(classic.impl());
    }
    int run() { return classic.run(GetParam().query.name, GetParam().query.operation); }

    // Declared before the recorder and therefore destroyed after it, so the Impl outlives the
    // recorder attached to it.
    EmulatedClassic classic{GetParam().framing};
    CallbackRecorder recorder;
};

TEST_P(StatusQuery, SendsItsCommandAndWritesTheAnswerInOrder) {
    const auto& query = GetParam().query;
    ASSERT_EQ(run(), 0) << classic.impl().ResultCodeDescription.get();
    EXPECT_EQ(written(recorder), query.writes);
    const auto sent = classic.device().requests();
    ASSERT_FALSE(sent.empty());
    // Compares the last request alone, so the test does not depend on what may have been sent
    // ahead of the query itself.
    EXPECT_EQ(sent.back().code, query.code);
    // The rows that list Time also list Date, and both properties must hold the same full moment,
    // not a date and a time of day apart.
    if (std::count(query.writes.begin(), query.writes.end(), "Time")) {
        EXPECT_EQ(classic.impl().Date.get(), classic.impl().Time.get());
    }
}

TEST_P(StatusQuery, ARefusalWritesNothing) {
    const auto& query = GetParam().query;
    // The code is written as bare upper-case hex, so 0xFF01 gives "fault result code=FF01
    // value=2". The emulator then answers that command with result 2, which run() must return
    // unchanged.
    classic.control(fmt::format("fault result code={:X} value=2", query.code));
    EXPECT_EQ(run(), 2);
    const auto names = written(recorder);
    // Looks for the query's own properties and not for an empty list. For the rows without writes,
    // the returned code is all that is tested here.
    for (const auto& name : query.writes) EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Queries, StatusQuery, testing::ValuesIn(allCases()), caseName);

// The values themselves, on one framing: the wire layouts are the same on both.
class StatusValues : public testing::Test {
protected:
    Impl& impl() { return classic.impl(); }
    int run(const char* name, Operation operation) { return classic.run(name, operation); }
    // Changes the emulated register's state directly, without a command, so a test can set up
    // values before the query reads them.
    void withState(const std::function<void(emu::RegisterState&)>& change) { classic.emulator().model().with(change); }

    EmulatedClassic classic{emu::Framing::V2};
};

TEST_F(StatusValues, DatesAndTimesAreLocalCalendarTime) {
    withState([](emu::RegisterState& s) {
        // The emulator's dates are year without century, month, day, hour and minute: {24, 6, 30,
        // 0, 0} must arrive as midnight of 30 June 2024, local time.
        s.fs.validUntil = {24, 6, 30, 0, 0};
        auto& doc = s.fs.documents[2];
        doc.number = 2;
        doc.type = 3;
        doc.dateTime = {23, 12, 4, 10, 30};
        // An unconfirmed document is what the exchange status has to report, so its number 2 and
        // its time, 10:30 on 4 December 2023, are expected below.
        doc.ticketReceived = false;
    });
    ASSERT_EQ(run("FNGetExpirationTime", &Impl::FNGetExpirationTime), 0);
    EXPECT_EQ(impl().Date.get(), localSeconds(2024, 6, 30, 0, 0));
    ASSERT_EQ(run("FNGetInfoExchangeStatus", &Impl::FNGetInfoExchangeStatus), 0);
    EXPECT_EQ(impl().Time.get(), localSeconds(2023, 12, 4, 10, 30));
    EXPECT_EQ(impl().Date.get(), impl().Time.get());
    EXPECT_EQ(impl().DocumentNumber.get(), 2);
}

TEST_F(StatusValues, MessageNumberIsUnsigned) {
    withState([](emu::RegisterState& s) { s.fs.notifications.queue.push_back({0xFFFFFFFFu, {26, 1, 2, 3, 4}, {1, 2}}); });
    ASSERT_EQ(run("FNGetKMServerExchangeStatus", &Impl::FNGetKMServerExchangeStatus), 0);
    // Read as a signed 32-bit number, 0xFFFFFFFF would come out as -1; the property has to hold
    // 4294967295.
    EXPECT_EQ(impl().MessageNumber.get(), 4294967295LL);
    EXPECT_EQ(impl().MessageCount.get(), 1);
}

TEST_F(StatusValues, TotalsAndTextsArriveConverted) {
    withState([](emu::RegisterState& s) {
        // The second total needs 40 bits and the fourth is the largest signed 64-bit value, so a
        // total cut to 32 bits on the way would show.
        s.fs.nonResettableTotals = {1, 0xFFFFFFFFFFULL, 3, 0x7FFFFFFFFFFFFFFFULL};
        s.fs.implementation = "  \x8F\x90\x8E\x92\x8E  ";  // CP866 "ПРОТО" between blanks
        s.fs.serial = "0000000000123456";
    });
    ASSERT_EQ(run("FNGetNonClearableSumm", &Impl::FNGetNonClearableSumm), 0);
    EXPECT_EQ(impl().Summ1.get(), 1);
    EXPECT_EQ(impl().Summ2.get(), 0xFFFFFFFFFFLL);
    EXPECT_EQ(impl().Summ4.get(), 0x7FFFFFFFFFFFFFFFLL);
    ASSERT_EQ(run("FNGetImplementation", &Impl::FNGetImplementation), 0);
    // Two conversions are seen at once: the surrounding blanks are gone, and the five CP866 bytes
    // have become UTF-8, 0x8F turning into П.
    EXPECT_EQ(impl().FNImplementation.get(), "ПРОТО");
    ASSERT_EQ(run("FNGetSerial", &Impl::FNGetSerial), 0);
    // The serial stays text. As a number it would lose its ten leading zeros.
    EXPECT_EQ(impl().SerialNumber.get(), "0000000000123456");
}

TEST_F(StatusValues, SupportStatusWithoutDataKeepsTheOldValue) {
    withState([](emu::RegisterState& s) { s.fs.osuSupport = 3; });
    // The first query puts 3 into the property, so that the second one, answered without a status,
    // has an old value to keep.
    ASSERT_EQ(run("FNGetOSUSupportStatus", &Impl::FNGetOSUSupportStatus), 0);
    EXPECT_EQ(impl().FNOSUSupportStatus.get(), 3);
    // From here on the answer carries no status. The operation still returns 0, so a caller cannot
    // tell from the code that the 3 is left over.
    classic.control("fs osu-support=none");
    ASSERT_EQ(run("FNGetOSUSupportStatus", &Impl::FNGetOSUSupportStatus), 0);
    EXPECT_EQ(impl().FNOSUSupportStatus.get(), 3);
    // Sent as it stands, without a password of the driver's.
    EXPECT_EQ(classic.device().requests().back().request, (emu::Bytes{0xFE, 0x0F, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(StatusValues, ARandomSequenceIsSixteenBytesWithItsHexText) {
    ASSERT_EQ(run("ReadRandomSequence", &Impl::ReadRandomSequence), 0);
    const auto first = impl().RandomSequence.get();
    ASSERT_EQ(first.size(), 16U);
    // Decodes the hex text and compares bytes, so the test does not tie down how the text is
    // spelled.
    EXPECT_EQ(ventrix::hexToBytes(impl().RandomSequenceHex.get()), first);
    ASSERT_EQ(run("ReadRandomSequence", &Impl::ReadRandomSequence), 0);
    // Two equal sequences of 16 random bytes are too unlikely to matter, so equality would mean
    // that the property was not refreshed.
    EXPECT_NE(impl().RandomSequence.get(), first);
}

TEST_F(StatusValues, AuthorizationTakesExactlyOneBlock) {
    const std::size_t before = classic.device().requests().size();
    // Tries nothing at all and the lengths one below and one above the block of 16. The count
    // taken before the loop shows afterwards that no request went out.
    for (std::size_t size : {0U, 15U, 17U}) {
        impl().AuthData.store(std::vector<std::uint8_t>(size, 0x11));
        EXPECT_EQ(run("Authorization", &Impl::Authorization), -9) << size;
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Invalid property AuthData");
    }
    EXPECT_EQ(classic.device().requests().size(), before);
    std::vector<std::uint8_t> block(16);
    // The bytes run from 0 to 15, all different, so a shifted or reordered block cannot pass for
    // the right one.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    impl().AuthData.store(block);
    ASSERT_EQ(run("Authorization", &Impl::Authorization), 0);
    const auto sent = classic.device().requests().back().request;
    // Two bytes of command code, four of password and the 16-byte block make 22, so the block
    // begins at offset 6.
    ASSERT_EQ(sent.size(), 2U + 4U + 16U);
    EXPECT_EQ(emu::Bytes(sent.begin() + 6, sent.end()), emu::Bytes(block.begin(), block.end()));
}

}  // namespace
}  // namespace orvanta::test
