// One small exchange over loopback TCP (8 bytes out, the same 8 bytes echoed back), through
// TcpSocketIO and on a bare blocking socket with no-delay, against the same echo peer. The
// figure vs_bare is what one round trip through the transport costs in bare round trips: the
// price of running the private I/O context for every transfer.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>

#include "tools/io/tcp_socket_io.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Frame = std::array<std::uint8_t, 8>;

constexpr Frame request{0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Echoes every frame of the one connection it accepts until the client closes.
class EchoPeer {
public:
    EchoPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Frame frame;
            while (receiveAll(fd, frame.data(), frame.size()) && sendAll(fd, frame.data(), frame.size())) {
            }
            ::close(fd);
        });
    }
    // The client has closed by now; shutting the listener down also ends a peer never reached.
    ~EchoPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

class BareClient {
public:
    explicit BareClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("no connection to the echo peer");
    }
    ~BareClient() { ::close(fd_); }
    bool roundTrip(Frame& answer) const {
        return sendAll(fd_, request.data(), request.size()) && receiveAll(fd_, answer.data(), answer.size());
    }

private:
    int fd_;
};

// Nanoseconds per call of `work` and of `baseline`, timed in alternating slices of about 20 ms
// so that both see the same load of a shared machine.
struct Figures {
    double work;
    double baseline;
};

Figures nanosPerCall(const std::function<void()>& work, const std::function<void()>& baseline) {
    auto slice = [](const std::function<void()>& f, double& nanos, std::size_t& runs) {
        const auto start = Clock::now();
        auto now = start;
        do {
            f();
            ++runs;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(20));
        nanos += std::chrono::duration<double, std::nano>(now - start).count();
    };
    work();
    baseline();
    double workNanos = 0, baselineNanos = 0;
    std::size_t workRuns = 0, baselineRuns = 0;
    for (int round = 0; round < 10; ++round) {
        slice(work, workNanos, workRuns);
        slice(baseline, baselineNanos, baselineRuns);
    }
    return {workNanos / static_cast<double>(workRuns), baselineNanos / static_cast<double>(baselineRuns)};
}

void report(benchmark::State& state, const Figures& figures) {
    state.counters["round_trip_us"] = figures.work / 1000.0;
    state.counters["vs_bare"] = figures.work / figures.baseline;
}

// The baseline: the same exchange on a bare socket with its own echo peer.
struct Baseline {
    EchoPeer peer;
    BareClient client{peer.port()};
    Frame answer{};
    void operator()() { benchmark::DoNotOptimize(client.roundTrip(answer)); }
};

void BM_BareSocketRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    BareClient client(peer.port());
    Frame answer;
    for (auto _ : state) {
        if (!client.roundTrip(answer)) state.SkipWithError("bare exchange failed");
        benchmark::DoNotOptimize(answer);
    }
    Baseline baseline;
    report(state, nanosPerCall([&] { benchmark::DoNotOptimize(client.roundTrip(answer)); }, std::ref(baseline)));
}

void BM_TcpSocketIORoundTrip(benchmark::State& state) {
    EchoPeer peer;
    ventrix::TcpSocketIO io("127.0.0.1", peer.port());
    io.setTimeout(std::chrono::milliseconds(2000));
    if (!io.open()) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    Frame answer;
    auto roundTrip = [&] {
        std::size_t done = 0;
        return io.writeAll(request.data(), request.size(), &done) && io.readAll(answer.data(), answer.size(), &done);
    };
    for (auto _ : state) {
        if (!roundTrip()) state.SkipWithError("exchange through the transport failed");
        benchmark::DoNotOptimize(answer);
    }
    Baseline baseline;
    report(state, nanosPerCall([&] { benchmark::DoNotOptimize(roundTrip()); }, std::ref(baseline)));
    io.close();
}

}  // namespace

BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TcpSocketIORoundTrip)->Unit(benchmark::kMicrosecond);
