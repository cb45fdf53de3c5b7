// A fiscal-storage receipt of 100 positions, each with a measure unit and a fractional
// quantity, and its closing, through the implementation object (FNOperation for each
// position, which sends the position and its three operation tags, then FNCloseCheckEx, each
// inside the operation envelope, with a callback recorder attached), against the same
// commands sent straight through the command facade, in both framings. Both clients talk to
// one in-process register emulator over loopback TCP; the rounds interleave whole receipts.
// vs_facade is what the classic model adds to such a receipt: the range checks, the tax-bit
// override of Tax1, the tags built from the tag properties and the answer's writes with their
// callbacks. A second facade client against the first is the control.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bench/impl_rounds.hpp"
#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace {

namespace bench = orvanta::bench;
namespace emu = orvanta::emulator;
using Impl = classic_interface::Impl;

constexpr int kPositions = bench::kReceiptItems;
constexpr std::int64_t kPrice = 8990;
constexpr std::int32_t kMeasureUnit = 11;  // kilogram
constexpr std::int64_t kNumerator = 1;
constexpr std::int64_t kDenominator = 2;
constexpr std::uint64_t kNotGiven = 0xFFFFFFFFFFULL;
const char* const kClosingText = "Спасибо за покупку!";

// The first result that is not 0, or 0.
int facadeReceipt(orvanta::NativeFiscalPrinter& printer) {
    namespace tlv = orvanta::tlv;
    const auto none = orvanta::toWireNumber<5>(kNotGiven);
    const auto tags = {tlv::toBytes(tlv::UintTLV<std::uint8_t>(2108, kMeasureUnit)),
                       tlv::toBytes(tlv::VlnTlv(1293, kNumerator)), tlv::toBytes(tlv::VlnTlv(1294, kDenominator))};
    for (const auto& name : bench::receiptItemNames()) {
        const auto answer = printer.operateV2(1, orvanta::toWireNumber<6>(1000000), orvanta::toWireNumber<5>(kPrice),
                                              none, none, 1, 1, 4, 1, name);
        if (answer.result != 0) return answer.result;
        for (const auto& tag : tags)
            if (const auto sent = printer.fsOperationTLVWrite(tag); sent.result != 0) return sent.result;
    }
    std::array<orvanta::Amount5, 16> sums{};
    sums[0] = orvanta::toWireNumber<5>(kPrice * kPositions);
    return printer.closeFsCheckEx(sums, 0, {}, 1, kClosingText).result;
}

// What an application sets and calls for the same receipt.
int implReceipt(Impl& impl, std::vector<std::string>& recorded) {
    recorded.clear();
    impl.CheckType.store(1);
    impl.Price.store(kPrice);
    impl.Tax1.store(1);
    impl.Department.store(1);
    impl.PaymentTypeSign.store(4);
    impl.PaymentItemSign.store(1);
    impl.MeasureUnit.store(kMeasureUnit);
    impl.DivisionalQuantity.store(true);
    impl.Numerator.store(kNumerator);
    impl.Denominator.store(kDenominator);
    for (const auto& name : bench::receiptItemNames()) {
        impl.StringForPrinting.store(name);
        if (const int r = impl.runOperation("FNOperation", [&] { impl.FNOperation(); }); r != 0) return r;
    }
    impl.Summ1.store(kPrice * kPositions);
    impl.TaxType.store(1);
    impl.StringForPrinting.store(kClosingText);
    return impl.runOperation("FNCloseCheckEx", [&] { impl.FNCloseCheckEx(); });
}

void receiptRounds(benchmark::State& state, emu::Framing framing) {
    bench::implAgainstFacadeRounds(state, framing, implReceipt, facadeReceipt);
}

void freshFsReceiptV1(benchmark::State& state) { receiptRounds(state, emu::Framing::V1); }
void freshFsReceiptV2(benchmark::State& state) { receiptRounds(state, emu::Framing::V2); }

// In a fresh process with the log-flag word 0: the receipt's own cost, without the log.
void BM_FsReceipt100PositionsV1_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshFsReceipt100PositionsV1",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

void BM_FsReceipt100PositionsV2_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshFsReceipt100PositionsV2",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshFsReceipt100PositionsV1", freshFsReceiptV1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshFsReceipt100PositionsV2", freshFsReceiptV2)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_FsReceipt100PositionsV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsReceipt100PositionsV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
