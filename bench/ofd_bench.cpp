// The OFD sender against the in-process register emulator and its operator peer, which waits
// 50 ms before it answers, over loopback TCP in both framings:
// - one exchange of a 64 KiB message (a 1 KiB answer), against its fiscal-storage block
//   exchanges replayed bare through the facade plus one bare TCP round trip of the same bytes
//   to the same peer: what the sender adds to the round trips it cannot avoid (vs_bare near 1);
// - a beep from the caller's thread while an exchange runs on another, against a beep alone:
//   the beep waits for the storage step under way and no longer (vs_alone is that wait in
//   beeps); longest_lock_hold_ms is the longest storage step of the exchange as the register
//   saw it, the most a caller's command can wait for the sender.
// Work and baseline run in interleaved rounds; a figure is the median of the per-round
// ratios, with its spread.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMessageSize = 0xFFFF;
constexpr std::size_t kAnswerBody = 1024 - 30;
constexpr auto kPeerDelay = 50ms;
constexpr std::uint32_t kPassword = orvanta::kDefaultSysAdminPassword;

Bytes message() {
    Bytes m(kMessageSize);
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return m;
}

// The register, its operator with the delay, and a device object whose sender reaches it.
class Bench {
public:
    explicit Bench(emu::Framing framing)
        : emulator_([framing] {
              emu::EmulatorSettings s;
              s.framing = framing;
              return s;
          }()),
          endpoint_(emulator_.listenTcp()),
          peer_(emulator_.listenOperator()),
          device_(orvanta::createFiscalPrinter(endpoint_.uri + "&timeout=5000")) {
        peer_.setDelay(kPeerDelay);
        peer_.setBodySize(kAnswerBody);
        device_->setOfdConfig(orvanta::OfdConfig(peer_.host(), peer_.port(), 10000, true, kPassword));
        connected_ = device_->nativePrinter()->connect().result == 0;
    }

    bool connected() const { return connected_; }
    orvanta::ZelmorFiscalPrinter& device() { return *device_; }
    emu::OperatorPeer& peer() { return peer_; }
    emu::Emulator& emulator() { return emulator_; }
    // A message waits in the storage again (an answer written takes it away).
    void arm() {
        emulator_.model().with([m = message_](emu::RegisterState& s) { s.fs.buffer.message = m; });
    }

private:
    emu::Emulator emulator_;
    emu::Endpoint endpoint_;
    emu::OperatorPeer& peer_;
    std::unique_ptr<orvanta::ZelmorFiscalPrinter> device_;
    Bytes message_ = message();
    bool connected_ = false;
};

// The exchange's own commands and one TCP round trip, without the sender.
void bareExchange(Bench& bench) {
    orvanta::NativeFiscalPrinter& facade = *bench.device().nativePrinter();
    Bytes read;
    {
        const orvanta::PasswordGuard guard(facade, kPassword);
        const auto data = facade.getFsBufferData();
        for (std::size_t at = 0; at < data.dataLength; at += data.blockSize) {
            const auto part = facade.getFsBufferBlock(static_cast<std::uint16_t>(at),
                                                      static_cast<std::uint8_t>(std::min<std::size_t>(data.blockSize, data.dataLength - at)));
            read.insert(read.end(), part.data.begin(), part.data.end());
        }
    }
    Bytes answer(30 + kAnswerBody);
    {
        const orvanta::bench::BareClient client(bench.peer().port(), "no operator peer");
        orvanta::bench::sendAll(client.fd(), read);
        orvanta::bench::receiveAll(client.fd(), answer.data(), answer.size());
    }
    const orvanta::PasswordGuard guard(facade, kPassword);
    const auto begun = facade.startWriteFsData(static_cast<std::uint16_t>(answer.size()));
    for (std::size_t at = 0; at < answer.size(); at += begun.blockSize) {
        const std::size_t n = std::min<std::size_t>(begun.blockSize, answer.size() - at);
        facade.writeFsData(static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(n),
                           Bytes(answer.begin() + static_cast<std::ptrdiff_t>(at),
                                 answer.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
}

void BM_OfdExchange64KiB(benchmark::State& state) {
    Bench bench(state.range(0) == 1 ? emu::Framing::V1 : emu::Framing::V2);
    if (!bench.connected()) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const auto viaSender = [&] {
        bench.arm();
        if (bench.device().ofdSender().exchange() != 0) throw std::runtime_error("the exchange failed");
    };
    const auto bare = [&] {
        bench.arm();
        bareExchange(bench);
    };
    for (auto _ : state) viaSender();
    const orvanta::bench::Rounds rounds({viaSender, bare}, 7, 1);
    state.counters["exchange_ms"] = rounds.medianNanos(0) / 1e6;
    orvanta::bench::reportRatio(state, "bare", rounds.ratio(0, 1));
}

// The longest run of one storage step in the register's journal: from the first request of
// a read (0xFF30) or write (0xFF32) to the last block request of it.
double longestStorageStepMs(emu::Emulator& emulator) {
    double longest = 0;
    for (const auto& journal : emulator.journals()) {
        emu::Clock::time_point begun{};
        bool inStep = false;
        emu::Clock::time_point last{};
        for (const auto& r : journal->requests()) {
            const bool opens = r.code == 0xFF30 || r.code == 0xFF32;
            const bool continues = r.code == 0xFF31 || r.code == 0xFF33;
            if (opens) {
                if (inStep) longest = std::max(longest, std::chrono::duration<double, std::milli>(last - begun).count());
                begun = last = r.time;
                inStep = true;
            } else if (continues && inStep) {
                last = r.time;
            } else if (inStep) {
                longest = std::max(longest, std::chrono::duration<double, std::milli>(last - begun).count());
                inStep = false;
            }
        }
        if (inStep) longest = std::max(longest, std::chrono::duration<double, std::milli>(last - begun).count());
    }
    return longest;
}

void BM_OfdBeepDuringExchange(benchmark::State& state) {
    Bench bench(state.range(0) == 1 ? emu::Framing::V1 : emu::Framing::V2);
    if (!bench.connected()) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    orvanta::NativeFiscalPrinter& facade = *bench.device().nativePrinter();
    const auto timedBeep = [&] {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(facade.beep());
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    // A beep once the sender has begun reading the storage.
    const auto duringExchange = [&] {
        bench.arm();
        const std::size_t seen = bench.emulator().journals().at(0)->requests().size();
        auto exchange = std::async(std::launch::async, [&] { return bench.device().ofdSender().exchange(); });
        while (bench.emulator().journals().at(0)->requests().size() == seen) std::this_thread::yield();
        const double nanos = timedBeep();
        exchange.get();
        return nanos;
    };
    for (auto _ : state) benchmark::DoNotOptimize(duringExchange());

    constexpr int kRounds = 9;
    std::vector<double> during, alone, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const bool aloneFirst = round % 2 == 1;
        if (aloneFirst) alone.push_back(timedBeep());
        during.push_back(duringExchange());
        if (!aloneFirst) alone.push_back(timedBeep());
        ratios.push_back(during.back() / alone.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const orvanta::bench::Ratio ratio{median(ratios), (sorted[sorted.size() * 3 / 4] - sorted[sorted.size() / 4]) / 2};
    state.counters["beep_during_us"] = median(during) / 1000;
    state.counters["beep_alone_us"] = median(alone) / 1000;
    state.counters["longest_lock_hold_ms"] = longestStorageStepMs(bench.emulator());
    orvanta::bench::reportRatio(state, "alone", ratio);
}

}  // namespace

BENCHMARK(BM_OfdExchange64KiB)->ArgName("v")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OfdBeepDuringExchange)->ArgName("v")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
