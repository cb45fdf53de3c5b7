// The property store of the classic model against the plainest store with the same call
// shape: one int member read or written through a virtual call. A standard getter costs one
// virtual question to the notificator (tracking off) or one lookup by view in the touched set
// (tracking on), never an allocation; a standard setter a comparison, the store and the touch
// report. The last figure builds a whole implementation object (the 752 records, its named
// logger, an unconnected device object and the "classic_interface()" log line) against
// building the same members as plain values.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"

namespace {

namespace bench = orvanta::bench;
using Impl = classic_interface::Impl;

// The limit: a value behind a virtual call, as a record's read is behind the notificator's.
// Not inlined, as the notificator's answer is not.
struct PlainStore {
    virtual ~PlainStore() = default;
    [[gnu::noinline]] virtual int get() const { return value; }
    [[gnu::noinline]] virtual void set(int v) { value = v; }
    int value = 0;
};
struct PlainStoreImpl final : PlainStore {};

// Hidden from the optimiser, so that every call stays a virtual one.
PlainStore& plainStore() {
    static PlainStoreImpl store;
    PlainStore* hidden = &store;
    benchmark::DoNotOptimize(hidden);
    return *hidden;
}

void report(benchmark::State& state, const bench::Figures& figures, const char* limit, int batch = 1) {
    state.counters["call_ns"] = figures.work / batch;
    state.counters[std::string("vs_") + limit] = figures.work / figures.baseline;
}

// Accessor calls are timed a thousand at a time, so that reading the clock does not hide them.
constexpr int kBatch = 1000;
template <typename F>
auto batched(F f) {
    return [f] {
        for (int k = 0; k < kBatch; ++k) f();
    };
}

void runGetter(benchmark::State& state, bool tracking) {
    auto impl = std::make_unique<Impl>();
    impl->useDefaultPropertyIfNotSetByUser = tracking;
    impl->Set_Department(7);  // touched, so tracking on reads the stored value
    PlainStore& plain = plainStore();
    auto work = batched([&] { benchmark::DoNotOptimize(impl->Get_Department()); });
    auto baseline = batched([&] {
        PlainStore* store = &plain;
        benchmark::DoNotOptimize(store);
        benchmark::DoNotOptimize(store->get());
    });
    for (auto _ : state) work();
    report(state, bench::nanosPerCall(work, baseline), "virtual", kBatch);
}

void runSetter(benchmark::State& state, bool tracking, bool callback) {
    auto impl = std::make_unique<Impl>();
    impl->useDefaultPropertyIfNotSetByUser = tracking;
    std::size_t touches = 0;
    if (callback) impl->setPropertyTouchedCallback([&](const std::string& name) { touches += name.size(); });
    PlainStore& plain = plainStore();
    int i = 0;
    auto work = batched([&] { impl->Set_Department(++i & 1); });
    auto baseline = batched([&] {
        PlainStore* store = &plain;
        benchmark::DoNotOptimize(store);
        store->set(++i & 1);
    });
    for (auto _ : state) work();
    benchmark::DoNotOptimize(touches);
    report(state, bench::nanosPerCall(work, baseline), "virtual", kBatch);
}

void BM_PropertyGet(benchmark::State& state) { runGetter(state, false); }
void BM_PropertyGetTracking(benchmark::State& state) { runGetter(state, true); }
void BM_PropertySet(benchmark::State& state) { runSetter(state, false, false); }
void BM_PropertySetTracking(benchmark::State& state) { runSetter(state, true, false); }
void BM_PropertySetTouchedCallback(benchmark::State& state) { runSetter(state, false, true); }
void BM_PropertySetTrackingTouchedCallback(benchmark::State& state) { runSetter(state, true, true); }

// The same members as plain values, from the catalogue's own rows.
namespace plain {
using i32 = std::int32_t;
using i64 = std::int64_t;
using f64 = double;
using str = std::string;
using bytes = std::vector<std::uint8_t>;
#define PLAIN_FIELD_self(name, storage) storage name{};
#define PLAIN_FIELD_AutoEoD(name, storage)
#define PLAIN_FIELD_none(name, storage)
#define ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret, jsonrpc, c) \
    PLAIN_FIELD_##record(name, storage)
struct Values {
#include "catalogue/property_rows.inc"
};
#undef ORVANTA_PROPERTY
}  // namespace plain

void BM_PropertyRecordsBuild(benchmark::State& state) {
    auto work = [] { benchmark::DoNotOptimize(std::make_unique<Impl>()); };
    auto baseline = [] { benchmark::DoNotOptimize(std::make_unique<plain::Values>()); };
    for (auto _ : state) work();
    report(state, bench::nanosPerCall(work, baseline), "plain");
}

}  // namespace

BENCHMARK(BM_PropertyGet);
BENCHMARK(BM_PropertyGetTracking);
BENCHMARK(BM_PropertySet);
BENCHMARK(BM_PropertySetTracking);
BENCHMARK(BM_PropertySetTouchedCallback);
BENCHMARK(BM_PropertySetTrackingTouchedCallback);
BENCHMARK(BM_PropertyRecordsBuild);
