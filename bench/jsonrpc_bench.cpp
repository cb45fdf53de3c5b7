// The JSON-RPC value conversions of byte vectors: base64 writing and reading of 64 KiB,
// each against a plain copy of the same bytes into a JSON string or a vector, what moving the
// bytes costs without the conversion (vs_copy: how many copies one conversion is worth).
// Work and baseline run in interleaved rounds; a figure is the median of the per-round ratios,
// with its spread.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "bench/bench_support.hpp"
#include "bindings/jsonrpc/values.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sampleBytes() {
    Bytes bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

void BM_JsonRpcToBase64(benchmark::State& state) {
    const Bytes bytes = sampleBytes();
    const auto encode = [&] { benchmark::DoNotOptimize(json_rpc::to_base64(bytes)); };
    const auto copy = [&] {
        benchmark::DoNotOptimize(
            boost::json::value(boost::json::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    };
    for (auto _ : state) encode();
    const orvanta::bench::Rounds rounds({encode, copy}, 15, 20);
    state.counters["encode_us"] = rounds.medianNanos(0) / 1000.0;
    orvanta::bench::reportRatio(state, "copy", rounds.ratio(0, 1));
}

void BM_JsonRpcFromBase64(benchmark::State& state) {
    const boost::json::value text = json_rpc::to_base64(sampleBytes());
    const boost::json::string& chars = text.get_string();
    const auto decode = [&] { benchmark::DoNotOptimize(json_rpc::from_base64(text)); };
    const auto copy = [&] { benchmark::DoNotOptimize(Bytes(chars.begin(), chars.end())); };
    for (auto _ : state) decode();
    const orvanta::bench::Rounds rounds({decode, copy}, 15, 20);
    state.counters["decode_us"] = rounds.medianNanos(0) / 1000.0;
    orvanta::bench::reportRatio(state, "copy", rounds.ratio(0, 1));
}

}  // namespace

BENCHMARK(BM_JsonRpcToBase64)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_JsonRpcFromBase64)->Unit(benchmark::kMicrosecond)->Iterations(20);
