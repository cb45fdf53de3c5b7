// Waiting for printing against the emulator's printing simulation: the busy test per model
// kind and printer-state answer, the wait itself, and the recovery by opening a shift.
#include <gtest/gtest.h>

#include "tests/services/caches/cache_fixture.hpp"

namespace orvanta::test {
namespace {

struct BusyCase {
    const char* name;
    const char* profile;
    std::uint32_t busyPolls;  // short-state answers that show printing after the line
    const char* fault;        // a knob for the printer-state command, or ""
    std::int32_t expected;    // 1 busy, 0 not busy, else the failure's code
};

const BusyCase kBusyCases[] = {
    {"KindOneIdle", "kind1", 0, "", 0},
    {"KindOnePrinting", "kind1", 3, "", 1},
    {"KindZeroIdle", "kind0", 0, "", 0},
    {"KindZeroPrinting", "kind0", 3, "", 1},
    {"KindTwoPrinting", "kind2", 3, "", 1},
    {"LegacyWithoutPrinterState", "legacy", 3, "", 0},
    {"PrinterStateRefused", "kind0", 0, "fault result code=D1 value=3", 3},
};

class BusyTest : public testing::TestWithParam<BusyCase> {};

TEST_P(BusyTest, FollowsTheKindAndThePrinterState) {
    const BusyCase& c = GetParam();
    ConnectedDevice d;
    d.bench().control(std::string("model ") + c.profile);
    d.bench().control("print-polls " + std::to_string(c.busyPolls));
    d.device().getDeviceProperties();
    ASSERT_EQ(d.device().nativePrinter()->printBasicLine(2, "Печать").result, 0);
    if (*c.fault != '\0') d.bench().control(c.fault);
    std::int32_t got = 0;
    try {
        got = d.device().readShortStatus() ? 1 : 0;
    } catch (const BadCommandResultException& e) {
        got = e.code();
    }
    EXPECT_EQ(got, c.expected);
    const bool kindOne = std::string(c.profile) == "kind1";
    EXPECT_EQ(d.count(0x10), kindOne ? 1u : 0u);
    EXPECT_EQ(d.count(0xD1), kindOne ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BusyTest, testing::ValuesIn(kBusyCases), [](const auto& info) { return info.param.name; });

TEST(WaitWhilePrinting, PollsUntilThePrinterLeavesItsPrintingSubmode) {
    ConnectedDevice d;
    d.bench().control("print-polls 2");
    ASSERT_EQ(d.device().nativePrinter()->printBasicLine(2, "Печать").result, 0);
    EXPECT_EQ(d.device().waitWhilePrinting(), 0);
    const auto polls = d.bench().requestsOf(0x10);
    ASSERT_EQ(polls.size(), 3u);
    for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_GE(polls[i].time - polls[i - 1].time, 90ms);
}

TEST(WaitWhilePrinting, EndsAtTheLimitWithTheOperationTimeout) {
    ConnectedDevice d;
    d.bench().control("print-polls 1000");
    ASSERT_EQ(d.device().nativePrinter()->printBasicLine(2, "Печать").result, 0);
    EXPECT_EQ(d.device().waitWhilePrinting(350ms), -50);
    // A poll every 100 ms at most, and none once the next would come after the limit.
    EXPECT_GE(d.count(0x10), 1u);
    EXPECT_LE(d.count(0x10), 3u);
}

TEST(WaitWhilePrinting, ADroppedLinkEndsItWithTheIoError) {
    ConnectedDevice d;
    d.bench().control("print-polls 1000");
    ASSERT_EQ(d.device().nativePrinter()->printBasicLine(2, "Печать").result, 0);
    d.bench().control("fault close-mid-answer code=10");
    EXPECT_EQ(d.device().waitWhilePrinting(), -1);
}

TEST(OpenSessionAndWait, OpensAShiftOnlyWhenThatIsWhatWasRefused) {
    {
        ConnectedDevice d;  // fiscal-storage shift closed
        d.bench().control("print-polls 1");
        EXPECT_TRUE(d.device().openSessionAndWait(2));
        EXPECT_EQ(codesOf(d.since(0)), (std::vector<std::uint16_t>{0xFF01, 0xE0, 0x10, 0x10}));
        // Now the shift is open: nothing to repair.
        const std::size_t first = d.requestCount();
        EXPECT_FALSE(d.device().openSessionAndWait(2));
        EXPECT_EQ(codesOf(d.since(first)), (std::vector<std::uint16_t>{0xFF01}));
    }
    {
        ConnectedDevice d;  // shift closed: mode 4
        EXPECT_FALSE(d.device().openSessionAndWait(22));
        EXPECT_EQ(codesOf(d.since(0)), (std::vector<std::uint16_t>{0x10}));
        ASSERT_EQ(d.device().nativePrinter()->openSession().result, 0);
        const std::size_t first = d.requestCount();
        // The shift is open, so the register refuses to open another one.
        EXPECT_FALSE(d.device().openSessionAndWait(22));
        EXPECT_EQ(codesOf(d.since(first)), (std::vector<std::uint16_t>{0x10, 0xE0}));
    }
    {
        ConnectedDevice d;
        for (std::uint32_t code : {0u, 1u, 3u, 80u}) EXPECT_FALSE(d.device().openSessionAndWait(code)) << code;
        EXPECT_EQ(d.requestCount(), 0u);
    }
}

}  // namespace
}  // namespace orvanta::test
