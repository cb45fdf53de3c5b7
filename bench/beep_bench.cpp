// A Beep (command 0x13 with a password, answered with the operator number) through the
// command facade (`NativeFiscalPrinter::beep`) over loopback TCP in both framings, against the
// same bytes moved by a bare blocking socket. One peer thread serves the facade's connection
// and the bare ones; the clients take turns in rounds of 50 Beeps, and the figures are
// medians of per-round ratios: the facade against the first bare client, and the second bare
// client against the first as the control (it reads 1.00 on a quiet machine). The facade is
// also set against bare clients that do what its transport does beyond the bare one: one with
// the socket timeouts set, and (V1) one that also takes the look for stale input before each
// request, so that the cost of those choices shows on its own), and (V1) one that does all the
// framing does for a Beep: the timeouts, the look, and the check of an answer equal to the one
// before (ENQ and ACK, and the answer read again), against which the framing's target stands.
//
// The log sink and the log-flag word are fixed once per process, so every row runs in a fresh
// process of this program: logging off (flag word 0), the default log (every flag bit, the
// rotating file, here in a temporary folder), and every flag bit on the null sink (the cost of
// making the lines without writing them). The counted rows give the heap allocations per Beep
// of the facade and the system calls per Beep of the facade and of the bare client.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/beep_peer.hpp"
#include "bench/bench_support.hpp"
#include "bench/counting.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_v1.hpp"

namespace {

namespace bench = orvanta::bench;
using bench::Framing;
using bench::Peer;
using bench::facadeOn;
using bench::sendAll;
using bench::v1Answer;
using bench::v1Request;
using bench::v2Answer;
using bench::v2Request;

// The least a Beep in step moves: V1 request, answer, ACK; V2 one packet out and one back. No
// heap, no framing, no decoding. (The facade's V1 Beeps also ask the register about their
// answer, which equals the one before; that round trip is in its figure, and in the asking
// client's, not in this one.)
class Bare {
public:
    // `bounded`: the socket's send and receive timeouts are set (2 s), as the transport bounds
    // its blocking calls; the kernel then arms a timer for every wait. `looks`: before each V1
    // request it asks for the count of waiting bytes, as the byte framing looks for a stale
    // answer; this shows what that one system call costs by itself.
    // `asksAgain` (V1): an answer equal to the one before is checked as the framing checks it,
    // ENQ and ACK sent and the answer read again; every Beep's answer is such an answer.
    Bare(const Peer& peer, Framing framing, bool bounded = false, bool looks = false, bool asksAgain = false)
        : client_(peer.port(), "no connection to the register peer"), framing_(framing), looks_(looks),
          asksAgain_(asksAgain) {
        if (bounded) {
            const timeval limit{2, 0};
            ::setsockopt(client_.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(client_.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        }
        if (framing_ == Framing::V1) {
            std::uint8_t nak = 0;
            if (!sendAll(client_.fd(), {orvanta::ProtocolV1::ENQ}) || !bench::receiveAll(client_.fd(), &nak, 1))
                throw std::runtime_error("no NAK from the register peer");
        }
    }
    bool operator()() {
        const int fd = client_.fd();
        if (framing_ == Framing::V1) {
            const std::uint8_t ack = orvanta::ProtocolV1::ACK;
            int waiting = 0;
            if (looks_ && (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting != 0)) return false;
            if (!sendAll(fd, v1Request) || !bench::receiveAll(fd, in_, v1Answer.size())) return false;
            if (!asksAgain_) return sendAll(fd, &ack, 1);
            static constexpr std::uint8_t askAgain[] = {orvanta::ProtocolV1::ENQ, orvanta::ProtocolV1::ACK};
            return sendAll(fd, askAgain, sizeof askAgain) && bench::receiveAll(fd, in_, v1Answer.size());
        }
        return sendAll(fd, v2Request) && bench::receiveAll(fd, in_, v2Answer.size());
    }

private:
    bench::BareClient client_;
    Framing framing_;
    bool looks_;
    bool asksAgain_;
    std::uint8_t in_[32];
};

constexpr int kRounds = 60;
constexpr int kBeepsPerRound = 50;

// Runs in the fresh process: the rounds, then the allocations of the facade.
void freshBeep(benchmark::State& state, Framing framing) {
    try {
        Peer peer(framing);
        auto printer = facadeOn(peer, framing);
        Bare bare(peer, framing), control(peer, framing), bounded(peer, framing, true),
            looking(peer, framing, true, true), asking(peer, framing, true, true, true);
        bool failed = false;
        const auto beep = [&] { failed |= printer->beep().result != 0; };
        const auto bareBeep = [&] { failed |= !bare(); };
        const auto controlBeep = [&] { failed |= !control(); };
        const auto boundedBeep = [&] { failed |= !bounded(); };
        const auto lookingBeep = [&] { failed |= !looking(); };
        const auto askingBeep = [&] { failed |= !asking(); };
        std::vector<std::function<void()>> contenders{beep, bareBeep, controlBeep, boundedBeep};
        if (framing == Framing::V1) contenders.insert(contenders.end(), {lookingBeep, askingBeep});
        for (auto _ : state) {
            const bench::Rounds rounds(contenders, kRounds, kBeepsPerRound);
            bench::reportRatio(state, "bare", rounds.ratio(0, 1));
            bench::reportRatio(state, "bare_with_timeouts", rounds.ratio(0, 3));
            if (framing == Framing::V1) {
                bench::reportRatio(state, "bare_with_timeouts_and_look", rounds.ratio(0, 4));
                bench::reportRatio(state, "bare_asking_again", rounds.ratio(0, 5));
            }
            state.counters["control"] = rounds.ratio(2, 1).median;
            state.counters["control_spread"] = rounds.ratio(2, 1).spread;
            state.counters["beep_us"] = rounds.medianNanos(0) / 1000;
            state.counters["bare_us"] = rounds.medianNanos(1) / 1000;
            state.counters["count_allocations_per_beep"] = bench::allocationsPerCall(beep, 1000);
        }
        if (failed) state.SkipWithError("a Beep failed");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Runs in the fresh process under strace: set-up, then the asked number of Beeps of one client.
void freshSystemCalls(benchmark::State& state, Framing framing) {
    try {
        Peer peer(framing);
        const bool facade = std::string(std::getenv("ORVANTA_BENCH_CONTENDER")) == "facade";
        std::unique_ptr<orvanta::NativeFiscalPrinter> printer;
        std::unique_ptr<Bare> bare;
        if (facade) {
            printer = facadeOn(peer, framing);
            printer->beep();
        } else {
            bare = std::make_unique<Bare>(peer, framing);
        }
        for (auto _ : state) {
            for (int i = bench::callsAsked(); i > 0; --i) {
                if (facade ? printer->beep().result != 0 : !(*bare)()) state.SkipWithError("a Beep failed");
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

const char* framingName(Framing framing) { return framing == Framing::V1 ? "V1" : "V2"; }

enum class Logging { Off, Default, EveryFlagNullSink };

void beepRow(benchmark::State& state, Framing framing, Logging logging) {
    const bench::TemporaryFolder folder;
    std::map<std::string, std::string> environment{
        {"ORVANTA_LOG_PATH", logging == Logging::EveryFlagNullSink ? std::string("/dev/null") : folder.path() + "/orvanta.log"}};
    if (logging == Logging::Off) environment.emplace("ORVANTA_LOG_FLAGS", "0");
    bench::countersFromFreshProcess(state, std::string("FreshBeep") + framingName(framing), environment);
}

void systemCallsRow(benchmark::State& state, Framing framing) {
    const bench::TemporaryFolder folder;
    const std::string name = std::string("FreshSystemCalls") + framingName(framing);
    std::map<std::string, std::string> environment{{"ORVANTA_LOG_FLAGS", "0"},
                                                   {"ORVANTA_LOG_PATH", folder.path() + "/orvanta.log"}};
    for (auto _ : state) {
        environment["ORVANTA_BENCH_CONTENDER"] = "facade";
        const double facade = bench::syscallsPerCall(name, environment);
        environment["ORVANTA_BENCH_CONTENDER"] = "bare";
        const double bare = bench::syscallsPerCall(name, environment);
        if (facade < 0 || bare < 0) {
            state.SkipWithError("strace could not run");
            return;
        }
        state.counters["count_system_calls_per_beep"] = facade;
        state.counters["count_bare_system_calls_per_beep"] = bare;
    }
}

void BM_BeepV1_LoggingOff(benchmark::State& state) { beepRow(state, Framing::V1, Logging::Off); }
void BM_BeepV1_DefaultLog(benchmark::State& state) { beepRow(state, Framing::V1, Logging::Default); }
void BM_BeepV1_EveryFlagNullSink(benchmark::State& state) { beepRow(state, Framing::V1, Logging::EveryFlagNullSink); }
void BM_BeepV1_SystemCalls(benchmark::State& state) { systemCallsRow(state, Framing::V1); }
void BM_BeepV2_LoggingOff(benchmark::State& state) { beepRow(state, Framing::V2, Logging::Off); }
void BM_BeepV2_DefaultLog(benchmark::State& state) { beepRow(state, Framing::V2, Logging::Default); }
void BM_BeepV2_EveryFlagNullSink(benchmark::State& state) { beepRow(state, Framing::V2, Logging::EveryFlagNullSink); }
void BM_BeepV2_SystemCalls(benchmark::State& state) { systemCallsRow(state, Framing::V2); }

const bool registered = [] {
    if (bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshBeepV1", freshBeep, Framing::V1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshBeepV2", freshBeep, Framing::V2)->Iterations(1);
        benchmark::RegisterBenchmark("FreshSystemCallsV1", freshSystemCalls, Framing::V1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshSystemCallsV2", freshSystemCalls, Framing::V2)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_BeepV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV1_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV1_EveryFlagNullSink)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV1_SystemCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV2_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV2_EveryFlagNullSink)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeepV2_SystemCalls)->Iterations(1)->Unit(benchmark::kMillisecond);
