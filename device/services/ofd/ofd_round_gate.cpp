/*
 * Passes one hold between threads under a mutex: `enter` sleeps until the hold is free, its time
 * limit passes or its caller gives up, and the Turn's destructor frees it and wakes the waiters.
 */
#include "device/services/ofd/ofd_round_gate.hpp"

namespace orvanta {

OfdRoundGate::Turn::~Turn() {
    if (gate_) gate_->leave();
}

OfdRoundGate::Turn OfdRoundGate::enter(Clock::duration roundLimit, const std::function<bool()>& abandoned) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Asked with the mutex held, so `abandoned` must not call the gate.
        if (abandoned()) return Turn(Refusal::Abandoned);
        if (!held_) break;
        // The holder may change while this one waits: each one's own limit counts.
        const auto until = heldUntil_;
        if (Clock::now() >= until) return Turn(Refusal::Overrun);
        changed_.wait_until(lock, until);
    }
    held_ = true;
    heldUntil_ = Clock::now() + roundLimit;
    return Turn(*this);
}

void OfdRoundGate::wake() {
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void OfdRoundGate::leave() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

}  // namespace orvanta
