// A table value through the device-table cache, with the table's and field's descriptions
// already cached, against the bare read command 0x1F straight through the facade, on one
// connection to the in-process register emulator over loopback TCP. Both send exactly one
// command per call; vs_bare is what the cache adds (the password guard, the description
// lookup, the busy rule): near 1.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr std::uint8_t kTaxRates = 6;

void BM_TableReadUnsignedCached(benchmark::State& state) {
    emu::Emulator emulator;
    const auto endpoint = emulator.listenTcp();
    const auto device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    orvanta::NativeFiscalPrinter& facade = *device->nativePrinter();
    if (facade.connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    orvanta::DeviceTables& tables = *device->tables();
    const orvanta::FieldInfo field = tables.getFieldStructure(kTaxRates, 1);
    const auto cached = [&] { benchmark::DoNotOptimize(tables.readUnsigned(kTaxRates, 1, 1, orvanta::kSysAdmin)); };
    const auto bare = [&] {
        benchmark::DoNotOptimize(facade.readTable(kTaxRates, 1, 1, 1, field.size()).number);
    };
    for (auto _ : state) cached();
    const auto ratios = orvanta::bench::medianRatio(cached, bare);
    state.counters["read_us"] = ratios.workNanos / 1000.0;
    orvanta::bench::reportRatio(state, "bare", {ratios.median, ratios.spread});
}

}  // namespace

BENCHMARK(BM_TableReadUnsignedCached)->Unit(benchmark::kMicrosecond);
