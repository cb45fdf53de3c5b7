// The JSON-RPC entry point: one request text in, one response text out, compared whole, so the
// order of the members and every code and message show.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include "bindings/jsonrpc/json_rpc.h"
#include "catalogue/operation_members.hpp"
#include "tests/classic/members/interface_on_emulator.hpp"

namespace {

using boost::json::value;

// An operation the driver does not carry out: it answers -12 and touches no device, so it runs
// on an interface that never connected.
const std::string kUnbuilt = [] {
    for (const auto& member : classic_members::kOperationMembers)
        if (member.body.empty()) return std::string(member.name);
    return std::string();
}();

// The request's text as the host would pass it: parsed, or null when it does not parse. The
// response value holds an earlier answer, which must not survive.
std::string answer(classic_interface& driver, std::string_view text) {
    boost::system::error_code failed;
    const value request = boost::json::parse(text, failed);
    value response = boost::json::parse(R"({"jsonrpc":"2.0","result":5,"id":9,"stale":true})");
    json_rpc::call_json_rpc(&driver, failed ? nullptr : &request, &response);
    return boost::json::serialize(response);
}

std::string quoted(const std::string& text) { return boost::json::serialize(value(text)); }

struct Exchange {
    std::string request;
    std::string response;
};

// Sends every request to `driver` in order and compares each answer whole.
void expectAnswers(classic_interface& driver, const std::vector<Exchange>& exchanges) {
    for (const Exchange& exchange : exchanges) EXPECT_EQ(answer(driver, exchange.request), exchange.response) << exchange.request;
}

// A line per way a request can be answered: the members stand in the order of the way.
TEST(JsonRpcDispatcher, AnswersEachOutcomeWithItsMembersInTheirOrder) {
    ASSERT_FALSE(kUnbuilt.empty());
    classic_interface driver("jsonrpc_outcomes");
    const std::string invalid = R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})";
    const std::string notFound = R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":1})";
    const std::string badParams = R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"},"id":1})";
    expectAnswers(driver, {
        // Refused by validation: never an "id".
        {"{not json", R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})"},
        {R"([{"jsonrpc":"2.0","method":"Get_Department","id":1}])", invalid},
        {R"("Get_Department")", invalid},
        {R"({"method":"Get_Department","id":1})", invalid},
        {R"({"jsonrpc":"2.0","id":1})", invalid},
        {R"({"jsonrpc":2.0,"method":"Get_Department","id":1})", invalid},
        {R"({"jsonrpc":"2.1","method":"Get_Department","id":1})", invalid},
        {R"({"jsonrpc":"2.0 ","method":"Get_Department","id":1})", invalid},
        // Answered without an exception: the answer, then the "id".
        {R"({"jsonrpc":"2.0","method":"Get_Department","id":1})", R"({"jsonrpc":"2.0","result":0,"id":1})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":[4],"id":"a"})", R"({"jsonrpc":"2.0","result":null,"id":"a"})"},
        {R"({"jsonrpc":"2.0","method":")" + kUnbuilt + R"(","id":1})", R"({"jsonrpc":"2.0","result":-12,"id":1})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":4})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department","id":null})", R"({"jsonrpc":"2.0","result":4,"id":null})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department","id":{"n":[1,"x"]}})",
         R"({"jsonrpc":"2.0","result":4,"id":{"n":[1,"x"]}})"},
        {R"({"jsonrpc":"2.0","method":"NoSuchOperation","id":1})", notFound},
        {R"({"jsonrpc":"2.0","method":"Get_NoSuchProperty","id":1})", notFound},
        {R"({"jsonrpc":"2.0","method":"Set_ResultCode","params":[1],"id":1})", notFound},
        {R"({"jsonrpc":"2.0","method":"Set_Department","id":1})", badParams},
        {R"({"jsonrpc":"2.0","method":")" + kUnbuilt + R"(","params":{"NoSuchProperty":1},"id":1})", badParams},
        {R"({"jsonrpc":"2.0","method":")" + kUnbuilt + R"(","params":{"ResultCode":1},"id":1})", badParams},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":[1],"id":1,"extra":[]})",
         R"({"jsonrpc":"2.0","result":null,"id":1})"},
        // Answered by a catch clause: the "id", then the error.
        {R"({"jsonrpc":"2.0","method":5,"id":3})", R"({"jsonrpc":"2.0","id":3,"error":{"code":32,"message":"value is not a string"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":["4"],"id":1})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":33,"message":"value is not a std::int64_t number"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Quantity","params":[2],"id":1})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":35,"message":"value is not a double"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_ConnectionType","params":["tcp"],"id":1})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_TLVData","params":["Q"],"id":1})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"attempt to decode a value not in base64 char set"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_TLVData","params":["QQ=="]})", R"({"jsonrpc":"2.0","result":null})"},
    });
}

// The Set_ parameters, read-only properties, Get_ with any params, the method path's params
// and the names that are no property request.
TEST(JsonRpcDispatcher, TakesParamsByThePathsRules) {
    orvanta::test::InterfaceOnEmulator rig(orvanta::emulator::Framing::V2, orvanta::test::Port::Tcp, "jsonrpc_params");
    classic_interface& driver = rig.object();
    struct Row {
        std::string method;
        std::string params;  // the "params" member's text; empty: none
        std::string answer;  // what "result" or "error" holds
        int department;      // what Department holds afterwards, from 0 before
    };
    const std::string refused = R"("error":{"code":-32602,"message":"Invalid params"})";
    const std::string notFound = R"("error":{"code":-32601,"message":"Method not found"})";
    const std::vector<Row> rows = {
        {"Set_Department", "[7]", R"("result":null)", 7},
        {"Set_Department", R"({"value":7})", R"("result":null)", 7},
        {"Set_Department", "", refused, 0},
        {"Set_Department", "[]", refused, 0},
        {"Set_Department", "[7,8]", refused, 0},
        {"Set_Department", R"({"other":7})", refused, 0},
        {"Set_Department", R"({"value":7,"other":8})", refused, 0},
        {"Set_Department", "{}", refused, 0},
        {"Set_Department", R"("7")", refused, 0},
        {"Set_Department", "7", refused, 0},
        {"Set_Department", "null", refused, 0},
        // A read-only property: unusable params are refused before its access is looked at.
        {"Set_ResultCodeDescription", R"(["x"])", notFound, 0},
        {"Set_ResultCodeDescription", R"({"value":"x"})", notFound, 0},
        {"Set_ResultCodeDescription", "", refused, 0},
        {"Set_ResultCodeDescription", R"({"text":"x"})", refused, 0},
        {"Get_Department", R"([1,2])", R"("result":0)", 0},
        {"Get_Department", R"({"value":7})", R"("result":0)", 0},
        {"Get_Department", "null", R"("result":0)", 0},
        {"Get_Department", R"("x")", R"("result":0)", 0},
        {"Get_Password", "", R"("result":)" + std::to_string(driver.Get_Password()), 0},
        {"Beep", "", R"("result":0)", 0},
        {"Beep", "[]", R"("result":0)", 0},
        {"Beep", "{}", R"("result":0)", 0},
        {"Beep", "[1]", refused, 0},
        {"Beep", "null", refused, 0},
        {"Beep", "1", refused, 0},
        {"GetShortECRStatus", "", R"("result":0)", 0},
        {"Get_", "", notFound, 0},
        {"Set_", "", notFound, 0},
        {"", "", notFound, 0},
        {"get_Department", "", notFound, 0},
        {"Get_department", "", notFound, 0},
        {"SetDepartment", "[7]", notFound, 0},
        {"Get_DriverMajorVersion", "", notFound, 0},
    };
    for (const Row& row : rows) {
        driver.Set_Department(0);
        const std::string params = row.params.empty() ? "" : R"(,"params":)" + row.params;
        const std::string request = R"({"jsonrpc":"2.0","method":)" + quoted(row.method) + params + R"(,"id":7})";
        EXPECT_EQ(answer(driver, request), R"({"jsonrpc":"2.0",)" + row.answer + R"(,"id":7})") << request;
        EXPECT_EQ(driver.Get_Department(), row.department) << request;
    }
}

// An unsigned property answers as an unsigned number; the text carries only the number, which a
// client's parser reads back as a signed one when it fits, with the same value, and that is
// the kind the setter takes: what a client read it can send back.
TEST(JsonRpcDispatcher, AnUnsignedAnswerReadsBackAsTheSameNumberAndSetsIt) {
    classic_interface driver("jsonrpc_unsigned");
    for (const unsigned password : {30u, 0u, 4294967295u}) {
        driver.Set_Password(password);
        const value request = boost::json::parse(R"({"jsonrpc":"2.0","method":"Get_Password"})");
        value response;
        json_rpc::call_json_rpc(&driver, &request, &response);
        ASSERT_TRUE(response.at("result").is_uint64());
        EXPECT_EQ(response.at("result").get_uint64(), password);

        const std::string text = boost::json::serialize(response);
        EXPECT_EQ(text, R"({"jsonrpc":"2.0","result":)" + std::to_string(password) + "}");
        const value read = boost::json::parse(text);
        ASSERT_TRUE(read.at("result").is_int64()) << text;
        EXPECT_EQ(read.at("result").get_int64(), static_cast<std::int64_t>(password));

        driver.Set_Password(1);
        const std::string setBack =
            R"({"jsonrpc":"2.0","method":"Set_Password","params":[)" + boost::json::serialize(read.at("result")) + "],\"id\":1}";
        EXPECT_EQ(answer(driver, setBack), R"({"jsonrpc":"2.0","result":null,"id":1})");
        EXPECT_EQ(driver.Get_Password(), password);
    }
}

std::string named(const std::string& method, const std::string& params) {
    return R"({"jsonrpc":"2.0","method":)" + quoted(method) + R"(,"params":)" + params + R"(,"id":1})";
}

TEST(JsonRpcNamedParams, AnswerWithWhatTheOperationTouchedInByteOrder) {
    classic_interface driver("jsonrpc_named");
    const std::string sent = answer(driver, named(kUnbuilt, R"({"Department":5,"StringForPrinting":"x"})"));
    // The parameters were set before the operation and not touched by it again; a failed
    // operation refreshes Connected.
    EXPECT_EQ(sent, R"({"jsonrpc":"2.0","result":{"Connected":false,"ResultCode":-12,"ResultCodeDescription":)" +
                        quoted(driver.Get_ResultCodeDescription()) + R"(},"id":1})");
    EXPECT_EQ(driver.Get_Department(), 5);
    EXPECT_EQ(driver.Get_StringForPrinting(), "x");
}

TEST(JsonRpcNamedParams, ANameThatCannotBeSetSetsNothing) {
    classic_interface driver("jsonrpc_named_refused");
    const std::string refused = R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"},"id":1})";
    for (const char* params : {R"({"Department":5,"NoSuchProperty":1})", R"({"Department":5,"ResultCode":1})",
                               R"({"Department":5,"ComPath":"x"})"}) {
        EXPECT_EQ(answer(driver, named(kUnbuilt, params)), refused) << params;
        EXPECT_EQ(driver.Get_Department(), 0) << params;
    }
}

TEST(JsonRpcNamedParams, AFailingSetterStopsTheRequestWithoutRollback) {
    classic_interface driver("jsonrpc_named_failing");
    EXPECT_EQ(answer(driver, named(kUnbuilt, R"({"Department":5,"Quantity":1,"Summ1":7})")),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":35,"message":"value is not a double"}})");
    EXPECT_EQ(driver.Get_Department(), 5);
    EXPECT_EQ(driver.Get_Summ1(), 0);
    // The operation did not run: it would have left -12.
    EXPECT_EQ(driver.Get_ResultCode(), 0);
}

// The "result" of a request that succeeded.
value resultOf(classic_interface& driver, const std::string& request) {
    const value response = boost::json::parse(answer(driver, request));
    EXPECT_TRUE(response.as_object().contains("result")) << request;
    return response.as_object().contains("result") ? response.at("result") : value();
}

// The object of every property `names` holds, read through Get_ requests now.
boost::json::object readBack(classic_interface& driver, const std::set<std::string>& names) {
    boost::json::object read;
    for (const std::string& name : names)
        read[name] = resultOf(driver, R"({"jsonrpc":"2.0","method":"Get_)" + name + R"(","id":1})");
    return read;
}

// What `run` touches when run directly, the properties' own callback watching.
template <class Run>
std::set<std::string> touchedBy(classic_interface& driver, Run run) {
    std::set<std::string> touched;
    driver.setPropertyTouchedCallback([&](const std::string& name) { touched.insert(name); });
    run();
    driver.setPropertyTouchedCallback({});
    return touched;
}

// A host's change callback that sets ComNumber while the operation runs also touches ComPath,
// a record no member reads: the answer leaves it out and keeps the rest.
TEST(JsonRpcNamedParams, ATouchedRecordWithoutAnEntryIsLeftOut) {
    classic_interface driver("jsonrpc_named_record");
    driver.setPropertyChangedCallback([&](const std::string& name) {
        if (name == "ResultCode") driver.Set_ComNumber(3);
    });
    const value result = resultOf(driver, named(kUnbuilt, R"({"Department":5})"));
    ASSERT_TRUE(result.is_object());
    EXPECT_FALSE(result.as_object().contains("ComPath"));
    EXPECT_EQ(result.at("ComNumber"), value(3));
    EXPECT_EQ(result.at("ResultCode"), value(-12));
}

// The operator's own password, given as the named parameter: the register answers for the
// same operator as in a direct call.
std::string passwordParam(classic_interface& driver) {
    return R"({"Password":)" + std::to_string(driver.Get_Password()) + "}";
}

// Against a register: the answer holds what Beep touches, read after it ran; the password it
// was given is not among them.
TEST(JsonRpcNamedParams, BeepAnswersWithWhatItTouched) {
    orvanta::test::InterfaceOnEmulator rig(orvanta::emulator::Framing::V2, orvanta::test::Port::Tcp, "jsonrpc_beep");
    classic_interface& driver = rig.object();
    const std::set<std::string> touched = touchedBy(driver, [&] { EXPECT_EQ(driver.Beep(), 0); });
    ASSERT_TRUE(touched.contains("ResultCode"));
    ASSERT_FALSE(touched.contains("Password"));
    const value result = resultOf(driver, named("Beep", passwordParam(driver)));
    EXPECT_EQ(boost::json::serialize(result), boost::json::serialize(readBack(driver, touched)));
}

// With tracking on, every property reads as its default once the operation ended; the answer
// still holds what the register said.
TEST(JsonRpcNamedParams, TrackingDoesNotHideTheOperationsOutputs) {
    orvanta::test::InterfaceOnEmulator rig(orvanta::emulator::Framing::V2, orvanta::test::Port::Tcp, "jsonrpc_tracking");
    classic_interface& driver = rig.object();
    const std::set<std::string> touched = touchedBy(driver, [&] { EXPECT_EQ(driver.GetShortECRStatus(), 0); });
    const boost::json::object registers = readBack(driver, touched);
    ASSERT_NE(registers.at("ECRMode"), value(0));

    driver.Set_DeviceFunctionNumber(classic_interface::DFE_UseDefaultPropertyIfNotSetByUser);
    driver.Set_ValueOfFunctionInteger(1);
    ASSERT_EQ(driver.SetDeviceFunction(), 0);
    const value result = resultOf(driver, named("GetShortECRStatus", passwordParam(driver)));
    EXPECT_EQ(boost::json::serialize(result), boost::json::serialize(registers));
    // Tracking is still on: read directly, the outputs are defaults again.
    EXPECT_EQ(driver.Get_ECRMode(), 0);
}

// A request on every path (success, each error row, each catch clause) leaves the host's
// touched callback in place; during a named-parameter operation the host hears only the
// setters that ran before it.
TEST(JsonRpcHostCallback, IsInPlaceAfterEveryRequest) {
    classic_interface driver("jsonrpc_host_callback");
    std::vector<std::string> heard;
    driver.setPropertyTouchedCallback([&](const std::string& name) { heard.push_back(name); });
    const std::vector<std::string> requests = {
        "{not json",
        R"([])",
        R"({"jsonrpc":"2.0","method":"Get_Department","id":1})",
        R"({"jsonrpc":"2.0","method":"Set_Department","params":[4],"id":1})",
        R"({"jsonrpc":"2.0","method":")" + kUnbuilt + R"(","id":1})",
        named(kUnbuilt, R"({"Department":5})"),
        named(kUnbuilt, R"({"NoSuchProperty":5})"),
        R"({"jsonrpc":"2.0","method":"NoSuchOperation","id":1})",
        R"({"jsonrpc":"2.0","method":"Set_Department","id":1})",
        R"({"jsonrpc":"2.0","method":5,"id":1})",
        R"({"jsonrpc":"2.0","method":"Set_Department","params":[true],"id":1})",
        R"({"jsonrpc":"2.0","method":"Set_TLVData","params":["Q"],"id":1})",
    };
    for (const std::string& request : requests) {
        heard.clear();
        answer(driver, request);
        const std::vector<std::string> during = heard;
        heard.clear();
        driver.Set_Summ1(1);
        EXPECT_EQ(heard, std::vector<std::string>{"Summ1"}) << request;
        if (request.find(R"("Department":5)") != std::string::npos) {
            EXPECT_EQ(during, std::vector<std::string>{"Department"});
        }
    }
}

TEST(JsonRpcHostCallback, WhatItThrowsDuringASetterIsTheAnswer) {
    classic_interface driver("jsonrpc_host_throws");
    const std::string request = R"({"jsonrpc":"2.0","method":"Set_Department","params":[4],"id":1})";
    driver.setPropertyTouchedCallback([](const std::string&) { throw std::runtime_error("host said no"); });
    EXPECT_EQ(answer(driver, request), R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"host said no"}})");
    driver.setPropertyTouchedCallback([](const std::string&) { throw 7; });
    EXPECT_EQ(answer(driver, request), R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"Internal error"}})");
    // Still the host's: it throws again.
    EXPECT_THROW(driver.Set_Summ1(1), int);
}

}  // namespace
