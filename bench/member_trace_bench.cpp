// What the trace of a getter and a setter adds to the implementation's accessor.
//
// An int setter and getter through the member bodies. Logger at info (no trace line written)
// and logger at trace on a null sink (a line nobody keeps): against the bare accessors
// (vs_bare near 1: nothing is formatted). Logger at trace on a sink that takes every line and
// drops it: the same calls, making their four lines,
// against fmt::format of the same four lines plus the bare accessors (vs_format).
// Interleaved rounds; the control row compares the baseline with a second copy of itself.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"
#include "classic/member_bodies.hpp"

namespace {

namespace bench = orvanta::bench;
using Impl = classic_interface::Impl;

constexpr int kRounds = 15;

void throughTheMembers(Impl& impl, int value) {
    runSetter(impl, "Set_CheckType", &Impl::Set_CheckType, value);
    benchmark::DoNotOptimize(runGetter(impl, "Get_CheckType", &Impl::Get_CheckType));
}

void bare(Impl& impl, int value) {
    impl.Set_CheckType(value);
    benchmark::DoNotOptimize(impl.Get_CheckType());
}

void report(benchmark::State& state, const char* name, const bench::Rounds& rounds) {
    state.counters["pair_ns"] = rounds.medianNanos(0);
    bench::reportRatio(state, name, rounds.ratio(0, 1));
    bench::reportRatio(state, "control", rounds.ratio(2, 1));
}

void BM_MemberTraceAtInfo(benchmark::State& state) {
    auto impl = std::make_unique<Impl>("bench");
    impl->logger->set_level(spdlog::level::info);
    int value = 0;
    auto work = [&] { throughTheMembers(*impl, ++value & 0xFF); };
    auto baseline = [&] { bare(*impl, ++value & 0xFF); };
    for (auto _ : state) work();
    report(state, "bare", bench::Rounds({work, baseline, baseline}, kRounds, 20000));
}

void BM_MemberTraceAtTraceNullSink(benchmark::State& state) {
    auto impl = std::make_unique<Impl>("bench");
    impl->logger = std::make_shared<spdlog::logger>("ci_bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    impl->logger->set_level(spdlog::level::trace);
    int value = 0;
    auto work = [&] { throughTheMembers(*impl, ++value & 0xFF); };
    auto baseline = [&] { bare(*impl, ++value & 0xFF); };
    for (auto _ : state) work();
    report(state, "bare", bench::Rounds({work, baseline, baseline}, kRounds, 20000));
}

// Takes every line and drops it: a sink that writes, as far as the trace can tell.
class DroppingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override { benchmark::DoNotOptimize(msg.payload.data()); }
    void flush_() override {}
};

void BM_MemberTraceAtTraceDroppingSink(benchmark::State& state) {
    auto impl = std::make_unique<Impl>("bench");
    impl->logger = std::make_shared<spdlog::logger>("ci_bench", std::make_shared<DroppingSink>());
    impl->logger->set_level(spdlog::level::trace);
    int value = 0;
    auto work = [&] { throughTheMembers(*impl, ++value & 0xFF); };
    auto baseline = [&] {
        const int v = ++value & 0xFF;
        benchmark::DoNotOptimize(fmt::format("Set_CheckType(`{}`)", v));
        benchmark::DoNotOptimize(fmt::format("{}() ok", "Set_CheckType"));
        benchmark::DoNotOptimize(fmt::format("{}()", "Get_CheckType"));
        bare(*impl, v);
        benchmark::DoNotOptimize(fmt::format("{}() -> {}", "Get_CheckType", fmt::format("`{}`", v)));
    };
    for (auto _ : state) work();
    report(state, "format", bench::Rounds({work, baseline, baseline}, kRounds, 5000));
}

}  // namespace

BENCHMARK(BM_MemberTraceAtInfo);
BENCHMARK(BM_MemberTraceAtTraceNullSink);
BENCHMARK(BM_MemberTraceAtTraceDroppingSink);
