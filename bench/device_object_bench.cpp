// A Beep through the device object (the reconnect rule, then the facade it hands out) against
// the same Beep straight through that facade, on one connection to the in-process register
// emulator over loopback TCP, in either framing. Reconnecting is on, so every call makes the
// rule's whole test. vs_bare is what the device object adds to a command: near 1.
//
// A table value through the device-table cache, with the table's and field's descriptions
// already cached, against the bare read command 0x1F straight through the facade, on the same
// kind of connection. Both send exactly one command per call; vs_bare is what the cache adds
// (the password guard, the description lookup, the busy rule): near 1.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;

// A device object connected to an in-process emulator over loopback TCP.
struct EmulatedDevice {
    explicit EmulatedDevice(emu::Framing framing) : emulator(settingsOf(framing)), endpoint(emulator.listenTcp()) {}
    static emu::EmulatorSettings settingsOf(emu::Framing framing) {
        emu::EmulatorSettings settings;
        settings.framing = framing;
        return settings;
    }
    // False, with the benchmark skipped, when the emulator cannot be reached.
    bool connect(benchmark::State& state) {
        if (device->nativePrinter()->connect().result == 0) return true;
        state.SkipWithError("no connection to the emulator");
        return false;
    }

    emu::Emulator emulator;
    emu::Endpoint endpoint;
    std::unique_ptr<orvanta::ZelmorFiscalPrinter> device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
};

void beepThroughTheDeviceObject(benchmark::State& state, emu::Framing framing) {
    EmulatedDevice bench(framing);
    if (!bench.connect(state)) return;
    const auto& device = bench.device;
    orvanta::NativeFiscalPrinter& facade = *device->nativePrinter();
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

constexpr std::uint8_t kTaxRates = 6;

void BM_TableReadUnsignedCached(benchmark::State& state) {
    EmulatedDevice bench(emu::Framing::V1);
    if (!bench.connect(state)) return;
    orvanta::NativeFiscalPrinter& facade = *bench.device->nativePrinter();
    orvanta::DeviceTables& tables = *bench.device->tables();
    const orvanta::FieldInfo field = tables.getFieldStructure(kTaxRates, 1);
    const auto cached = [&] { benchmark::DoNotOptimize(tables.readUnsigned(kTaxRates, 1, 1, orvanta::kSysAdmin)); };
    const auto bare = [&] { benchmark::DoNotOptimize(facade.readTable(kTaxRates, 1, 1, 1, field.size()).number); };
    for (auto _ : state) cached();
    const auto ratios = orvanta::bench::medianRatio(cached, bare);
    state.counters["read_us"] = ratios.workNanos / 1000.0;
    orvanta::bench::reportRatio(state, "bare", {ratios.median, ratios.spread});
}

void BM_DeviceObjectBeepV1(benchmark::State& state) { beepThroughTheDeviceObject(state, emu::Framing::V1); }
void BM_DeviceObjectBeepV2(benchmark::State& state) { beepThroughTheDeviceObject(state, emu::Framing::V2); }

}  // namespace

BENCHMARK(BM_DeviceObjectBeepV1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceObjectBeepV2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableReadUnsignedCached)->Unit(benchmark::kMicrosecond);
