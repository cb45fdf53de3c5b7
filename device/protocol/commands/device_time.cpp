/*
 * Turns a moment into date and time bytes in the local time zone, and packs a timeout in
 * milliseconds into one code byte.
 */
#include "device/protocol/commands/device_time.hpp"

#include <ctime>

#include "device/protocol/byte_stream.hpp"

namespace orvanta {
namespace {

std::tm localBreakdown(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) throwValueOutOfRange();
    return local;
}

}  // namespace

DeviceDate toDeviceDate(std::chrono::system_clock::time_point moment) {
    const std::tm local = localBreakdown(moment);
    // `tm_year` counts from 1900, so 2024 arrives as 124 and becomes 24; years 2000 to 2255 fit
    // the byte.
    const int yearsSince2000 = local.tm_year - 100;
    if (yearsSince2000 < 0 || yearsSince2000 > 255) throwValueOutOfRange();
    return {static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>(yearsSince2000)};
}

DeviceTime toDeviceTime(std::chrono::system_clock::time_point moment) {
    const std::tm local = localBreakdown(moment);
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec)};
}

// Codes up to 150 are plain milliseconds, 151 to 248 go in steps of 150 ms and 249 to 255 in steps
// of 15 s. Division rounds down: 1000 ms gives 6 + 149 = 155, the same code as 900 ms.
std::uint8_t encodeExchangeTimeout(std::int64_t milliseconds) {
    if (milliseconds < 0) throwValueOutOfRange();
    if (milliseconds >= 105000) return 255;
    if (milliseconds >= 15000) return static_cast<std::uint8_t>(milliseconds / 15000 + 248);
    if (milliseconds >= 300) return static_cast<std::uint8_t>(milliseconds / 150 + 149);
    // 151 to 299 ms all share the code of 150 ms.
    if (milliseconds > 150) return 150;
    return static_cast<std::uint8_t>(milliseconds);
}

}  // namespace orvanta
