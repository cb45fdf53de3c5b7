#pragma once
// The time limit of one exchange or of one link set-up, measured on the monotonic clock.
#include <chrono>

namespace orvanta {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds timeout) : start_(Clock::now()), timeout_(timeout) {}

    // Whole milliseconds since the start, cut (not rounded) so that `expired` turns true no
    // earlier than the full timeout.
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    }
    // Negative once the deadline has passed.
    std::chrono::milliseconds remaining() const { return timeout_ - elapsed(); }
    // A timeout of 0 has expired at once.
    bool expired() const { return elapsed() >= timeout_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    Clock::time_point start_;
    std::chrono::milliseconds timeout_;
};

}  // namespace orvanta
