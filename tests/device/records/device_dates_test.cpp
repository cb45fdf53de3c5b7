/*
 * Checks the conversion of the register's and the storage's date bytes into Unix time, the ISO
 * text of an instant, elapsed time, and two bit helpers. Local dates depend on the process's time
 * zone, so the fixtures hold a ZonePin member that sets TZ before the test body runs and restores
 * it afterwards. The environment belongs to the whole process, so tests that pin a zone must not
 * run at the same time in several threads.
 */
#include "device/protocol/device_dates.hpp"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "device/protocol/bits.hpp"
#include "device/protocol/exceptions.hpp"
#include "tests/support/case_name.hpp"

namespace orvanta {
namespace {

// Sets the time zone for its life and brings the previous one back after it.
class ZonePin {
public:
    explicit ZonePin(const char* zone) {
        const char* previous = std::getenv("TZ");
        hadZone_ = previous != nullptr;
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        if (hadZone_) previous_ = previous;
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ when tzset runs, and localtime_r is not required to
        // do that by itself.
        tzset();
    }
    ~ZonePin() {
        if (hadZone_) {
            setenv("TZ", previous_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, possibly after another pin has set its own.
    ZonePin(const ZonePin&) = delete;
    ZonePin& operator=(const ZonePin&) = delete;

private:
    // Keeps a variable that was unset apart from one set to an empty text, since the two are
    // restored differently.
    bool hadZone_ = false;
    std::string previous_;
};

// Central European time with its daylight saving rules, spelled out so that no zone database
// is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class PinnedZone : public ::testing::Test {
private:
    ZonePin zone_{kCentralEurope};
};

TEST_F(PinnedZone, DatesOfTheStorageAreLocalMidnight) {
    // 2023-12-31 00:00 CET is 2023-12-30 23:00 UTC; 2023-07-01 00:00 CEST is 2023-06-30 22:00 UTC.
    EXPECT_EQ(fsDateToTime(FsDate{0x17, 0x0C, 0x1F}), 1703977200);
    // The storage puts the year first, counted from 2000: 0x17 is 23, then month 7 and day 1.
    EXPECT_EQ(fsDateToTime(FsDate{0x17, 0x07, 0x01}), 1688162400);
}

TEST_F(PinnedZone, DateAndTimeOfTheRegisterKeepTheirOwnDaylightSaving) {
    // Winter and summer moments decode the same whatever the season of the current moment.
    EXPECT_EQ(makeLocalTime(DeviceDate{31, 12, 23}, DeviceTime{14, 5, 9}), 1703977200 + 14 * 3600 + 5 * 60 + 9);
    // The register puts the day first, unlike the storage, yet both forms of 1 July 2023 give the
    // same second.
    EXPECT_EQ(makeLocalTime(DeviceDate{1, 7, 23}, DeviceTime{0, 0, 0}), 1688162400);
    EXPECT_EQ(fsDateTimeToTime(FsDateTime{23, 7, 1, 12, 30}), 1688162400 + 12 * 3600 + 30 * 60);
}

TEST_F(PinnedZone, RegisterDateTakesTheCurrentTimeOfDay) {
    // The conversion reads the clock itself, so its time of day must lie between a reading taken
    // before and one taken after.
    const std::time_t before = std::time(nullptr);
    const std::time_t decoded = deviceDateToTime(DeviceDate{0x1F, 0x0C, 0x17});
    const std::time_t after = std::time(nullptr);
    std::tm day{};
    localtime_r(&decoded, &day);
    // The tm structure counts years from 1900 and months from 0, so December 2023 is 123 and 11.
    EXPECT_EQ(day.tm_year, 123);
    EXPECT_EQ(day.tm_mon, 11);
    EXPECT_EQ(day.tm_mday, 31);
    std::tm now{};
    localtime_r(&before, &now);
    const long secondsOfDay = day.tm_hour * 3600L + day.tm_min * 60L + day.tm_sec;
    const long beforeSeconds = now.tm_hour * 3600L + now.tm_min * 60L + now.tm_sec;
    localtime_r(&after, &now);
    const long afterSeconds = now.tm_hour * 3600L + now.tm_min * 60L + now.tm_sec;
    // A midnight between the two clock readings wraps the time of day.
    if (beforeSeconds <= afterSeconds) {
        EXPECT_GE(secondsOfDay, beforeSeconds);
        EXPECT_LE(secondsOfDay, afterSeconds);
    }
}

TEST(ElapsedSince, CountsFromTheStoredPoint) {
    const auto start = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    EXPECT_GE(elapsedSince(start), std::chrono::seconds(5));
}

// The text is of the instant in UTC, so the zone the process runs in changes nothing.
class IsoTimeTextIn : public ::testing::TestWithParam<const char*> {
private:
    // The fixture is built anew for each parameter, so every zone in the list below is pinned
    // before its run.
    ZonePin zone_{GetParam()};
};

TEST_P(IsoTimeTextIn, GivesTheUtcInstantAndInfinityBeyondTheCalendar) {
    constexpr std::int64_t firstSecond = -17987443200;  // 1400-01-01T00:00:00
    constexpr std::int64_t lastSecond = 253402300799;   // 9999-12-31T23:59:59
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00"},
        {-1, "1969-12-31T23:59:59"},
        {1703977200, "2023-12-30T23:00:00"},
        {1688162400, "2023-06-30T22:00:00"},
        {firstSecond, "1400-01-01T00:00:00"},
        {firstSecond - 1, "-infinity"},
        {std::numeric_limits<std::int64_t>::min(), "-infinity"},
        {lastSecond, "9999-12-31T23:59:59"},
        {lastSecond + 1, "+infinity"},
        {std::numeric_limits<std::int64_t>::max(), "+infinity"},
    };
    // The first and last seconds of the supported range still give a date. One second beyond
    // either gives an infinity text, and so do the extreme 64-bit values.
    for (const auto& c : cases) EXPECT_EQ(isoTimeText(c.seconds), c.text) << c.seconds;
}

INSTANTIATE_TEST_SUITE_P(Zones, IsoTimeTextIn,
                         ::testing::Values(kCentralEurope, "NZST-12NZDT,M9.5.0,M4.1.0/3", "UTC0"),
                         [](const auto& info) { return testsupport::caseName(info.param); });

TEST(Bits, SetBitCountsFromTheTopOfTheFirstByte) {
    std::uint8_t bytes[3] = {};
    // Bit 9 lies in byte 9 / 8 = 1 at place 9 % 8 = 1 from the top, which is 0x80 >> 1 = 0x40.
    setBit(bytes, 9);
    EXPECT_EQ(bytes[1], 0x40);
    setBit(bytes, 0);
    setBit(bytes, 23);
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[2], 0x01);
    try {
        // Three bytes hold bits 0 to 23, so 24 is the first to be refused.
        setBit(bytes, 24);
        FAIL() << "a bit past the array was set";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
}

TEST(Bits, ReverseBitsMirrorsTheByte) {
    // For example, 0xB4 is 10110100, which read backwards is 00101101, or 0x2D. Mirroring twice
    // gives the byte back, so the loop checks each pair both ways.
    const std::uint8_t cases[][2] = {{0x00, 0x00}, {0x01, 0x80}, {0xB4, 0x2D}, {0xF0, 0x0F}, {0xFF, 0xFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(reverseBits(c[0]), c[1]);
        EXPECT_EQ(reverseBits(c[1]), c[0]);
    }
}

}  // namespace
}  // namespace orvanta
