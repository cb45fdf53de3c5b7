// The JSON-RPC value conversions of byte vectors: base64 writing and reading of 64 KiB,
// each against a plain copy of the same bytes into a JSON string or a vector, what moving the
// bytes costs without the conversion (vs_copy: how many copies one conversion is worth).
// The property table's getters, an int and a 1 KiB string, each against its Get_ member with
// the JSON value built by hand (vs_member: what the table's lookup-free thunk adds).
// Whole requests, parsed, run through call_json_rpc and serialised, each against a parse and
// serialisation of the same request text and of its answer's text (vs_boost_json: what the
// binding adds to the JSON work a host does anyway): Get_ and Set_ of an int, a string, the
// table's last property (the last with a setter for Set_) and 4 KiB of bytes, and a call with
// ten named parameters. scripts/bench runs them on the null sink: no trace line is made.
// Work and baseline run in interleaved rounds; a figure is the median of the per-round ratios,
// with its spread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "bench/bench_support.hpp"
#include "bindings/jsonrpc/json_rpc.h"
#include "bindings/jsonrpc/tables.hpp"
#include "bindings/jsonrpc/values.hpp"
#include "catalogue/operation_members.hpp"
#include "classic/classic_interface.h"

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

// The entry is found once, outside the rounds, as the dispatcher finds it once per request.
void BM_JsonRpcGetInt(benchmark::State& state) {
    classic_interface driver("bench_jsonrpc_get_int");
    driver.Set_Department(7);
    const json_rpc::property_getter getter = json_rpc::find_property("Department")->getter;
    const auto table = [&] { benchmark::DoNotOptimize(getter(&driver)); };
    const auto member = [&] {
        benchmark::DoNotOptimize(boost::json::value(static_cast<std::int64_t>(driver.Get_Department())));
    };
    for (auto _ : state) table();
    const orvanta::bench::Rounds rounds({table, member}, 15, 200);
    state.counters["get_ns"] = rounds.medianNanos(0);
    orvanta::bench::reportRatio(state, "member", rounds.ratio(0, 1));
}

void BM_JsonRpcGetString1KiB(benchmark::State& state) {
    classic_interface driver("bench_jsonrpc_get_string");
    driver.Set_StringForPrinting(std::string(1024, 'x'));
    const json_rpc::property_getter getter = json_rpc::find_property("StringForPrinting")->getter;
    const auto table = [&] { benchmark::DoNotOptimize(getter(&driver)); };
    const auto member = [&] {
        const std::string text = driver.Get_StringForPrinting();
        benchmark::DoNotOptimize(boost::json::value(boost::json::string(text)));
    };
    for (auto _ : state) table();
    const orvanta::bench::Rounds rounds({table, member}, 15, 200);
    state.counters["get_ns"] = rounds.medianNanos(0);
    orvanta::bench::reportRatio(state, "member", rounds.ratio(0, 1));
}

// One request text through the entry point against the host's own JSON work on the request
// and on its answer (the answer text is parsed and serialised, too).
void requestFigure(benchmark::State& state, const std::string& text,
                   const std::function<void(classic_interface&)>& prepare = {}) {
    classic_interface driver("bench_jsonrpc_request");
    if (prepare) prepare(driver);
    const auto request = [&] {
        const boost::json::value parsed = boost::json::parse(text);
        boost::json::value response;
        json_rpc::call_json_rpc(&driver, &parsed, &response);
        benchmark::DoNotOptimize(boost::json::serialize(response));
    };
    std::string answer;
    {
        const boost::json::value parsed = boost::json::parse(text);
        boost::json::value response;
        json_rpc::call_json_rpc(&driver, &parsed, &response);
        answer = boost::json::serialize(response);
    }
    const auto json = [&] {
        benchmark::DoNotOptimize(boost::json::serialize(boost::json::parse(text)));
        benchmark::DoNotOptimize(boost::json::serialize(boost::json::parse(answer)));
    };
    for (auto _ : state) request();
    const orvanta::bench::Rounds rounds({request, json}, 15, 50);
    state.counters["request_us"] = rounds.medianNanos(0) / 1000.0;
    orvanta::bench::reportRatio(state, "boost_json", rounds.ratio(0, 1));
}

std::string request(const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","method":")" + method + R"(")" + (params.empty() ? "" : R"(,"params":)" + params) +
           R"(,"id":1})";
}

// The last entry of the table, and the last that can be set.
std::string lastPropertyName(bool settable) {
    const auto entries = json_rpc::property_entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (!settable || entry->setter != nullptr) return std::string(entry->name, entry->length);
    return {};
}

std::string base64Of4KiB() {
    const boost::json::value text = json_rpc::to_base64(Bytes(4096, 0x5A));
    return boost::json::serialize(text);
}

void BM_JsonRpcRequestGetInt(benchmark::State& state) { requestFigure(state, request("Get_Department", "")); }
void BM_JsonRpcRequestSetInt(benchmark::State& state) { requestFigure(state, request("Set_Department", "[5]")); }
void BM_JsonRpcRequestGetString(benchmark::State& state) {
    requestFigure(state, request("Get_StringForPrinting", ""), [](classic_interface& driver) {
        driver.Set_StringForPrinting("Молоко 3,2% 1 л");
    });
}
void BM_JsonRpcRequestSetString(benchmark::State& state) {
    requestFigure(state, request("Set_StringForPrinting", R"(["Молоко 3,2% 1 л"])"));
}
void BM_JsonRpcRequestGetLast(benchmark::State& state) {
    requestFigure(state, request("Get_" + lastPropertyName(false), ""));
}
void BM_JsonRpcRequestSetLast(benchmark::State& state) {
    // WorkModeEx, an int.
    requestFigure(state, request("Set_" + lastPropertyName(true), "[3]"));
}
void BM_JsonRpcRequestGetTlv4KiB(benchmark::State& state) {
    requestFigure(state, request("Get_TLVData", ""),
                  [](classic_interface& driver) { driver.Set_TLVData(Bytes(4096, 0x5A)); });
}
void BM_JsonRpcRequestSetTlv4KiB(benchmark::State& state) {
    requestFigure(state, request("Set_TLVData", "[" + base64Of4KiB() + "]"));
}

// Ten properties set, an operation the driver does not carry out, and its touched properties
// read back.
void BM_JsonRpcRequestNamed10(benchmark::State& state) {
    std::string unbuilt;
    for (const auto& member : classic_members::kOperationMembers)
        if (unbuilt.empty() && member.body.empty()) unbuilt = member.name;
    requestFigure(state, request(unbuilt, R"({"Department":1,"Summ1":2,"Summ2":3,"Summ3":4,"Summ4":5,)"
                                                  R"("Price":6,"Tax1":1,"Tax2":2,"StringForPrinting":"item",)"
                                                  R"("Quantity":1.5})"));
}

}  // namespace

BENCHMARK(BM_JsonRpcRequestGetInt)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestSetInt)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestGetString)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestSetString)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestGetLast)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestSetLast)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestGetTlv4KiB)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestSetTlv4KiB)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcRequestNamed10)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_JsonRpcGetInt)->Iterations(200);
BENCHMARK(BM_JsonRpcGetString1KiB)->Iterations(200);
BENCHMARK(BM_JsonRpcToBase64)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_JsonRpcFromBase64)->Unit(benchmark::kMicrosecond)->Iterations(20);
