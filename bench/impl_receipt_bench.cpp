// A receipt of 100 lines with Cyrillic names and one cash payment through the implementation
// object (Sale for each line, then CloseCheck, each inside the operation envelope, with a
// callback recorder attached to the change and touch callbacks), against the same receipt sent
// straight through the command facade, in both framings. Both clients talk to one in-process
// register emulator over loopback TCP, so they wait on the same peer; the rounds interleave
// whole receipts. vs_facade is what the classic model adds to a receipt: reading and checking
// the properties, the quantity's conversion, the envelope and the answer's writes with their
// callbacks. A second facade client against the first is the control.
//
// And a receipt of 20 lines through the public members of `classic_interface` (each line's
// Set_ calls and Sale, then CloseCheck), what an application writes, against the same 20 lines
// through the facade: with logging off (the flag word 0, so the members do not trace) and with
// the default log (every flag bit, the members' trace and the byte trace written to the
// rotating file in a temporary folder).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bench/impl_rounds.hpp"
#include "classic/classic_interface.h"
#include "classic/impl/impl.hpp"
#include "tests/support/interface_access.hpp"

namespace {

namespace bench = orvanta::bench;
namespace emu = orvanta::emulator;
using Impl = classic_interface::Impl;

constexpr int kLines = bench::kReceiptItems;
constexpr std::int64_t kPrice = 8990;  // kopecks, the same for every line

constexpr int kShortLines = 20;
const std::string kThanks = "Спасибо за покупку!";

// The first result that is not 0, or 0.
int facadeReceipt(orvanta::NativeFiscalPrinter& printer, int lines) {
    const auto one = orvanta::toWireNumber<5>(1000);  // thousandths
    const auto price = orvanta::toWireNumber<5>(kPrice);
    for (int i = 0; i < lines; ++i) {
        const auto answer = printer.sale(one, price, 1, 0, 0, 0, 0, bench::receiptItemNames()[i]);
        if (answer.result != 0) return answer.result;
    }
    const auto none = orvanta::toWireNumber<5>(0);
    return printer.closeCheck(orvanta::toWireNumber<5>(kPrice * lines), none, none, none, 0, 0, 0, 0, 0, kThanks).result;
}

int facadeReceipt100(orvanta::NativeFiscalPrinter& printer) { return facadeReceipt(printer, kLines); }

// What an application sets and calls for the same receipt.
int implReceipt(Impl& impl, std::vector<std::string>& recorded) {
    recorded.clear();
    impl.Quantity.store(1.0);
    impl.Price.store(kPrice);
    impl.Department.store(1);
    for (const auto& name : bench::receiptItemNames()) {
        impl.StringForPrinting.store(name);
        if (const int r = impl.runOperation("Sale", [&] { impl.Sale(); }); r != 0) return r;
    }
    impl.Summ1.store(kPrice * kLines);
    impl.StringForPrinting.store(kThanks);
    return impl.runOperation("CloseCheck", [&] { impl.CloseCheck(); });
}

// What an application writes for the short receipt.
int classicReceipt(classic_interface& object) {
    object.Set_Quantity(1.0);
    object.Set_Price(kPrice);
    object.Set_Department(1);
    for (int i = 0; i < kShortLines; ++i) {
        object.Set_StringForPrinting(bench::receiptItemNames()[i]);
        if (const int r = object.Sale(); r != 0) return r;
    }
    object.Set_Summ1(kPrice * kShortLines);
    object.Set_StringForPrinting(kThanks);
    return object.CloseCheck();
}

void freshClassicReceipt(benchmark::State& state, emu::Framing framing) {
    emu::EmulatorSettings settings;
    settings.framing = framing;
    emu::Emulator emulator(settings);
    const std::string uri = emulator.listenTcp().uri + "&timeout=5000";
    classic_interface object("bench");
    testsupport::implOf(object).device = bench::connectedDevice(uri);
    auto facadeDevice = bench::connectedDevice(uri);
    auto controlDevice = bench::connectedDevice(uri);
    if (!testsupport::implOf(object).device || !facadeDevice || !controlDevice) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    if (object.OpenSession() != 0) {
        state.SkipWithError("the emulator did not open the day");
        return;
    }
    bool failed = false;
    const auto classicRound = [&] { failed |= classicReceipt(object) != 0; };
    const auto facadeRound = [&] { failed |= facadeReceipt(*facadeDevice->nativePrinter(), kShortLines) != 0; };
    const auto controlRound = [&] { failed |= facadeReceipt(*controlDevice->nativePrinter(), kShortLines) != 0; };
    for (auto _ : state) {
        const bench::Rounds rounds({classicRound, facadeRound, controlRound}, 21, 1);
        bench::reportRatio(state, "facade", rounds.ratio(0, 1));
        state.counters["control"] = rounds.ratio(2, 1).median;
        state.counters["control_spread"] = rounds.ratio(2, 1).spread;
        state.counters["receipt_ms"] = rounds.medianNanos(0) / 1e6;
    }
    if (failed) state.SkipWithError("a receipt failed");
}

void freshClassicReceiptV1(benchmark::State& state) { freshClassicReceipt(state, emu::Framing::V1); }
void freshClassicReceiptV2(benchmark::State& state) { freshClassicReceipt(state, emu::Framing::V2); }

void classicReceiptRow(benchmark::State& state, const char* fresh, bool loggingOff) {
    const bench::TemporaryFolder folder;
    std::map<std::string, std::string> environment{{"ORVANTA_LOG_PATH", folder.path() + "/orvanta.log"}};
    if (loggingOff) environment.emplace("ORVANTA_LOG_FLAGS", "0");
    bench::countersFromFreshProcess(state, fresh, environment);
}

void BM_ClassicReceipt20LinesV1_LoggingOff(benchmark::State& state) {
    classicReceiptRow(state, "FreshClassicReceipt20LinesV1", true);
}
void BM_ClassicReceipt20LinesV1_DefaultLog(benchmark::State& state) {
    classicReceiptRow(state, "FreshClassicReceipt20LinesV1", false);
}
void BM_ClassicReceipt20LinesV2_LoggingOff(benchmark::State& state) {
    classicReceiptRow(state, "FreshClassicReceipt20LinesV2", true);
}
void BM_ClassicReceipt20LinesV2_DefaultLog(benchmark::State& state) {
    classicReceiptRow(state, "FreshClassicReceipt20LinesV2", false);
}

void receiptRounds(benchmark::State& state, emu::Framing framing) {
    bench::implAgainstFacadeRounds(state, framing, implReceipt, facadeReceipt100);
}

void freshImplReceiptV1(benchmark::State& state) { receiptRounds(state, emu::Framing::V1); }
void freshImplReceiptV2(benchmark::State& state) { receiptRounds(state, emu::Framing::V2); }

// In a fresh process with the log-flag word 0: the receipt's own cost, without the log.
void BM_ImplReceipt100LinesV1_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshImplReceipt100LinesV1",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

void BM_ImplReceipt100LinesV2_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshImplReceipt100LinesV2",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshImplReceipt100LinesV1", freshImplReceiptV1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshImplReceipt100LinesV2", freshImplReceiptV2)->Iterations(1);
        benchmark::RegisterBenchmark("FreshClassicReceipt20LinesV1", freshClassicReceiptV1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshClassicReceipt20LinesV2", freshClassicReceiptV2)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_ImplReceipt100LinesV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImplReceipt100LinesV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicReceipt20LinesV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicReceipt20LinesV1_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicReceipt20LinesV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicReceipt20LinesV2_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
