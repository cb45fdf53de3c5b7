// A Beep through the device object (the reconnect rule, then the facade it hands out) against
// the same Beep straight through that facade, on one connection to the in-process register
// emulator over loopback TCP, in either framing. Reconnecting is on, so every call makes the
// rule's whole test. vs_bare is what the device object adds to a command: near 1.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;

void beepThroughTheDeviceObject(benchmark::State& state, emu::Framing framing) {
    emu::EmulatorSettings settings;
    settings.framing = framing;
    emu::Emulator emulator(settings);
    const auto endpoint = emulator.listenTcp();
    const auto device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    orvanta::NativeFiscalPrinter& facade = *device->nativePrinter();
    if (facade.connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    device->setReconnectPort(true);
    const auto throughDevice = [&] { return device->nativePrinter()->beep().result; };
    for (auto _ : state) {
        if (throughDevice() != 0) state.SkipWithError("Beep failed");
    }
    const auto figures = orvanta::bench::nanosPerCall([&] { benchmark::DoNotOptimize(throughDevice()); },
                                                      [&] { benchmark::DoNotOptimize(facade.beep().result); });
    state.counters["round_trip_us"] = figures.work / 1000.0;
    state.counters["vs_bare"] = figures.work / figures.baseline;
}

void BM_DeviceObjectBeepV1(benchmark::State& state) { beepThroughTheDeviceObject(state, emu::Framing::V1); }
void BM_DeviceObjectBeepV2(benchmark::State& state) { beepThroughTheDeviceObject(state, emu::Framing::V2); }

}  // namespace

BENCHMARK(BM_DeviceObjectBeepV1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceObjectBeepV2)->Unit(benchmark::kMicrosecond);
