#pragma once
// A loopback TCP proxy that loses and damages what it carries, for fault-injection runs.
//
//     testsupport::LossyProxy proxy(emulatorPort, {.drop = 0.03, .damage = 0.03}, {}, 7);
//     connect the host to 127.0.0.1:proxy.port() ...
//
// Every chunk (what one read of a socket brings) is dropped, or has one byte changed, each
// with its own chance and independently each way; chunks shorter than `smallest` pass
// untouched (the single control bytes of the byte framing, say). Each accepted connection
// gets its own connection to the target; a host that reconnects simply gets a new pair.
// The chances may be changed while it runs. Runs on one thread of its own; never throws
// once built (the constructor throws std::runtime_error when it cannot listen).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback.hpp"

namespace testsupport {

struct LossOdds {
    double drop = 0;    // chance that a chunk never arrives
    double damage = 0;  // chance that one byte of a chunk is changed
    std::size_t smallest = 1;
};

class LossyProxy {
public:
    // Forwards to 127.0.0.1:`targetPort`; `toTarget` applies to what the host sends,
    // `fromTarget` to what comes back.
    LossyProxy(std::uint16_t targetPort, LossOdds toTarget, LossOdds fromTarget, std::uint32_t seed);
    ~LossyProxy();
    LossyProxy(const LossyProxy&) = delete;
    LossyProxy& operator=(const LossyProxy&) = delete;

    std::string host() const { return listener_.host(); }
    std::uint16_t port() const { return listener_.port(); }

    void setOdds(LossOdds toTarget, LossOdds fromTarget);

    struct Counts {
        std::size_t dropped = 0;  // chunks
        std::size_t damaged = 0;  // chunks
        std::size_t carried = 0;  // bytes handed on, damaged ones included
        std::size_t taken = 0;    // bytes read off the source
        std::size_t settled = 0;  // of those, bytes handed on or dropped: the rest is in hand
    };
    Counts toTarget() const;
    Counts fromTarget() const;

private:
    struct Pair;
    void run();
    // Carries one chunk from `from` to `to`, or loses it; false when the connection ended.
    bool carry(int from, int to, bool towardTarget);

    std::uint16_t targetPort_;
    LoopbackListener listener_;
    mutable std::mutex mutex_;
    LossOdds toTarget_;
    LossOdds fromTarget_;
    Counts toTargetCounts_;
    Counts fromTargetCounts_;
    std::mt19937 random_;
    std::vector<std::unique_ptr<Pair>> pairs_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testsupport
