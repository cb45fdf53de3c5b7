/*
 * Turns a timeout into a deadline, testing for overflow before the arithmetic that would cause it.
 */
#include "tools/io/io_clock.hpp"

namespace ventrix {

std::chrono::nanoseconds toNanoseconds(std::chrono::milliseconds value) {
    using std::chrono::nanoseconds;
    constexpr auto perMilli = std::nano::den / std::milli::den;
    if (value.count() <= 0) return nanoseconds::zero();
    // Dividing the limit keeps the test itself from overflowing; below it, 10000 ms become
    // 10,000,000,000 ns.
    if (value.count() > nanoseconds::max().count() / perMilli) return nanoseconds::max();
    return nanoseconds(value.count() * perMilli);
}

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point start,
                                                   std::chrono::nanoseconds span) {
    using Clock = std::chrono::steady_clock;
    if (span <= std::chrono::nanoseconds::zero()) return start;
    // The room left on the clock is measured first, because adding a saturated span to `start`
    // could overflow.
    auto room = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max() - start);
    if (span >= room) return Clock::time_point::max();
    return start + std::chrono::duration_cast<Clock::duration>(span);
}

}  // namespace ventrix
