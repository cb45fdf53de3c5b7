// What a property member of the exported class adds to the implementation's accessor, with the
// instance's logger at info (no trace line is written, and nothing is formatted): Get_ of an
// int, a 100-byte text and a 64 KiB byte array, Set_ of an int and a 100-byte text, each
// against the same accessor of the implementation object called bare (vs_impl). Get_ and Set_
// of 4 KiB of bytes with the logger at trace, as an instance stands by default, on the
// process's sink (scripts/bench runs on the null sink, the log at /dev/null: nothing is
// formatted either), with the time they add to the bare accessor (over_impl_us). The texts
// and bytes are copied out by both contenders. Interleaved rounds; the control row compares
// the baseline with a second copy of itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>

#include "bench/bench_support.hpp"
#include "classic/classic_interface.h"
#include "tests/support/interface_access.hpp"

namespace {

namespace bench = orvanta::bench;
using Impl = classic_interface::Impl;

constexpr int kRounds = 15;

struct Pair {
    std::function<void()> member, bare;
};

enum class Trace { AtInfo, AsMade };

void runPair(benchmark::State& state, classic_interface& object, const Pair& pair, int callsPerRound,
             Trace trace = Trace::AtInfo) {
    if (trace == Trace::AtInfo) testsupport::implOf(object).logger->set_level(spdlog::level::info);
    for (auto _ : state) pair.member();
    const bench::Rounds rounds({pair.member, pair.bare, pair.bare}, kRounds, callsPerRound);
    state.counters["member_ns"] = rounds.medianNanos(0);
    state.counters["impl_ns"] = rounds.medianNanos(1);
    state.counters["over_impl_us"] = (rounds.medianNanos(0) - rounds.medianNanos(1)) / 1000;
    bench::reportRatio(state, "impl", rounds.ratio(0, 1));
    bench::reportRatio(state, "control", rounds.ratio(2, 1));
}

void BM_PropertyMemberGetInt(benchmark::State& state) {
    classic_interface object("bench");
    const Impl& impl = testsupport::implOf(object);
    testsupport::implOf(object).CheckType.set(123456);
    runPair(state, object,
            {[&] { benchmark::DoNotOptimize(object.Get_CheckType()); }, [&] { benchmark::DoNotOptimize(impl.Get_CheckType()); }},
            20000);
}

void BM_PropertyMemberGetText100(benchmark::State& state) {
    classic_interface object("bench");
    const Impl& impl = testsupport::implOf(object);
    object.Set_StringForPrinting(std::string(100, 'x'));
    runPair(state, object,
            {[&] { benchmark::DoNotOptimize(object.Get_StringForPrinting()); },
             [&] { benchmark::DoNotOptimize(impl.Get_StringForPrinting()); }},
            20000);
}

void BM_PropertyMemberGetBytes64K(benchmark::State& state) {
    classic_interface object("bench");
    const Impl& impl = testsupport::implOf(object);
    std::vector<std::uint8_t> bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    testsupport::implOf(object).BlockData.set(bytes);
    runPair(state, object,
            {[&] { benchmark::DoNotOptimize(object.Get_BlockData()); }, [&] { benchmark::DoNotOptimize(impl.Get_BlockData()); }},
            50);
}

void BM_PropertyMemberSetInt(benchmark::State& state) {
    classic_interface object("bench");
    Impl& impl = testsupport::implOf(object);
    int value = 0;
    runPair(state, object, {[&] { object.Set_CheckType(++value & 0xFF); }, [&] { impl.Set_CheckType(++value & 0xFF); }}, 20000);
}

void BM_PropertyMemberSetText100(benchmark::State& state) {
    classic_interface object("bench");
    Impl& impl = testsupport::implOf(object);
    const std::string one(100, 'a'), other(100, 'b');
    bool flip = false;
    runPair(state, object,
            {[&] { object.Set_StringForPrinting((flip = !flip) ? one : other); },
             [&] { impl.Set_StringForPrinting((flip = !flip) ? one : other); }},
            20000);
}

std::vector<std::uint8_t> bytes4KiB(std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

void BM_PropertyMemberGetBytes4KiB_LogAtDevNull(benchmark::State& state) {
    classic_interface object("bench");
    const Impl& impl = testsupport::implOf(object);
    object.Set_TLVData(bytes4KiB(0));
    runPair(state, object,
            {[&] { benchmark::DoNotOptimize(object.Get_TLVData()); }, [&] { benchmark::DoNotOptimize(impl.Get_TLVData()); }},
            2000, Trace::AsMade);
}

// The setter's hexadecimal twin is the implementation's work, in both contenders.
void BM_PropertyMemberSetBytes4KiB_LogAtDevNull(benchmark::State& state) {
    classic_interface object("bench");
    Impl& impl = testsupport::implOf(object);
    const auto one = bytes4KiB(1), other = bytes4KiB(2);
    bool flip = false;
    runPair(state, object,
            {[&] { object.Set_TLVData((flip = !flip) ? one : other); },
             [&] { impl.Set_TLVData((flip = !flip) ? one : other); }},
            2000, Trace::AsMade);
}

}  // namespace

BENCHMARK(BM_PropertyMemberGetInt);
BENCHMARK(BM_PropertyMemberGetText100);
BENCHMARK(BM_PropertyMemberGetBytes64K);
BENCHMARK(BM_PropertyMemberSetInt);
BENCHMARK(BM_PropertyMemberSetText100);
BENCHMARK(BM_PropertyMemberGetBytes4KiB_LogAtDevNull);
BENCHMARK(BM_PropertyMemberSetBytes4KiB_LogAtDevNull);
