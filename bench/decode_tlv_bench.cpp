// DecodeTLVData on a document of 100 requisites in about 1 KiB (numbers, dates, amounts and
// texts), as text and as JSON, each against the parser and the formatter called directly on the
// same bytes: what the operation adds to them (its envelope, the property reads and writes, the
// copy into StringForPrinting). Work and baseline alternate in rounds; a figure is the median of
// the per-round ratios, with their spread beside it.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace {

using namespace orvanta::tlv;

constexpr int kRequisites = 100;

// Flat requisites of four kinds in turn: a shift number, a moment, an amount and an INN text.
const Bytes& documentBytes() {
    static const Bytes bytes = [] {
        Bytes out;
        for (int i = 0; i < kRequisites; ++i) {
            std::unique_ptr<AbstractTLV> value;
            switch (i % 4) {
                case 0: value = std::make_unique<UintTLV<std::uint32_t, 0>>(1038, static_cast<std::uint32_t>(i)); break;
                case 1: value = std::make_unique<UnixTimeTLV>(1012, 1700000000 + i); break;
                case 2: value = std::make_unique<VlnTlv>(1020, 100000ULL * static_cast<std::uint64_t>(i)); break;
                default: value = std::make_unique<StringTLV>(1018, fmt::format("77{:010d}", i)); break;
            }
            const Bytes one = toBytes(*value);
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    }();
    return bytes;
}

void report(benchmark::State& state, const orvanta::bench::RoundRatios& ratio) {
    state.counters["operation_us"] = ratio.workNanos / 1000;
    state.counters["vs_direct"] = ratio.median;
    state.counters["spread_direct"] = ratio.spread;
    state.counters["bytes"] = static_cast<double>(documentBytes().size());
}

void decodeBench(benchmark::State& state, std::int32_t presentation) {
    classic_interface::Impl impl("decode-bench");
    impl.TLVData.store(documentBytes());
    impl.ShowTagNumber.store(true);
    impl.dataPresentation = presentation;
    const auto operation = [&] {
        if (impl.runOperation("DecodeTLVData", [&] { impl.DecodeTLVData(); }) != 0) state.SkipWithError("decoding failed");
    };
    const auto direct = [&] {
        const Bytes& data = documentBytes();
        const TlvList list = parseTLV(data.data(), data.size(), 1, getTagInfo);
        benchmark::DoNotOptimize(presentation == 1 ? tlvListToJson(list) : tlvToText(list, true));
    };
    for (auto _ : state) operation();
    report(state, orvanta::bench::medianRatio(operation, direct));
}

void BM_DecodeTLVDataText100(benchmark::State& state) { decodeBench(state, 0); }
void BM_DecodeTLVDataJson100(benchmark::State& state) { decodeBench(state, 1); }

}  // namespace

BENCHMARK(BM_DecodeTLVDataText100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTLVDataJson100)->Unit(benchmark::kMicrosecond);
