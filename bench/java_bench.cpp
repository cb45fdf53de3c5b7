// The Java natives of the property groups that convert: a date, a big integer, a 1 KiB string
// and a 1 KiB byte array, each getter and setter against the classic_interface member it calls
// (vs_cpp_member: what the conversion to and from the Java object adds). The natives run in a
// JVM embedded in this process and are called through its JNIEnv as the JVM calls them, each
// call in a local frame of its own as a call from Java has.
#include <jni.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bindings/java/natives.hpp"

namespace {

#define ORVANTA_JNI(method) Java_zelmor_orvanta_classic_1interface_classic_1orvantaJNI_classic_1interface_1##method

// One JVM for the process (a process can make only one).
JNIEnv* jvm() {
    static JNIEnv* env = [] {
        JavaVMOption options[] = {{const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = 1;
        args.options = options;
        JavaVM* vm = nullptr;
        JNIEnv* made = nullptr;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&made), &args) != JNI_OK) throw std::runtime_error("no JVM");
        return made;
    }();
    return env;
}

// Runs `call` as one native call from Java would: its local references go when it ends.
template <class Call>
void inFrame(JNIEnv* env, Call&& call) {
    env->PushLocalFrame(16);
    call();
    env->PopLocalFrame(nullptr);
}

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
    compare(state, [&] { inFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1Date)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_Date()); });
}

void BM_JavaGetCheckSum(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_CheckSum(0xFEDCBA9876543210ULL);
    compare(state,
            [&] { inFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1CheckSum)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_CheckSum()); });
}

void BM_JavaGetString1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_AttributeValue(std::string(1024, 'x'));
    compare(state,
            [&] { inFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1AttributeValue)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_AttributeValue()); });
}

void BM_JavaSetString1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    const std::string text(1024, 'x');
    const jstring value = env->NewStringUTF(text.c_str());
    compare(state, [&] { inFrame(env, [&] { ORVANTA_JNI(Set_1AttributeValue)(env, nullptr, d.handle, nullptr, value); }); },
            [&] { d.object.Set_AttributeValue(text); });
    env->DeleteLocalRef(value);
}

void BM_JavaGetBytes1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    d.object.Set_AuthData(std::vector<std::uint8_t>(1024, 0xA5));
    compare(state,
            [&] { inFrame(env, [&] { benchmark::DoNotOptimize(ORVANTA_JNI(Get_1AuthData)(env, nullptr, d.handle, nullptr)); }); },
            [&] { benchmark::DoNotOptimize(d.object.Get_AuthData()); });
}

void BM_JavaSetBytes1KiB(benchmark::State& state) {
    JNIEnv* env = jvm();
    Driver d;
    const std::vector<std::uint8_t> bytes(1024, 0xA5);
    const jbyteArray value = env->NewByteArray(1024);
    env->SetByteArrayRegion(value, 0, 1024, reinterpret_cast<const jbyte*>(bytes.data()));
    compare(state, [&] { inFrame(env, [&] { ORVANTA_JNI(Set_1AuthData)(env, nullptr, d.handle, nullptr, value); }); },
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
