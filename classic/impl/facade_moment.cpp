/*
 * Turns a property's count of seconds into a time point by way of 100-nanosecond ticks, after a
 * range check that keeps both conversions from overflowing.
 */
#include "classic/impl/facade_moment.hpp"

#include <algorithm>
#include <chrono>
#include <ratio>

#include "device/protocol/range_checks.hpp"

namespace orvanta {

NativeFiscalPrinter::TimePoint facadeMoment(const Property<std::int64_t>& seconds) {
    using Clock = NativeFiscalPrinter::Clock;
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Both the 100-nanosecond count and the clock's own unit must hold the value.
    constexpr auto kLimit = std::min(std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()),
                                     std::chrono::duration_cast<std::chrono::seconds>(Ticks::max()));
    const std::int64_t value = seconds.get();
    // The limit itself is refused too: with a nanosecond clock 9223372036 fails and 9223372035
    // passes, and likewise below zero.
    if (value >= kLimit.count() || value <= -kLimit.count()) throwInvalidProperty(seconds.name());
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ticks(value * 10'000'000)));
}

}  // namespace orvanta
