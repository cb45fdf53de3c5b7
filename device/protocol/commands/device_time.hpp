#pragma once
// The register's own encodings of a moment and of an exchange timeout.
#include <chrono>
#include <cstdint>

#include "device/protocol/device_dates.hpp"

namespace orvanta {

// The local calendar date of `moment`. The register keeps the year in one byte counted from
// 2000, so a moment before 2000 or after 2255 is refused with OutOfRangeException (-9)
// rather than sent as another year.
DeviceDate toDeviceDate(std::chrono::system_clock::time_point moment);
// The local time of day of `moment`.
DeviceTime toDeviceTime(std::chrono::system_clock::time_point moment);

// The one-byte code of an exchange timeout in milliseconds: 0..150 as they are, up to 15 s in
// steps of 150 ms (151..248), from 15 s in steps of 15 s (249..255, the last one also for
// anything longer). The register reads the upper codes back as (T - 248) * 15 s, so a
// timeout read from the register and written back keeps its code (an offset of 249, as some
// registers' documents give it, would lengthen the timeout on every round trip). A negative
// timeout is refused with OutOfRangeException (-9).
std::uint8_t encodeExchangeTimeout(std::int64_t milliseconds);

}  // namespace orvanta
