// A receipt of 200 items as the fiscal storage hands it over (a 16 KiB STLV 3 of 200 item
// STLVs 1059 and a few requisites of the receipt itself): parsed into values, dumped as text
// and written as JSON. Each step is timed against a bare walk over the same TLV headers, the
// least any reader of the buffer does; the JSON step also against Boost.JSON serialising an
// equal value built beforehand, which is what is left of it once the values are converted.
// Work and baseline alternate in rounds; a figure is the median of the per-round ratios, with
// their spread beside it.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include "bench/bench_support.hpp"
#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace {

using namespace orvanta::tlv;

constexpr int kItems = 200;

const Bytes& receiptBytes() {
    static const Bytes bytes = [] {
        Stlv receipt(3);
        receipt.add(std::make_unique<UnixTimeTLV>(1012, 1700000000));
        receipt.add(std::make_unique<UintTLV<std::uint32_t, 0>>(1038, 42));
        receipt.add(std::make_unique<UintTLV<std::uint32_t, 0>>(1040, 1234));
        receipt.add(std::make_unique<UintTLV<std::uint8_t, 0>>(1054, 1));
        receipt.add(std::make_unique<UintTLV<std::uint8_t, 0>>(1055, 1));
        std::uint64_t total = 0;
        for (int i = 1; i <= kItems; ++i) {
            auto item = std::make_unique<Stlv>(1059);
            item->add(StringTLV::fromUtf8(1030, fmt::format("Молоко 3,2% пастеризованное, 930 мл {:03d}", i)));
            const std::uint64_t price = 8990 + static_cast<std::uint64_t>(i);
            item->add(std::make_unique<VlnTlv>(1079, price));
            item->add(std::make_unique<FvlnTLV>(1023, 1500, 3));
            item->add(std::make_unique<VlnTlv>(1043, price * 3 / 2));
            item->add(std::make_unique<UintTLV<std::uint8_t, 0>>(1199, 1));
            item->add(std::make_unique<UintTLV<std::uint8_t, 0>>(1212, 1));
            item->add(std::make_unique<UintTLV<std::uint8_t, 0>>(1214, 4));
            total += price * 3 / 2;
            receipt.add(std::move(item));
        }
        receipt.add(std::make_unique<VlnTlv>(1020, total));
        return toBytes(receipt);
    }();
    return bytes;
}

// Every header of the buffer read, descending into the two structured tags of the receipt:
// what a reader that only skips from value to value costs.
std::size_t walkHeaders(const std::uint8_t* data, std::size_t length) {
    std::size_t values = 0;
    for (std::size_t pos = 0; pos + 4 <= length;) {
        const unsigned tag = data[pos] | data[pos + 1] << 8;
        const std::size_t size = data[pos + 2] | data[pos + 3] << 8;
        if (pos + 4 + size > length) break;
        if (tag == 3 || tag == 1059) values += walkHeaders(data + pos + 4, size);
        ++values;
        pos += 4 + size;
    }
    return values;
}

TlvList parseReceipt() { return parseTLV(receiptBytes().data(), receiptBytes().size(), 1, getTagInfo); }

void report(benchmark::State& state, const char* limit, const orvanta::bench::RoundRatios& ratio) {
    state.counters[fmt::format("vs_{}", limit)] = ratio.median;
    state.counters[fmt::format("spread_{}", limit)] = ratio.spread;
}

void walkBaseline() { benchmark::DoNotOptimize(walkHeaders(receiptBytes().data(), receiptBytes().size())); }

void BM_TlvParseReceipt200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseReceipt());
    const auto walk = orvanta::bench::medianRatio([] { benchmark::DoNotOptimize(parseReceipt()); }, walkBaseline);
    state.counters["parse_us"] = walk.workNanos / 1000;
    state.counters["bytes"] = static_cast<double>(receiptBytes().size());
    report(state, "walk", walk);
}

void BM_TlvToTextReceipt200(benchmark::State& state) {
    const TlvList list = parseReceipt();
    for (auto _ : state) benchmark::DoNotOptimize(tlvToText(list, true));
    const auto walk = orvanta::bench::medianRatio([&] { benchmark::DoNotOptimize(tlvToText(list, true)); }, walkBaseline);
    state.counters["text_us"] = walk.workNanos / 1000;
    report(state, "walk", walk);
}

void BM_TlvToJsonReceipt200(benchmark::State& state) {
    const TlvList list = parseReceipt();
    const boost::json::value prebuilt = boost::json::parse(tlvListToJson(list));
    const auto json = [&] { benchmark::DoNotOptimize(tlvListToJson(list)); };
    for (auto _ : state) json();
    const auto walk = orvanta::bench::medianRatio(json, walkBaseline);
    const auto serialise = orvanta::bench::medianRatio(json, [&] { benchmark::DoNotOptimize(boost::json::serialize(prebuilt)); });
    state.counters["json_us"] = walk.workNanos / 1000;
    report(state, "walk", walk);
    report(state, "boost_serialize", serialise);
}

}  // namespace

BENCHMARK(BM_TlvParseReceipt200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TlvToTextReceipt200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TlvToJsonReceipt200)->Unit(benchmark::kMicrosecond);
