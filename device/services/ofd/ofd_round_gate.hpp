#pragma once
// One OFD exchange round at a time per device object: reading the fiscal storage's message,
// sending it to the operator and writing the operator's answer back. The storage hands out
// the same message until an answer is written, and takes any answer as the ticket of its
// oldest document without one; two rounds at once would both send that message, and the
// second answer would credit the next document, which the operator never received.
//
// The background sender and every on-demand exchange of the device object pass through its
// one gate; a second round waits for the one in progress, then runs.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace orvanta {

class OfdRoundGate {
public:
    using Clock = std::chrono::steady_clock;

    // Why a round got no turn.
    enum class Refusal {
        Abandoned,  // its caller gave it up while it waited
        Overrun,    // the round in progress outlasted the limit it entered with
    };

    // A round's hold on the gate, released when it goes; or why there is none.
    class Turn {
    public:
        explicit Turn(OfdRoundGate& gate) : gate_(&gate) {}
        explicit Turn(Refusal refusal) : refusal_(refusal) {}
        Turn(Turn&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)), refusal_(other.refusal_) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();
        explicit operator bool() const noexcept { return gate_ != nullptr; }
        Refusal refusal() const noexcept { return refusal_; }

    private:
        OfdRoundGate* gate_ = nullptr;
        Refusal refusal_ = Refusal::Abandoned;
    };

    // Waits until no other round holds the gate, then holds it for a round that takes at most
    // `roundLimit`. No turn when `abandoned` turns true first (asked at the start and at every
    // `wake`), or when the round in progress outlasts its own limit, which no round of bounded
    // steps does.
    Turn enter(Clock::duration roundLimit, const std::function<bool()>& abandoned);
    // Makes every waiting round ask its `abandoned` again.
    void wake();

private:
    void leave();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    // When the round holding the gate has to be over.
    Clock::time_point heldUntil_{};
};

}  // namespace orvanta
