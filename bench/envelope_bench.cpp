// What the operation envelope adds to a call. ClearResult through the envelope (start, trace
// hook, empty body, the two result writes, end) against the same two result writes made
// directly; a not-supported operation (the throw, the handler's two log lines into whatever
// log the run is given, the result writes and the connection check) against a bare throw and
// catch of the same exception. Each pair runs in interleaved rounds; the control row sets the
// baseline against a second copy of itself.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace {

namespace bench = orvanta::bench;
using Impl = classic_interface::Impl;

constexpr int kRounds = 15;

void report(benchmark::State& state, const bench::Rounds& rounds) {
    state.counters["call_ns"] = rounds.medianNanos(0);
    bench::reportRatio(state, "direct", rounds.ratio(0, 1));
    bench::reportRatio(state, "control", rounds.ratio(2, 1));
}

void BM_EnvelopeClearResult(benchmark::State& state) {
    auto impl = std::make_unique<Impl>("bench");
    const std::string success = orvanta::errorText(0, orvanta::currentLanguage());
    auto work = [&] { benchmark::DoNotOptimize(impl->runOperation("ClearResult", [&] { impl->ClearResult(); })); };
    auto direct = [&] {
        impl->ResultCode.set(0);
        impl->ResultCodeDescription.set(success);
        benchmark::DoNotOptimize(impl->ResultCode.get());
    };
    for (auto _ : state) work();
    report(state, bench::Rounds({work, direct, direct}, kRounds, 20000));
}

void BM_EnvelopeNotSupported(benchmark::State& state) {
    auto impl = std::make_unique<Impl>("bench");
    auto work = [&] { benchmark::DoNotOptimize(impl->runOperation("AddLD", [] { orvanta::throwNotSupported(); })); };
    auto bare = [] {
        try {
            orvanta::throwNotSupported();
        } catch (const orvanta::BadCommandResultException& e) {
            benchmark::DoNotOptimize(e.code());
        }
    };
    for (auto _ : state) work();
    report(state, bench::Rounds({work, bare, bare}, kRounds, 2000));
}

}  // namespace

BENCHMARK(BM_EnvelopeClearResult);
BENCHMARK(BM_EnvelopeNotSupported)->Unit(benchmark::kMicrosecond);
