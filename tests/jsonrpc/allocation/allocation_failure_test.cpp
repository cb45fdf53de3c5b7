// call_json_rpc when an allocation fails, wherever it fails in a request: std::bad_alloc is the
// only exception that leaves, and only when the answer cannot be written; otherwise the answer
// is one complete response. Either way the host's touched callback is in place afterwards and
// the interface goes on answering.
#include <new>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include "bindings/jsonrpc/json_rpc.h"
#include "catalogue/operation_members.hpp"
#include "tests/support/failing_allocation.hpp"
#include "tests/support/log_lines.hpp"

namespace {

using boost::json::value;

static const bool caught = testsupport::LogLines::catchAll();

// An operation the driver does not carry out: it answers -12 on an interface that never
// connected.
std::string unbuiltOperation() {
    for (const auto& member : classic_members::kOperationMembers)
        if (member.body.empty()) return std::string(member.name);
    return {};
}

// Whether a response the call returned is one whole answer: the version, then exactly one of
// "result" or "error", and the request's "id".
void expectWhole(const value& response, const std::string& request) {
    ASSERT_TRUE(response.is_object()) << request;
    const auto& members = response.as_object();
    EXPECT_EQ(members.if_contains("jsonrpc") ? *members.if_contains("jsonrpc") : value(), value("2.0")) << request;
    EXPECT_NE(members.contains("result"), members.contains("error")) << boost::json::serialize(response);
    EXPECT_EQ(members.if_contains("id") ? *members.if_contains("id") : value(), value(1)) << boost::json::serialize(response);
    if (const value* error = members.if_contains("error")) {
        EXPECT_EQ(error->at("code"), value(-32603)) << boost::json::serialize(response);
        EXPECT_EQ(error->at("message"), value("std::bad_alloc")) << boost::json::serialize(response);
    }
}

std::string caseName(const testing::TestParamInfo<std::string>& info) {
    static const char* const names[] = {"Getter", "Setter", "NamedParameters"};
    return names[info.index];
}

class JsonRpcAllocation : public testing::TestWithParam<std::string> {};

TEST_P(JsonRpcAllocation, OnlyAnUnwritableAnswerLetsBadAllocOut) {
    const std::string request = GetParam();
    classic_interface driver("jsonrpc_allocation");
    std::vector<std::string> heard;
    driver.setPropertyTouchedCallback([&](const std::string& name) { heard.push_back(name); });
    const value parsed = boost::json::parse(request);
    const std::string unharmed = [&] {
        value response;
        json_rpc::call_json_rpc(&driver, &parsed, &response);
        return boost::json::serialize(response);
    }();

    value response;
    bool left = false;
    std::size_t leaving = 0;
    std::size_t answered = 0;
    const long allocations = testsupport::everyAllocationFailing(
        [&] {
            response = value();
            left = false;
            try {
                json_rpc::call_json_rpc(&driver, &parsed, &response);
            } catch (const std::bad_alloc&) {
                left = true;
            }
        },
        [&](bool struck) {
            if (!struck) return;
            if (left) {
                ++leaving;
                EXPECT_TRUE(response.is_object()) << request;
            } else {
                ++answered;
                expectWhole(response, request);
            }
            heard.clear();
            driver.Set_Summ1(1);
            EXPECT_EQ(heard, std::vector<std::string>{"Summ1"}) << request;
        });
    EXPECT_GT(allocations, 0);
    EXPECT_GT(leaving, 0u);
    EXPECT_GT(answered, 0u);
    // Nothing armed: the answer the interface gave before.
    value again;
    json_rpc::call_json_rpc(&driver, &parsed, &again);
    EXPECT_EQ(boost::json::serialize(again), unharmed);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, JsonRpcAllocation,
    testing::Values(R"({"jsonrpc":"2.0","method":"Get_StringForPrinting","id":1})",
                    R"({"jsonrpc":"2.0","method":"Set_StringForPrinting","params":["a text too long to be kept in place"],"id":1})",
                    R"({"jsonrpc":"2.0","method":")" + unbuiltOperation() +
                        R"(","params":{"Department":5,"StringForPrinting":"a text too long to be kept in place"},"id":1})"),
    caseName);

}  // namespace
