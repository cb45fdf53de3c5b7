// What each face of the library adds to a Beep round trip with the register emulator over
// loopback TCP in the packet framing: the C++ member `classic_interface::Beep`, the C export
// `Beep(handle)`, a JSON-RPC request text parsed, run by `call_json_rpc` and its answer
// serialised, and the Java native called through an embedded JVM, each against `NativeFiscalPrinter::beep` of the C++ object's own device
// (vs_facade, expected near 1: the round trip dominates). Each contender has its own connection
// to the one emulator; the control row is a second object's facade against the first. The
// rows run in fresh processes, with the default log and with logging off, as the log sink is
// chosen once per process.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "bench/bench_support.hpp"
#include "bench/jvm.hpp"
#include "bindings/c/classic_interface_c.h"
#include "bindings/java/natives.hpp"
#include "bindings/jsonrpc/json_rpc.h"
#include "classic/classic_interface.h"
#include "emulator/emulator.hpp"
#include "tests/support/interface_access.hpp"

namespace {

namespace bench = orvanta::bench;
namespace emu = orvanta::emulator;

constexpr int kRounds = 40;
constexpr int kBeepsPerRound = 50;

// A driver object of the C++ face connected to `uri` as the system administrator.
std::unique_ptr<classic_interface> connectedObject(const std::string& uri) {
    auto object = std::make_unique<classic_interface>("bench");
    object->Set_ConnectionURI(uri);
    object->Set_Password(object->Get_SysAdminPassword());
    if (object->Connect() != 0) throw std::runtime_error("no connection to the emulator: " + uri);
    return object;
}

void freshFaceBeep(benchmark::State& state) {
    try {
        emu::EmulatorSettings settings;
        settings.framing = emu::Framing::V2;
        emu::Emulator emulator(settings);
        const std::string uri = emulator.listenTcp().uri + "&timeout=2000";

        auto object = connectedObject(uri);
        auto second = connectedObject(uri);
        auto jsonDriver = connectedObject(uri);
        auto javaDriver = connectedObject(uri);
        const jlong javaHandle = orvanta_jni::handleOf(javaDriver.get());
        JNIEnv* env = bench::jvm();
        const std::string beepRequest = R"({"jsonrpc":"2.0","id":1,"method":"Beep"})";
        const auto& facade = testsupport::implOf(*object).device->nativePrinter();
        const auto& control = testsupport::implOf(*second).device->nativePrinter();
        void** handle = c_classic_init("bench_c");
        Set_ConnectionURI(handle, uri.c_str(), -1);
        Set_Password(handle, Get_SysAdminPassword(handle));
        if (Connect(handle) != 0) throw std::runtime_error("the C handle did not connect");

        bool failed = false;
        const auto member = [&] { failed |= object->Beep() != 0; };
        const auto cExport = [&] { failed |= ::Beep(handle) != 0; };
        const auto jsonRpc = [&] {
            const boost::json::value request = boost::json::parse(beepRequest);
            boost::json::value response;
            json_rpc::call_json_rpc(jsonDriver.get(), &request, &response);
            failed |= response.as_object().at("result") != 0;
            benchmark::DoNotOptimize(boost::json::serialize(response));
        };
        const auto javaNative = [&] {
            bench::inJavaFrame(env, [&] { failed |= ORVANTA_JNI(Beep)(env, nullptr, javaHandle, nullptr) != 0; });
        };
        const auto direct = [&] { failed |= facade->beep().result != 0; };
        const auto controlBeep = [&] { failed |= control->beep().result != 0; };
        for (auto _ : state) {
            const bench::Rounds rounds({member, cExport, jsonRpc, javaNative, direct, controlBeep}, kRounds,
                                       kBeepsPerRound);
            bench::reportRatio(state, "facade", rounds.ratio(0, 4));
            bench::reportRatio(state, "facade_c", rounds.ratio(1, 4));
            bench::reportRatio(state, "facade_jsonrpc", rounds.ratio(2, 4));
            bench::reportRatio(state, "facade_java", rounds.ratio(3, 4));
            bench::reportRatio(state, "control", rounds.ratio(5, 4));
            state.counters["member_us"] = rounds.medianNanos(0) / 1000;
            state.counters["c_us"] = rounds.medianNanos(1) / 1000;
            state.counters["jsonrpc_us"] = rounds.medianNanos(2) / 1000;
            state.counters["java_us"] = rounds.medianNanos(3) / 1000;
            state.counters["facade_us"] = rounds.medianNanos(4) / 1000;
        }
        c_classic_deinit(handle);
        if (failed) state.SkipWithError("a Beep failed");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void faceBeepRow(benchmark::State& state, bool loggingOff) {
    const bench::TemporaryFolder folder;
    std::map<std::string, std::string> env{{"ORVANTA_LOG_PATH", folder.path() + "/orvanta.log"}};
    if (loggingOff) env.emplace("ORVANTA_LOG_FLAGS", "0");
    bench::countersFromFreshProcess(state, "FreshFaceBeepV2", env);
}

void BM_FaceBeepOnEmulatorV2_DefaultLog(benchmark::State& state) { faceBeepRow(state, false); }
void BM_FaceBeepOnEmulatorV2_LoggingOff(benchmark::State& state) { faceBeepRow(state, true); }

const bool registered = [] {
    if (bench::inFreshProcess()) benchmark::RegisterBenchmark("FreshFaceBeepV2", freshFaceBeep)->Iterations(1);
    return true;
}();

}  // namespace

BENCHMARK(BM_FaceBeepOnEmulatorV2_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceBeepOnEmulatorV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
