// A Beep (command 0x13 with a password, answered with the operator number) through the two
// framings over loopback TCP, against the same bytes exchanged on a bare blocking socket with
// the same scripted register. vs_bare is what one Beep through the printer protocol costs in
// bare round trips of the same bytes: framing, answer decoding, exchange record, logging.
//
// The log-flag word is read once per process, so the figures with the flag word 0 come from a
// fresh run of this program with ORVANTA_LOG_FLAGS=0; the plain figures are with the
// environment's word (every bit when unset: byte trace, exchange lines and statistics).
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tools/io/tcp_socket_io.hpp"

namespace {

namespace bench = orvanta::bench;
using bench::sendAll;
using Bytes = std::vector<std::uint8_t>;
using Beep = orvanta::TemplatePasswordCommand<0x13, orvanta::BaseOperatorNumberResponse>;
constexpr std::uint32_t password = 30;

const Bytes v1Request{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08};
const Bytes v1Answer{0x06, 0x02, 0x03, 0x13, 0x00, 0x02, 0x12};

bool receiveExactly(int fd, std::size_t size, Bytes& into) {
    into.resize(size);
    return bench::receiveAll(fd, into.data(), size);
}

// One V2 packet from `fd`, unstuffed (start byte first).
bool receivePacket(int fd, Bytes& packet) {
    Bytes raw;
    std::uint8_t chunk[512];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        raw.insert(raw.end(), chunk, chunk + n);
        if (raw.size() < 2 || raw.back() == 0x9F) continue;
        packet.assign(raw.begin(), raw.end());
        const auto length = orvanta::ProtocolV2::unstuff({packet.data() + 1, packet.size() - 1});
        if (length < 0) return false;
        packet.resize(static_cast<std::size_t>(length) + 1);
        if (packet.size() >= 3 && packet.size() >= std::size_t(packet[1] | packet[2] << 8) + 5u) return true;
    }
}

Bytes v2Packet(std::uint16_t sequence, const Bytes& data) {
    Bytes body{static_cast<std::uint8_t>(data.size() + 2), static_cast<std::uint8_t>((data.size() + 2) >> 8),
               static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(sequence >> 8)};
    body.insert(body.end(), data.begin(), data.end());
    const auto crc = orvanta::ProtocolV2::crc16(body, 0xFFFF);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes packet{0x8F};
    orvanta::ProtocolV2::stuff(body, packet);
    return packet;
}

// With every log flag on, each Beep writes its trace and exchange lines: to a file in the
// temporary directory unless ORVANTA_LOG_PATH says otherwise, never into the source tree the
// benchmarks run from. Set before the first logger is made, which fixes the sink.
const bool logPathChosen = [] {
    const std::string path = std::filesystem::temp_directory_path() / "orvanta-bench.log";
    return ::setenv("ORVANTA_LOG_PATH", path.c_str(), 0) == 0;
}();

enum class Framing { V1, V2 };

// The register: answers every Beep of the one connection it accepts, in the given framing,
// until the client closes. The link is already in step, so no ENQ comes after the first.
class RegisterPeer {
public:
    explicit RegisterPeer(Framing framing)
        : peer_([framing](int fd) { framing == Framing::V1 ? serveV1(fd) : serveV2(fd); }) {}
    std::uint16_t port() const { return peer_.port(); }

private:
    static void serveV1(int fd) {
        Bytes in;
        // The connect's ENQ, answered with NAK (the bare client sends it too).
        if (!receiveExactly(fd, 1, in) || !sendAll(fd, {0x15})) return;
        while (receiveExactly(fd, v1Request.size(), in) && sendAll(fd, v1Answer) && receiveExactly(fd, 1, in)) {
        }
    }
    static void serveV2(int fd) {
        Bytes packet;
        while (receivePacket(fd, packet)) {
            const auto sequence = packet.size() >= 5 ? std::uint16_t(packet[3] | packet[4] << 8) : std::uint16_t(0);
            if (!sendAll(fd, v2Packet(sequence, packet.size() > 7 ? Bytes{0x13, 0x00, 0x02} : Bytes{}))) return;
        }
    }

    bench::LoopbackPeer peer_;
};

struct BareClient : bench::BareClient {
    explicit BareClient(std::uint16_t port) : bench::BareClient(port, "no connection to the register peer") {}
};

// The same bytes as a Beep through ProtocolV1 in step: request, answer, ACK.
struct BareV1 {
    RegisterPeer peer{Framing::V1};
    BareClient client{peer.port()};
    Bytes in;
    BareV1() {
        sendAll(client.fd(), {0x05});
        receiveExactly(client.fd(), 1, in);
    }
    void operator()() {
        benchmark::DoNotOptimize(sendAll(client.fd(), v1Request) && receiveExactly(client.fd(), v1Answer.size(), in) &&
                                 sendAll(client.fd(), {0x06}));
    }
};

// The same bytes as a Beep through ProtocolV2: one packet out, one back.
struct BareV2 {
    RegisterPeer peer{Framing::V2};
    BareClient client{peer.port()};
    Bytes request = v2Packet(1, {0x13, 0x1E, 0x00, 0x00, 0x00});
    Bytes answer;
    void operator()() { benchmark::DoNotOptimize(sendAll(client.fd(), request) && receivePacket(client.fd(), answer)); }
};

template <class Protocol, class Bare>
void beepThrough(benchmark::State& state, Framing framing) {
    RegisterPeer peer(framing);
    Protocol protocol(std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", peer.port()));
    protocol.setTimeout(std::chrono::milliseconds(2000));
    if (!protocol.connect()) {
        state.SkipWithError("no connection to the register peer");
        return;
    }
    auto beep = [&] { return protocol.template send<orvanta::BaseOperatorNumberResponse>(Beep(password)).result; };
    for (auto _ : state) {
        if (beep() != 0) state.SkipWithError("Beep failed");
    }
    Bare bare;
    const auto figures = bench::nanosPerCall([&] { benchmark::DoNotOptimize(beep()); }, std::ref(bare));
    state.counters["round_trip_us"] = figures.work / 1000.0;
    state.counters["vs_bare"] = figures.work / figures.baseline;
}

void BM_ProtocolV1Beep(benchmark::State& state) { beepThrough<orvanta::ProtocolV1, BareV1>(state, Framing::V1); }
void BM_ProtocolV2Beep(benchmark::State& state) { beepThrough<orvanta::ProtocolV2, BareV2>(state, Framing::V2); }

// Runs `benchmark` in a fresh process of this program with ORVANTA_LOG_FLAGS=0 and reports its
// counters as this benchmark's.
void withFlagWordZero(benchmark::State& state, const char* benchmark) {
    const std::string command = "ORVANTA_LOG_FLAGS=0 ORVANTA_LOG_PATH=/dev/null /proc/" + std::to_string(::getpid()) +
                                "/exe --benchmark_filter='^" + benchmark + "$' --benchmark_format=json 2>/dev/null";
    std::string output;
    for (auto _ : state) {
        output.clear();
        FILE* child = ::popen(command.c_str(), "r");
        if (child == nullptr) {
            state.SkipWithError("cannot run the fresh process");
            return;
        }
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
        ::pclose(child);
    }
    // The child's JSON holds one run; its counters are plain "name": number members.
    const auto counter = [&](const std::string& name) -> std::optional<double> {
        const auto at = output.find("\"" + name + "\": ");
        if (at == std::string::npos) return std::nullopt;
        return std::strtod(output.c_str() + at + name.size() + 4, nullptr);
    };
    const auto roundTrip = counter("round_trip_us");
    const auto vsBare = counter("vs_bare");
    if (!roundTrip || !vsBare) {
        state.SkipWithError("no figures from the fresh process");
        return;
    }
    state.counters["round_trip_us"] = *roundTrip;
    state.counters["vs_bare"] = *vsBare;
}

void BM_ProtocolV1Beep_LogFlags0(benchmark::State& state) { withFlagWordZero(state, "BM_ProtocolV1Beep"); }
void BM_ProtocolV2Beep_LogFlags0(benchmark::State& state) { withFlagWordZero(state, "BM_ProtocolV2Beep"); }

}  // namespace

BENCHMARK(BM_ProtocolV1Beep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProtocolV1Beep_LogFlags0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtocolV2Beep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProtocolV2Beep_LogFlags0)->Iterations(1)->Unit(benchmark::kMillisecond);
