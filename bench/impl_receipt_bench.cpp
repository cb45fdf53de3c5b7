// A receipt of 100 lines with Cyrillic names and one cash payment through the implementation
// object (Sale for each line, then CloseCheck, each inside the operation envelope, with a
// callback recorder attached to the change and touch callbacks), against the same receipt sent
// straight through the command facade, in both framings. Both clients talk to one in-process
// register emulator over loopback TCP, so they wait on the same peer; the rounds interleave
// whole receipts. vs_facade is what the classic model adds to a receipt: reading and checking
// the properties, the quantity's conversion, the envelope and the answer's writes with their
// callbacks. A second facade client against the first is the control.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bench/impl_rounds.hpp"
#include "classic/impl/impl.hpp"

namespace {

namespace bench = orvanta::bench;
namespace emu = orvanta::emulator;
using Impl = classic_interface::Impl;

constexpr int kLines = bench::kReceiptItems;
constexpr std::int64_t kPrice = 8990;  // kopecks, the same for every line

// The first result that is not 0, or 0.
int facadeReceipt(orvanta::NativeFiscalPrinter& printer) {
    const auto one = orvanta::toWireNumber<5>(1000);  // thousandths
    const auto price = orvanta::toWireNumber<5>(kPrice);
    for (const auto& name : bench::receiptItemNames()) {
        const auto answer = printer.sale(one, price, 1, 0, 0, 0, 0, name);
        if (answer.result != 0) return answer.result;
    }
    const auto none = orvanta::toWireNumber<5>(0);
    return printer
        .closeCheck(orvanta::toWireNumber<5>(kPrice * kLines), none, none, none, 0, 0, 0, 0, 0, "Спасибо за покупку!")
        .result;
}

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
    impl.StringForPrinting.store("Спасибо за покупку!");
    return impl.runOperation("CloseCheck", [&] { impl.CloseCheck(); });
}

void receiptRounds(benchmark::State& state, emu::Framing framing) {
    bench::implAgainstFacadeRounds(state, framing, implReceipt, facadeReceipt);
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
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_ImplReceipt100LinesV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImplReceipt100LinesV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
