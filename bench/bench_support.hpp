#pragma once
// What the loopback benchmarks share: a peer thread on a loopback port, a bare blocking client
// with no-delay (the baseline every figure is a ratio against), and timing in alternating
// slices.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace orvanta::bench {

// Blocking transfers of exactly `size` bytes; false when the peer has gone.
bool sendAll(int fd, const std::uint8_t* data, std::size_t size);
bool receiveAll(int fd, std::uint8_t* data, std::size_t size);
inline bool sendAll(int fd, const std::vector<std::uint8_t>& bytes) { return sendAll(fd, bytes.data(), bytes.size()); }

// Accepts one connection on a loopback port and hands it, with no-delay, to `serve`, which
// keeps it until the client closes.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<void(int fd)> serve);
    // The client has closed by now; shutting the listener down also ends a peer never reached.
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A blocking loopback socket with no-delay, as lean as a client can be. `refusal` is the
// text thrown when the connection fails.
class BareClient {
public:
    BareClient(std::uint16_t port, const char* refusal);
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

// Nanoseconds per call of `work` and of `baseline`, timed in alternating slices of about 20 ms
// so that both see the same load of a shared machine.
struct Figures {
    double work;
    double baseline;
};
Figures nanosPerCall(const std::function<void()>& work, const std::function<void()>& baseline);

// 15 rounds of about 20 ms of `work`, each followed by as long of `baseline`: the median time
// per call of the work, the median of the rounds' ratios (work over baseline) and their spread
// (highest ratio over lowest), which a machine's passing load cannot tilt as it can a total.
struct RoundRatios {
    double workNanos;
    double median;
    double spread;
};
RoundRatios medianRatio(const std::function<void()>& work, const std::function<void()>& baseline);

}  // namespace orvanta::bench
