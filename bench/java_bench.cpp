// The Java natives of the property groups that convert: a date, a big integer, a 1 KiB string
// and a 1 KiB byte array, each getter and setter against the classic_interface member it calls
// (vs_cpp_member: what the conversion to and from the Java object adds). The natives run in a
// JVM embedded in this process and are called through its JNIEnv as the JVM calls them, each
// call in a local frame of its own as a call from Java has.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bench/jvm.hpp"
#include "bindings/java/natives.hpp"

namespace {

using orvanta::bench::inJavaFrame;
using orvanta::bench::jvm;

struct Driver {
    classic_interface object{"bench_java"};
    jlong handle = orvanta_jni::handleOf(&object);
};

void compare(benchmark::State& state, const std::function<void()>& native, const std::function<void()>& member) {
    for (auto _ : state) native();
    const orvanta::bench::Rounds rounds({native, member}, 15, 200);
    state.counters["native_ns"] = rounds.medianNanos(0);
    orvanta::bench::reportRatio(state, "cpp_member", rounds.ratio(0, 1));
}

void BM_JavaGetDate(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_Date(1700000000);
    compare(state, [&] { inJavaFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1Date)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_Date()); });
}

void BM_JavaGetCheckSum(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_CheckSum(0xFEDCBA9876543210ULL);
    compare(state,
            [&] { inJavaFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1CheckSum)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_CheckSum()); });
}

void BM_JavaGetString1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_AttributeValue(std::string(1024, 'x'));
    compare(state,
            [&] { inJavaFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1AttributeValue)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_AttributeValue()); });
}

void BM_JavaSetString1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    const std::string text(1024, 'x');
    const jstring value = env->NewStringUTF(text.c_str());
    compare(state, [&] { inJavaFrame(env, [&] { ORVANTA_JNI(Set_1AttributeValue)(env, nullptr, d.handle, nullptr, value); }); },
            [&] { d.object.Set_AttributeValue(text); });
    env->DeleteLocalRef(value);
}

void BM_JavaGetBytes1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_AuthData(std::vector<std::uint8_t>(1024, 0xA5));
    compare(state,
            [&] { inJavaFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1AuthData)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_AuthData()); });
}

void BM_JavaSetBytes1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    const std::vector<std::uint8_t> bytes(1024, 0xA5);
    const jbyteArray value = env->NewByteArray(1024);
    env->SetByteArrayRegion(value, 0, 1024, reinterpret_cast<const jbyte*>(bytes.data()));
    compare(state, [&] { inJavaFrame(env, [&] { ORVANTA_JNI(Set_1AuthData)(env, nullptr, d.handle, nullptr, value); }); },
            [&] { d.object.Set_AuthData(bytes); });
    env->DeleteLocalRef(value);
}

}  // namespace

BENCHMARK(BM_JavaGetDate)->Iterations(200);
BENCHMARK(BM_JavaGetCheckSum)->Iterations(200);
BENCHMARK(BM_JavaGetString1KiB)->Iterations(200);
BENCHMARK(BM_JavaSetString1KiB)->Iterations(200);
BENCHMARK(BM_JavaGetBytes1KiB)->Iterations(200);
BENCHMARK(BM_JavaSetBytes1KiB)->Iterations(200);
