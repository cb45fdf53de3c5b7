// ORVANTA_CMD_TIMEOUTS, the deadline every exchange runs against, and the exchange statistics.
#include "device/protocol/command_timeouts.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "device/protocol/command_scope.hpp"
#include "device/protocol/deadline.hpp"

using namespace std::chrono_literals;
using orvanta::CommandTimeouts;
using orvanta::parseCommandTimeouts;

namespace {

// Builds an expected table from plain numbers, with the times in milliseconds.
CommandTimeouts table(std::initializer_list<std::pair<const std::uint16_t, std::int64_t>> entries) {
    CommandTimeouts out;
    for (const auto& [code, ms] : entries) out[code] = std::chrono::milliseconds(ms);
    return out;
}

TEST(CommandTimeouts, ParsingTable) {
    struct Case {
        const char* value;
        std::optional<CommandTimeouts> expected;
    };
    // Codes are hex with an optional 0x and are cut to 16 bits, so 12345 becomes 0x2345, but one
    // beyond 32 bits is refused. Times are decimal up to 4294967295. A repeated code keeps its
    // last value, a trailing comma is accepted, and a third part after a second colon is ignored.
    // A blank value gives an empty table, while nullopt means malformed.
    const Case cases[] = {
        {"0A:30000,0B:15000,FF45:333444", table({{0x0A, 30000}, {0x0B, 15000}, {0xFF45, 333444}})},
        {" \t ff45:5000 \r\n", table({{0xFF45, 5000}})},
        {"0x0A:100", table({{0x0A, 100}})},
        {"0A:100,0A:200", table({{0x0A, 200}})},
        {"12345:10", table({{0x2345, 10}})},
        {"0A:30000,", table({{0x0A, 30000}})},
        {"0A:100:7", table({{0x0A, 100}})},
        {"0A: 100", table({{0x0A, 100}})},
        {"0A:4294967295", table({{0x0A, 4294967295}})},
        {"", table({})},
        {"   ", table({})},
        {"0A:30000,,0B:1", std::nullopt},
        {",0A:1", std::nullopt},
        {"0A", std::nullopt},
        {"0A:", std::nullopt},
        {":10", std::nullopt},
        {"ZZ:10", std::nullopt},
        {"0A:abc", std::nullopt},
        {"0A:99999999999", std::nullopt},
        {"100000000:1", std::nullopt},
        {"0B:15000,0A:abc", std::nullopt},  // entries before the bad item are dropped too
    };
    for (const auto& c : cases) EXPECT_EQ(parseCommandTimeouts(c.value), c.expected) << '"' << c.value << '"';
}

TEST(Deadline, RemainingCountsDownAndGoesNegative) {
    const orvanta::Deadline deadline(1000ms);
    EXPECT_FALSE(deadline.expired());
    EXPECT_LE(deadline.remaining(), 1000ms);
    // The loose lower bound leaves half a second for a slow machine between the two lines.
    EXPECT_GT(deadline.remaining(), 500ms);

    // sleep_for waits at least the time it is given, so 30 ms is sure to outlast the 20 ms
    // deadline.
    const orvanta::Deadline shortOne(20ms);
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(shortOne.expired());
    EXPECT_LT(shortOne.remaining().count(), 0);
    EXPECT_GE(shortOne.elapsed(), 30ms);
}

TEST(Deadline, ZeroTimeoutHasExpiredAtOnce) {
    EXPECT_TRUE(orvanta::Deadline(0ms).expired());
    EXPECT_TRUE(orvanta::Deadline(-5ms).expired());
}

TEST(CommandStatistics, CountsAndTheTrueMean) {
    struct Case {
        std::vector<std::pair<std::int32_t, std::int64_t>> exchanges;  // result, ms
        std::uint64_t total, succeeded, failed;
        std::int64_t wholeMean;
    };
    // The mean covers timed exchanges only. In the first case (10 + 20) / 2 is 15 and the 30 ms of
    // the failed link stays out; with no sample at all the mean is 0.
    const Case cases[] = {
        {{{0, 10}, {0, 20}, {-1, 30}}, 3, 2, 1, 15},
        {{{-1, 30}, {0, 10}}, 2, 1, 1, 10},           // a link failure gives no time sample
        {{{0, 10}, {0x4B, 40}}, 2, 1, 1, 25},         // a register error is timed
        {{{0, 1}, {0, 2}}, 2, 2, 0, 2},               // 1.5 rounds away from zero
        {{{-1, 0}}, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        orvanta::CommandStatistics s;
        for (const auto& [result, ms] : c.exchanges) s.count(result, ms);
        EXPECT_EQ(s.total, c.total);
        EXPECT_EQ(s.succeeded, c.succeeded);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_EQ(s.wholeMean, c.wholeMean);
        // The last time is kept even for an exchange that gave no sample: 30 in the first case.
        EXPECT_EQ(s.last, c.exchanges.back().second);
    }
}

}  // namespace
