// What an operation member of the exported class adds to the work under it.
//
// Beep through `classic_interface::Beep` (the envelope, the member's two trace lines, the
// body, the result writes) against `NativeFiscalPrinter::beep` on a second connection to the
// same loopback peer thread, in both framings, in interleaved rounds; a third contender, a
// second facade, is the control against the first. A not-supported member on an unconnected
// object with ReconnectPort off (the throw, the handler's two log lines, the result writes,
// the connection check that reconnects nothing) against a bare throw and catch of the same
// exception.
//
// The log sink is chosen once per process, so every row runs in a fresh process of this
// program: the default log (every flag bit, the rotating file, in a temporary folder) or
// logging off (flag word 0).
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/beep_peer.hpp"
#include "bench/bench_support.hpp"
#include "classic/classic_interface.h"
#include "device/protocol/range_checks.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tests/support/interface_access.hpp"

namespace {

namespace bench = orvanta::bench;
using bench::Framing;

constexpr int kRounds = 40;
constexpr int kBeepsPerRound = 50;

void freshMemberBeep(benchmark::State& state, Framing framing) {
    try {
        bench::Peer peer(framing);
        auto facade = bench::facadeOn(peer, framing);
        auto control = bench::facadeOn(peer, framing);
        classic_interface object("bench");
        testsupport::implOf(object).device = std::make_unique<orvanta::ZelmorFiscalPrinter>(bench::facadeOn(peer, framing));
        bool failed = false;
        const auto member = [&] { failed |= object.Beep() != 0; };
        const auto direct = [&] { failed |= facade->beep().result != 0; };
        const auto controlBeep = [&] { failed |= control->beep().result != 0; };
        for (auto _ : state) {
            const bench::Rounds rounds({member, direct, controlBeep}, kRounds, kBeepsPerRound);
            bench::reportRatio(state, "facade", rounds.ratio(0, 1));
            state.counters["control"] = rounds.ratio(2, 1).median;
            state.counters["control_spread"] = rounds.ratio(2, 1).spread;
            state.counters["member_us"] = rounds.medianNanos(0) / 1000;
            state.counters["facade_us"] = rounds.medianNanos(1) / 1000;
        }
        if (failed) state.SkipWithError("a Beep failed");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void freshNotSupported(benchmark::State& state) {
    classic_interface object("bench");
    bool failed = false;
    const auto member = [&] { failed |= object.AboutBox() != -12; };
    const auto bare = [] {
        try {
            orvanta::throwNotSupported();
        } catch (const orvanta::BadCommandResultException& e) {
            benchmark::DoNotOptimize(e.code());
        }
    };
    for (auto _ : state) {
        const bench::Rounds rounds({member, bare, bare}, 15, 2000);
        bench::reportRatio(state, "bare_throw", rounds.ratio(0, 1));
        bench::reportRatio(state, "control", rounds.ratio(2, 1));
        state.counters["member_ns"] = rounds.medianNanos(0);
    }
    if (failed) state.SkipWithError("a not-supported member answered other than -12");
}

enum class Logging { Default, Off };

std::map<std::string, std::string> environment(const bench::TemporaryFolder& folder, Logging logging) {
    std::map<std::string, std::string> env{{"ORVANTA_LOG_PATH", folder.path() + "/orvanta.log"}};
    if (logging == Logging::Off) env.emplace("ORVANTA_LOG_FLAGS", "0");
    return env;
}

void memberBeepRow(benchmark::State& state, Framing framing, Logging logging) {
    const bench::TemporaryFolder folder;
    bench::countersFromFreshProcess(state, framing == Framing::V1 ? "FreshMemberBeepV1" : "FreshMemberBeepV2",
                                    environment(folder, logging));
}

void BM_MemberBeepV1_DefaultLog(benchmark::State& state) { memberBeepRow(state, Framing::V1, Logging::Default); }
void BM_MemberBeepV1_LoggingOff(benchmark::State& state) { memberBeepRow(state, Framing::V1, Logging::Off); }
void BM_MemberBeepV2_DefaultLog(benchmark::State& state) { memberBeepRow(state, Framing::V2, Logging::Default); }
void BM_MemberBeepV2_LoggingOff(benchmark::State& state) { memberBeepRow(state, Framing::V2, Logging::Off); }
void BM_MemberNotSupported_DefaultLog(benchmark::State& state) {
    const bench::TemporaryFolder folder;
    bench::countersFromFreshProcess(state, "FreshMemberNotSupported", environment(folder, Logging::Default));
}

const bool registered = [] {
    if (bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshMemberBeepV1", freshMemberBeep, Framing::V1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshMemberBeepV2", freshMemberBeep, Framing::V2)->Iterations(1);
        benchmark::RegisterBenchmark("FreshMemberNotSupported", freshNotSupported)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_MemberBeepV1_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberBeepV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberBeepV2_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberBeepV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberNotSupported_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
