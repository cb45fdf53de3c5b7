// WaitForPrinting against the emulated register, whose successive short states come from its
// status script.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

// The variable exists for its initializer, which turns on log capture before the first test
// starts.
static const bool caught = testsupport::LogLines::catchAll();

constexpr std::uint16_t kShortState = 0x10;
constexpr std::uint16_t kContinuePrint = 0xB0;
constexpr std::uint16_t kPrinterState = 0xD1;
// Compared with the logged message in full, so a change of wording in the operation has to be made
// here too.
constexpr const char* kLimitLine =
    "WaitForPrinting returned because of logical timeout, try to increase WaitForPrintingTimeout property";

// Each test scripts the states the register will report, sets the delay and limits, runs the wait,
// and judges it by its result and by how many requests of each kind were sent.
class Waiting : public ::testing::TestWithParam<emu::Framing> {
protected:
    classic_interface::Impl& impl() { return classic.impl(); }
    int wait() { return impl().runOperation("WaitForPrinting", [&] { impl().WaitForPrinting(); }); }
    // A step is mode,submode in decimal with an optional busy mark. Each poll takes one step, the
    // last step stays in force, and a new script replaces what is left of the old one.
    void script(const std::string& steps) { classic.control("status-script " + steps); }
    // A new device object over a register of that model, as a connection to it makes.
    void useModel(const char* profile) {
        // The model is changed first, since the parameters are read afresh on the connection that
        // follows.
        classic.control(std::string("model ") + profile);
        reconnect(classic.device().uri());
    }
    void reconnect(const std::string& uri) {
        // The old device object is replaced, and counts restart because requestsOf() looks at the
        // newest journal. A failed ASSERT leaves only this helper, not the calling test.
        impl().device = createFiscalPrinter(uri);
        ASSERT_EQ(impl().device->nativePrinter()->connect().result, 0);
        // The model parameters are read before the wait starts, as on a connected register.
        impl().device->getDeviceProperties();
    }
    std::vector<emu::RequestRecord> requestsOf(std::uint16_t code) {
        return classic.device().requestsOf(code, classic.emulator().journals().size() - 1);
    }
    std::string text(std::int32_t code) { return errorText(code, currentLanguage()); }

    EmulatedClassic classic{GetParam()};
};

TEST_P(Waiting, AnIdlePlatformRegisterEndsAfterOnePollWithoutAPause) {
    useModel("kind1");
    script("4,0");
    // One pause would last a minute, so ending within 30 seconds proves there was none. This model
    // is also not asked for its printer state.
    impl().WaitForPrintingDelay.store(60000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait(), 0);
    // A pause would have taken the whole minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(requestsOf(kShortState).size(), 1u);
    EXPECT_EQ(requestsOf(kPrinterState).size(), 0u);
}

TEST_P(Waiting, AReportIsPolledAtTheDelayUntilTheModeChanges) {
    script("11,0 11,0 11,0 4,0");
    impl().WaitForPrintingDelay.store(100);
    EXPECT_EQ(wait(), 0);
    const auto polls = requestsOf(kShortState);
    ASSERT_EQ(polls.size(), 4u);
    // Four polls have three gaps between them. 95 ms instead of 100 leaves room for timing
    // differences between the sides.
    for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_GE(polls[i].time - polls[i - 1].time, 95ms) << i;
}

TEST_P(Waiting, TheModeDecidesOnlyAsAWholeByte) {
    // In the third row submodes 4 and 5 keep the wait going and 0 ends it. In the last, submode 7
    // decides nothing, so mode 12 waits and mode 2 ends.
    const struct {
        const char* steps;
        std::size_t polls;
    } rows[] = {
        {"27,0 4,0", 1},           // 0x1B: mode 11 with a status nibble is no report
        {"12,0 14,0 4,0", 3},      // the other two report modes
        {"2,4 2,5 2,0", 3},        // a long report, then an operation, being printed
        {"12,7 2,7", 2},           // a submode without a meaning of its own leaves it to the mode
    };
    impl().WaitForPrintingDelay.store(1);
    for (const auto& row : rows) {
        // All rows share one connection, so each is measured by the growth of the count.
        const std::size_t before = requestsOf(kShortState).size();
        script(row.steps);
        EXPECT_EQ(wait(), 0) << row.steps;
        EXPECT_EQ(requestsOf(kShortState).size() - before, row.polls) << row.steps;
    }
}

TEST_P(Waiting, PaperThatCameBackIsContinuedOnce) {
    script("4,3 4,0");
    // Cleared so that the 30 afterwards must come from an answer. Once the continuation is
    // accepted the wait ends, and the second step is never polled.
    impl().OperatorNumber.set(0);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(requestsOf(kContinuePrint).size(), 1u);
    EXPECT_EQ(requestsOf(kShortState).size(), 1u);
    EXPECT_EQ(impl().OperatorNumber.get(), 30);
}

TEST_P(Waiting, MissingPaperFailsAtOnce) {
    // Submodes 1 and 2 both mean failure on the first poll, unlike submode 3, which is continued.
    for (const char* steps : {"4,1", "4,2"}) {
        const std::size_t before = requestsOf(kShortState).size();
        script(steps);
        EXPECT_EQ(wait(), -34) << steps;
        EXPECT_EQ(impl().ResultCodeDescription.get(), text(-34));
        EXPECT_EQ(requestsOf(kShortState).size() - before, 1u);
    }
}

TEST_P(Waiting, ABusyPrinterIsWaitedForAtSubmodeZero) {
    script("4,0,busy 4,0,busy 4,0,busy 4,0");
    impl().WaitForPrintingDelay.store(10);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(requestsOf(kShortState).size(), 4u);
    // Each short state at submode 0 is followed by a query of the printer, including the last one,
    // which finds it idle.
    EXPECT_EQ(requestsOf(kPrinterState).size(), 4u);
}

TEST_P(Waiting, ABusyPrinterThatStaysBusyEndsAtTheLimit) {
    // The single busy step repeats for good, so only the 200 ms limit can end the wait.
    script("4,0,busy");
    impl().WaitForPrintingDelay.store(20);
    impl().WaitForPrintingTimeout.store(200);
    EXPECT_EQ(wait(), -50);
    EXPECT_EQ(impl().ResultCodeDescription.get(), text(-50));
}

TEST_P(Waiting, ARegisterErrorEndsTheWaitWithItsCode) {
    impl().autoReadDetailedErrorDescription = false;
    // The code is hex and the value decimal: command 0x10 is refused with error 80, which must
    // come back unchanged and without another poll.
    classic.control("fault result code=10 value=80");
    EXPECT_EQ(wait(), 80);
    EXPECT_EQ(requestsOf(kShortState).size(), 1u);
}

TEST_P(Waiting, ARefusedContinuationEndsTheWaitWithItsCode) {
    impl().autoReadDetailedErrorDescription = false;
    script("4,3");
    // The state poll succeeds here and the continuation command is the one refused.
    classic.control("fault result code=B0 value=88");
    EXPECT_EQ(wait(), 88);
}

TEST_P(Waiting, ALimitOfZeroPollsOnce) {
    testsupport::LogLines::clear();
    script("11,0");
    // The limit is checked after a poll, so even zero allows one before -50 and the warning.
    impl().WaitForPrintingTimeout.store(0);
    EXPECT_EQ(wait(), -50);
    EXPECT_EQ(requestsOf(kShortState).size(), 1u);
    EXPECT_TRUE(testsupport::LogLines::contains('W', kLimitLine));
}

TEST_P(Waiting, ADelayOfZeroOrBelowNeverSleeps) {
    // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
    // does not fit an int. All five steps must still be polled.
    for (const std::int32_t delay : {0, -1, -2147483647 - 1}) {
        const std::size_t before = requestsOf(kShortState).size();
        script("11,0 11,0 11,0 11,0 4,0");
        impl().WaitForPrintingDelay.store(delay);
        EXPECT_EQ(wait(), 0) << delay;
        EXPECT_EQ(requestsOf(kShortState).size() - before, 5u) << delay;
    }
}

// A register that stops answering is borne for ConnectionTimeout; the time limit comes first
// when it is shorter.
TEST_P(Waiting, ALostLinkIsBorneForTheConnectionTimeout) {
    std::string uri = classic.device().uri();
    // 12 is the length of the text replaced. The shorter answer timeout lets several unanswered
    // polls fit into the 1000 ms the lost link is borne.
    uri.replace(uri.find("timeout=2000"), 12, "timeout=150");
    reconnect(uri);
    // Sticky keeps the register silent for both waits in this test.
    classic.control("fault no-answer code=10 sticky");
    impl().ConnectionTimeout.store(1000);
    impl().WaitForPrintingDelay.store(100);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait(), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 5000ms);
    EXPECT_GE(requestsOf(kShortState).size(), 2u);

    testsupport::LogLines::clear();
    // Now the limit of 500 ms runs out before the 1000 ms for the link, so the result changes from
    // -1 to -50.
    impl().WaitForPrintingTimeout.store(500);
    EXPECT_EQ(wait(), -50);
    std::vector<std::string> warnings;
    // Other loggers may warn about the silent register as well; only this object's own warnings
    // count, and there must be exactly one.
    for (const auto& line : testsupport::LogLines::lines())
        if (line.level == 'W' && line.logger == "ci_emulated") warnings.push_back(line.message);
    EXPECT_EQ(warnings, std::vector<std::string>{kLimitLine});
}

INSTANTIATE_TEST_SUITE_P(Framings, Waiting, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
