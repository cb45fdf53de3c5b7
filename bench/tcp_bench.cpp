// One small exchange over loopback TCP (8 bytes out, the same 8 bytes echoed back) through
// TcpSocketIO, against a bare blocking socket with no-delay, both served by one echo thread,
// in interleaved rounds. vs_bare is what one round trip through the transport costs in bare
// round trips; the second bare client against the first is the control. The row runs in a
// fresh process with the log-flag word 0, so that no byte trace is made.
#include <array>
#include <functional>
#include <map>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "tools/io/tcp_socket_io.hpp"

namespace {

namespace bench = orvanta::bench;
using Frame = std::array<std::uint8_t, 8>;

constexpr Frame request{0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};

struct EchoPeer : bench::LoopbackPeer {
    EchoPeer()
        : LoopbackPeer([](int fd, std::shared_ptr<void>&) {
              Frame frame;
              return bench::receiveAll(fd, frame.data(), frame.size()) && bench::sendAll(fd, frame.data(), frame.size());
          }) {}
};

class BareClient {
public:
    explicit BareClient(std::uint16_t port) : socket_(port, "no connection to the echo peer") {}
    bool operator()() {
        return bench::sendAll(socket_.fd(), request.data(), request.size()) &&
               bench::receiveAll(socket_.fd(), answer_.data(), answer_.size());
    }

private:
    bench::BareClient socket_;
    Frame answer_{};
};

void freshRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    ventrix::TcpSocketIO io("127.0.0.1", peer.port());
    io.setTimeout(std::chrono::milliseconds(2000));
    if (!io.open()) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    BareClient bare(peer.port()), control(peer.port());
    Frame answer{};
    bool failed = false;
    const auto throughTransport = [&] {
        std::size_t done = 0;
        failed |= !(io.writeAll(request.data(), request.size(), &done) && io.readAll(answer.data(), answer.size(), &done));
    };
    for (auto _ : state) {
        const bench::Rounds rounds({throughTransport, [&] { failed |= !bare(); }, [&] { failed |= !control(); }}, 60, 50);
        bench::reportRatio(state, "bare", rounds.ratio(0, 1));
        state.counters["control"] = rounds.ratio(2, 1).median;
        state.counters["control_spread"] = rounds.ratio(2, 1).spread;
        state.counters["round_trip_us"] = rounds.medianNanos(0) / 1000;
    }
    if (failed) state.SkipWithError("an exchange failed");
    io.close();
}

void BM_TcpSocketIORoundTrip(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshTcpRoundTrip", {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (bench::inFreshProcess()) benchmark::RegisterBenchmark("FreshTcpRoundTrip", freshRoundTrip)->Iterations(1);
    return true;
}();

}  // namespace

BENCHMARK(BM_TcpSocketIORoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);
