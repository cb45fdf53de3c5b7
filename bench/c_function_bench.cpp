// What a C function adds to the member of the exported class that it calls, with the
// instance's logger at info (no trace line is written): Get_ of an int, Get_ of a 1 KiB text
// into the caller's buffer and Set_ of a 1 KiB text given with the length -1, each against the
// classic_interface member called directly with the value as C++ holds it (vs_cpp_member).
// Interleaved rounds; the control row compares the baseline with a second copy of itself.
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>

#include "bench/bench_support.hpp"
#include "bindings/c/classic_interface_c.h"
#include "classic/classic_interface.h"
#include "tests/support/interface_access.hpp"

namespace {

namespace bench = orvanta::bench;

constexpr int kRounds = 15;

class CObject {
public:
    CObject() { testsupport::implOf(object()).logger->set_level(spdlog::level::info); }
    ~CObject() { c_classic_deinit(handle); }
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    classic_interface& object() { return *static_cast<classic_interface*>(*handle); }

    void** handle = c_classic_init("bench");
};

void runPair(benchmark::State& state, const std::function<void()>& c, const std::function<void()>& member,
             int callsPerRound) {
    for (auto _ : state) c();
    const bench::Rounds rounds({c, member, member}, kRounds, callsPerRound);
    state.counters["c_ns"] = rounds.medianNanos(0);
    state.counters["member_ns"] = rounds.medianNanos(1);
    bench::reportRatio(state, "cpp_member", rounds.ratio(0, 1));
    bench::reportRatio(state, "control", rounds.ratio(2, 1));
}

void BM_CFunctionGetInt(benchmark::State& state) {
    CObject c;
    Set_CheckType(c.handle, 123456);
    runPair(state, [&] { benchmark::DoNotOptimize(Get_CheckType(c.handle)); },
            [&] { benchmark::DoNotOptimize(c.object().Get_CheckType()); }, 20000);
}

void BM_CFunctionGetText1K(benchmark::State& state) {
    CObject c;
    c.object().Set_StringForPrinting(std::string(1024, 'x'));
    std::vector<char> buffer(2048);
    runPair(state, [&] { benchmark::DoNotOptimize(Get_StringForPrinting(c.handle, buffer.data(), buffer.size())); },
            [&] { benchmark::DoNotOptimize(c.object().Get_StringForPrinting()); }, 1000);
}

void BM_CFunctionSetText1KUpToItsNul(benchmark::State& state) {
    CObject c;
    const std::string one(1024, 'a'), other(1024, 'b');
    bool flip = false;
    runPair(state, [&] { Set_StringForPrinting(c.handle, ((flip = !flip) ? one : other).c_str(), -1); },
            [&] { c.object().Set_StringForPrinting((flip = !flip) ? one : other); }, 1000);
}

}  // namespace

BENCHMARK(BM_CFunctionGetInt);
BENCHMARK(BM_CFunctionGetText1K);
BENCHMARK(BM_CFunctionSetText1KUpToItsNul);
