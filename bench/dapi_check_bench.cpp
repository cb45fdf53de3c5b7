// A receipt document of 100 items, each with one marking code: opened, read and built into its
// 103 commands, and every command's bytes handed out. Timed against Boost.JSON parsing the same
// text alone, which any reader of the document pays; work and baseline alternate in rounds and
// the figure is the median of the per-round ratios, with their spread beside it.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include "bench/bench_support.hpp"
#include "dapi/api.hpp"

namespace {

using namespace orvanta::dapi;

constexpr int kItems = 100;

const std::string& receiptText() {
    static const std::string text = [] {
        std::string items;
        for (int i = 1; i <= kItems; ++i) {
            if (i > 1) items += ",";
            // A 31-byte code as base64 (44 characters, one "=").
            items += fmt::format(R"({{"name": "Молоко 3,2% пастеризованное, 930 мл {:03d}", "price": 89.9, "quantity": 1.5,
                "vat_type": 2, "payment_method_type": 4, "payment_attribute_type": 1,
                "item_code": {{"codes": ["MDEwNDYwNzQyODc1ODcyNjIxVFExV2pCRWxHTXBSOGc="]}}}})",
                                 i);
        }
        return fmt::format(R"({{"operation_type": "in", "tax_system_type": 1, "cashier": "Иванов И. И.",
            "cashier_inn": "7700000000", "items": [{}], "total_cash": 15000, "vat2_sum": 2500}})",
                           items);
    }();
    return text;
}

std::size_t openParseOutput(api_context* context) {
    document* doc = dapi_fr_doc_open(context, "/api/v2.0/operation/check", receiptText().c_str());
    std::vector<char> buffer(4096);
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    std::size_t bytes = 0;
    if (dapi_fr_doc_parse(doc, &count, buffer.data(), 4096, &length) == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (dapi_fr_doc_command_output(doc, i, buffer.data(), 4096, &length) == 0) bytes += length;
        }
    }
    dapi_fr_doc_close(doc);
    return bytes;
}

void BM_DapiCheck100MarkedItems(benchmark::State& state) {
    api_context* context = dapi_fr_init(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(openParseOutput(context));
    const auto parse = orvanta::bench::medianRatio([&] { benchmark::DoNotOptimize(openParseOutput(context)); },
                                                   [] { benchmark::DoNotOptimize(boost::json::parse(receiptText())); });
    state.counters["document_us"] = parse.workNanos / 1000;
    state.counters["command_bytes"] = static_cast<double>(openParseOutput(context));
    state.counters["vs_boost_parse"] = parse.median;
    state.counters["spread_boost_parse"] = parse.spread;
    dapi_fr_deinit(context);
}

}  // namespace

BENCHMARK(BM_DapiCheck100MarkedItems)->Unit(benchmark::kMicrosecond);
