#pragma once
// Moments of this process's local calendar, for tests of dates and times a register keeps in
// local time (pin TZ where the figures depend on the zone).
#include <chrono>

namespace testsupport {

// The moment the local clock shows this date and time, with the daylight saving of that moment
// itself, not of today.
std::chrono::system_clock::time_point localMoment(int year, int month, int day, int hour, int minute, int second);

}  // namespace testsupport
