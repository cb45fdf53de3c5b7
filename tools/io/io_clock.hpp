#pragma once
// Time arithmetic of the transfer deadlines: a timeout of any size, however large, gives a
// deadline in the future instead of a wrapped one in the past.
#include <chrono>

namespace ventrix {

// Milliseconds as nanoseconds, saturating at the largest count; a negative value is 0.
std::chrono::nanoseconds toNanoseconds(std::chrono::milliseconds value);

// `start` plus `span`, saturating at the end of the clock; a negative span is 0.
std::chrono::steady_clock::time_point deadlineAfter(std::chrono::steady_clock::time_point start,
                                                   std::chrono::nanoseconds span);

}  // namespace ventrix
