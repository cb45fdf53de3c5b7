// The full state as the classic model reads it: GetECRStatus through the implementation
// object, with a property-changed callback registered, against readLongStatus straight through
// the facade, on one connection to the in-process register emulator over loopback TCP in the
// byte framing. Both send exactly one 0x11 per call; vs_facade is what some 45 property writes
// with their notifications add to a call that applications poll. The control row sets the
// baseline against a second copy of itself. Three of the writes are calendar conversions: with
// TZ unset the C library looks at the zone file again for each, a good part of the figure
// (TZ=Europe/Moscow brings it from about 1.5 to about 1.2 on a loaded machine).
#include <cstddef>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr int kRounds = 15;
constexpr int kCallsPerRound = 200;

void BM_StatusGetECRStatus(benchmark::State& state) {
    emu::EmulatorSettings settings;
    settings.framing = emu::Framing::V1;
    emu::Emulator emulator(settings);
    const emu::Endpoint endpoint = emulator.listenTcp();
    auto impl = std::make_unique<classic_interface::Impl>("bench");
    impl->device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    if (impl->device->nativePrinter()->connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    std::size_t changes = 0;
    impl->setPropertyChangedCallback([&](const std::string&) { ++changes; });
    orvanta::NativeFiscalPrinter& facade = *impl->device->nativePrinter();

    const auto classic = [&] { benchmark::DoNotOptimize(impl->runOperation("GetECRStatus", [&] { impl->GetECRStatus(); })); };
    const auto bare = [&] { benchmark::DoNotOptimize(facade.readLongStatus().result); };
    for (auto _ : state) classic();
    if (impl->ResultCode.get() != 0) {
        state.SkipWithError("GetECRStatus failed");
        return;
    }
    const orvanta::bench::Rounds rounds({classic, bare, bare}, kRounds, kCallsPerRound);
    state.counters["call_us"] = rounds.medianNanos(0) / 1000.0;
    orvanta::bench::reportRatio(state, "facade", rounds.ratio(0, 1));
    orvanta::bench::reportRatio(state, "control", rounds.ratio(2, 1));
    benchmark::DoNotOptimize(changes);
}

}  // namespace

BENCHMARK(BM_StatusGetECRStatus)->Unit(benchmark::kMicrosecond);
