/*
 * Turns the device's one-byte date and time fields into time_t through a shared mktime helper that
 * follows the process's time zone, formats instants as UTC text, and measures elapsed time.
 */
#include "device/protocol/device_dates.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace orvanta {
namespace {

std::time_t localTime(int year2000, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    // tm_year counts from 1900 and tm_mon from 0, so device year 24 becomes 124 and month 3
    // becomes 2.
    parts.tm_year = year2000 + 100;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Daylight saving of the moment itself: a winter date read in summer keeps its hour.
    parts.tm_isdst = -1;
    // Fields out of range are carried over, not refused: 31 April comes back as 1 May.
    return std::mktime(&parts);
}

namespace pt = boost::posix_time;
namespace gregorian = boost::gregorian;

const pt::ptime kEpoch(gregorian::date(1970, 1, 1));

std::int64_t secondsSinceEpoch(const pt::ptime& instant) { return (instant - kEpoch).total_seconds(); }

}  // namespace

std::string isoTimeText(std::time_t seconds) {
    static const std::int64_t first = secondsSinceEpoch(pt::ptime(pt::min_date_time));
    static const std::int64_t last = secondsSinceEpoch(pt::ptime(pt::max_date_time));
    // The range is checked before the addition below, because ptime throws on a year it cannot
    // hold.
    if (seconds < first) return "-infinity";
    if (seconds > last) return "+infinity";
    return pt::to_iso_extended_string(kEpoch + pt::seconds(seconds));
}

std::time_t makeLocalTime(const DeviceDate& date, const DeviceTime& time) {
    return localTime(date[2], date[1], date[0], time[0], time[1], time[2]);
}

std::time_t deviceDateToTime(const DeviceDate& date) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return localTime(date[2], date[1], date[0], today.tm_hour, today.tm_min, today.tm_sec);
}

// FsDate and DeviceDate are aliases of one array type, so the compiler accepts either: {24, 3, 15}
// is 15 March 2024 here but 24 March 2015 in deviceDateToTime.
std::time_t fsDateToTime(const FsDate& date) { return localTime(date[0], date[1], date[2], 0, 0, 0); }

std::time_t fsDateTimeToTime(const FsDateTime& dateTime) {
    return localTime(dateTime[0], dateTime[1], dateTime[2], dateTime[3], dateTime[4], 0);
}

std::chrono::nanoseconds elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace orvanta
