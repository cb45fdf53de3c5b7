#pragma once
// Dates and times as the register and its fiscal storage send them, turned into `time_t` of
// the local time zone. The standard conversion decides daylight saving for the moment itself.
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace orvanta {

using DeviceDate = std::array<std::uint8_t, 3>;      // day, month, year - 2000
using DeviceTime = std::array<std::uint8_t, 3>;      // hour, minute, second
using FsDate = std::array<std::uint8_t, 3>;          // year - 2000, month, day
using FsDateTime = std::array<std::uint8_t, 5>;      // year - 2000, month, day, hour, minute

std::time_t makeLocalTime(const DeviceDate& date, const DeviceTime& time);
// That day at the current time of day.
std::time_t deviceDateToTime(const DeviceDate& date);
// That day at 00:00:00.
std::time_t fsDateToTime(const FsDate& date);
// That moment with second 0.
std::time_t fsDateTimeToTime(const FsDateTime& dateTime);

// That instant in UTC as YYYY-MM-DDTHH:MM:SS. Never fails: an instant before the first year
// the calendar library holds reads "-infinity", one after its last year "+infinity".
std::string isoTimeText(std::time_t seconds);

// Time passed since `start` on the steady clock.
std::chrono::nanoseconds elapsedSince(std::chrono::steady_clock::time_point start);

}  // namespace orvanta
