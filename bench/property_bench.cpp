// The property store of the classic model against the plainest store with the same call
// shape: one int member read or written through a virtual call. A standard getter costs one
// virtual question to the notificator (tracking off) or one lookup by view in the touched set
// (tracking on), never an allocation; a standard setter a comparison, the store and the touch
// report. The last figure builds all 752 records against building the same members as plain
// values.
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
struct PlainStore {
    virtual ~PlainStore() = default;
    virtual int get() const { return value; }
    virtual void set(int v) { value = v; }
    int value = 0;
};
struct PlainStoreImpl final : PlainStore {};

PlainStore& plainStore() {
    static PlainStoreImpl store;
    return store;
}

void report(benchmark::State& state, const bench::Figures& figures, const char* limit) {
    state.counters["call_ns"] = figures.work;
    state.counters[std::string("vs_") + limit] = figures.work / figures.baseline;
}

void runGetter(benchmark::State& state, bool tracking) {
    auto impl = std::make_unique<Impl>();
    impl->useDefaultPropertyIfNotSetByUser = tracking;
    impl->Set_Department(7);  // touched, so tracking on reads the stored value
    PlainStore& plain = plainStore();
    auto work = [&] { benchmark::DoNotOptimize(impl->Get_Department()); };
    auto baseline = [&] { benchmark::DoNotOptimize(plain.get()); };
    for (auto _ : state) work();
    report(state, bench::nanosPerCall(work, baseline), "virtual");
}

void runSetter(benchmark::State& state, bool tracking, bool callback) {
    auto impl = std::make_unique<Impl>();
    impl->useDefaultPropertyIfNotSetByUser = tracking;
    std::size_t touches = 0;
    if (callback) impl->setPropertyTouchedCallback([&](const std::string& name) { touches += name.size(); });
    PlainStore& plain = plainStore();
    int i = 0;
    auto work = [&] { impl->Set_Department(++i & 1); };
    auto baseline = [&] { plain.set(++i & 1); };
    for (auto _ : state) work();
    benchmark::DoNotOptimize(touches);
    report(state, bench::nanosPerCall(work, baseline), "virtual");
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
