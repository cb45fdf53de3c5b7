// One small exchange over loopback TCP (8 bytes out, the same 8 bytes echoed back), through
// TcpSocketIO and on a bare blocking socket with no-delay, against the same echo peer. The
// figure vs_bare is what one round trip through the transport costs in bare round trips: the
// price of running the private I/O context for every transfer.
#include <array>
#include <functional>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "tools/io/tcp_socket_io.hpp"

namespace {

namespace bench = orvanta::bench;
using Frame = std::array<std::uint8_t, 8>;

constexpr Frame request{0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};

// Echoes every frame of the one connection it accepts until the client closes.
class EchoPeer {
public:
    std::uint16_t port() const { return peer_.port(); }

private:
    bench::LoopbackPeer peer_{[](int fd) {
        Frame frame;
        while (bench::receiveAll(fd, frame.data(), frame.size()) && bench::sendAll(fd, frame.data(), frame.size())) {
        }
    }};
};

class BareClient {
public:
    explicit BareClient(std::uint16_t port) : socket_(port, "no connection to the echo peer") {}
    bool roundTrip(Frame& answer) const {
        return bench::sendAll(socket_.fd(), request.data(), request.size()) &&
               bench::receiveAll(socket_.fd(), answer.data(), answer.size());
    }

private:
    bench::BareClient socket_;
};

void report(benchmark::State& state, const bench::Figures& figures) {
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
    report(state, bench::nanosPerCall([&] { benchmark::DoNotOptimize(client.roundTrip(answer)); }, std::ref(baseline)));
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
    report(state, bench::nanosPerCall([&] { benchmark::DoNotOptimize(roundTrip()); }, std::ref(baseline)));
    io.close();
}

}  // namespace

BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TcpSocketIORoundTrip)->Unit(benchmark::kMicrosecond);
