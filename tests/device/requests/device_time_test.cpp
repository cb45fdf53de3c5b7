#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "device/protocol/commands/device_time.hpp"
#include "device/protocol/exceptions.hpp"

namespace orvanta {
namespace {

// Local dates and times depend on the zone: pin one three hours east of UTC for the test's
// process (each ctest case runs in a process of its own).
class DeviceTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Moscow", 1);
        tzset();
    }
};

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

TEST_F(DeviceTimeTest, LocalDateAndTimeBytes) {
    // 11:05:09 UTC is 14:05:09 in Moscow.
    const auto moment = utc(2023, 12, 31, 11, 5, 9);
    EXPECT_EQ(toDeviceDate(moment), (DeviceDate{0x1F, 0x0C, 0x17}));
    EXPECT_EQ(toDeviceTime(moment), (DeviceTime{0x0E, 0x05, 0x09}));
    // Late evening UTC is already the next day in Moscow.
    EXPECT_EQ(toDeviceDate(utc(2023, 12, 31, 22, 0, 0)), (DeviceDate{1, 1, 24}));
}

TEST_F(DeviceTimeTest, YearsTheRegisterCannotHoldAreRefused) {
    EXPECT_EQ(toDeviceDate(utc(2000, 1, 1, 12, 0, 0)), (DeviceDate{1, 1, 0}));
    EXPECT_EQ(toDeviceDate(utc(2255, 12, 31, 12, 0, 0)), (DeviceDate{31, 12, 255}));
    EXPECT_THROW(toDeviceDate(utc(1999, 12, 31, 12, 0, 0)), OutOfRangeException);
    EXPECT_THROW(toDeviceDate(utc(2256, 1, 1, 12, 0, 0)), OutOfRangeException);
    // The time of day of such a moment is still well defined.
    EXPECT_EQ(toDeviceTime(utc(1999, 12, 31, 12, 0, 0)), (DeviceTime{15, 0, 0}));
}

TEST(ExchangeTimeout, CodesOfTheThreeRanges) {
    struct Case {
        std::int64_t ms;
        int code;
    };
    for (const Case& c : {Case{0, 0}, Case{100, 100}, Case{150, 150}, Case{151, 150}, Case{200, 150}, Case{299, 150},
                          Case{300, 151}, Case{14999, 248}, Case{15000, 249}, Case{29999, 249}, Case{30000, 250},
                          Case{60000, 252}, Case{104999, 254}, Case{105000, 255}, Case{200000, 255},
                          Case{INT64_MAX, 255}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(encodeExchangeTimeout(c.ms), c.code);
    }
}

TEST(ExchangeTimeout, EveryCodeTheRegisterReportsComesBackUnchanged) {
    // How the register (and the driver's reading of its port settings) turns a code into ms.
    auto decode = [](int code) -> std::int64_t {
        if (code <= 150) return code;
        if (code <= 248) return std::int64_t{code - 149} * 150;
        return std::int64_t{code - 248} * 15000;
    };
    for (int code = 0; code <= 255; ++code) {
        if (code == 150) continue;  // 150 and the 151..299 ms band share one code
        EXPECT_EQ(encodeExchangeTimeout(decode(code)), code) << code;
    }
}

TEST(ExchangeTimeout, NegativeTimeoutsAreRefused) {
    EXPECT_THROW(encodeExchangeTimeout(-1), OutOfRangeException);
    EXPECT_THROW(encodeExchangeTimeout(INT64_MIN), OutOfRangeException);
}

}  // namespace
}  // namespace orvanta
