// The error vocabulary of the JSON-RPC binding: the messages of the "json.rpc" category, how
// its codes fall under the two conditions, and the response's error and result writers.
#include <string>

#include <boost/json/serialize.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "bindings/jsonrpc/error.hpp"
#include "bindings/jsonrpc/response.hpp"

namespace {

using json_rpc::condition;
using json_rpc::error;

// Builds a code of the binding's category from a bare number, so tests can ask about -32050 or 5
// without naming an enumerator. The parse_error passed in is only a way to get hold of the
// category; its own value is dropped.
boost::system::error_code codeOf(int value) { return {value, json_rpc::make_error_code(error::parse_error).category()}; }

struct MessageCase {
    int value;
    const char* message;
};

TEST(JsonRpcErrorCategory, GivesEveryValueItsMessage) {
    // The server range is probed at both ends and just outside them: -32000 and -32099 still read
    // "Server error #", while -31999 and -32100 fall back to "Unknown error: ".
    const MessageCase cases[] = {
        {-32700, "Parse error"},
        {-32600, "Invalid Request"},
        {-32601, "Method not found"},
        {-32602, "Invalid params"},
        {-32603, "Internal error"},
        {-32000, "Server error #-32000"},
        {-32099, "Server error #-32099"},
        {-32050, "Server error #-32050"},
        {-31999, "Unknown error: -31999"},
        {-32100, "Unknown error: -32100"},
        // Inside the range JSON-RPC reserves for its own codes, yet no code it defines.
        {-32650, "Unknown error: -32650"},
        {5, "Unknown error: 5"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(codeOf(c.value).message(), c.message) << c.value;
    }
}

TEST(JsonRpcErrorCategory, MakesCodesOfItsOwnCategory) {
    const boost::system::error_code code = json_rpc::make_error_code(error::method_not_found);
    EXPECT_EQ(code.value(), -32601);
    EXPECT_STREQ(code.category().name(), "json.rpc");
    EXPECT_EQ(code.message(), "Method not found");
    EXPECT_TRUE(code.failed());
    // The enumeration converts by itself, as an error-code enumeration does.
    const boost::system::error_code implicit = error::internal_error;
    EXPECT_EQ(implicit, json_rpc::make_error_code(error::internal_error));
}

TEST(JsonRpcErrorCategory, CodesFallUnderTheirConditions) {
    struct Case {
        error code;
        bool dataError;
        bool callError;
    };
    const Case cases[] = {
        {error::parse_error, false, false},     {error::invalid_request, true, false},
        {error::method_not_found, false, false}, {error::invalid_params, true, false},
        {error::internal_error, false, true},
    };
    for (const Case& c : cases) {
        const boost::system::error_code code = c.code;
        // Comparing a code with a condition asks the two categories whether they are equivalent
        // instead of comparing numbers, so -32600 and -32602 can both match json_data_error.
        // parse_error and method_not_found must match neither condition.
        EXPECT_EQ(code == condition::json_data_error, c.dataError) << code.value();
        EXPECT_EQ(code == condition::rpc_call_error, c.callError) << code.value();
    }
}

TEST(JsonRpcConditionCategory, GivesEveryValueItsMessage) {
    const boost::system::error_condition data = condition::json_data_error;
    // The conditions' category has the same name as the codes' category, so the name alone does
    // not tell which of the two a value belongs to.
    EXPECT_STREQ(data.category().name(), "json.rpc");
    // Among these values only 1 has a text of its own; 0, 7 and -1 share the data error text, so a
    // stray number such as 7 still gets a message.
    const MessageCase cases[] = {
        {0, "A JSON data error"},
        {7, "A JSON data error"},
        {-1, "A JSON data error"},
        {1, "An error occurred during rpc call"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(boost::system::error_condition(c.value, data.category()).message(), c.message) << c.value;
    }
}

TEST(JsonRpcKindErrors, CarryTheValuesAndTextsClientsKnow) {
    const MessageCase cases[] = {
        {30, "value is not an array"},
        {31, "value is not an object"},
        {32, "value is not a string"},
        {33, "value is not a std::int64_t number"},
        {35, "value is not a double"},
    };
    for (const MessageCase& c : cases) {
        // The cast starts from the number because the number and its text are the pair being
        // checked; the enumerator's name plays no part here.
        const auto kind = static_cast<json_rpc::kind_error>(c.value);
        try {
            json_rpc::throw_kind_error(kind);
            // Reached only when throw_kind_error returns. ADD_FAILURE records that without leaving
            // the loop, so the remaining values are still tried.
            ADD_FAILURE() << "nothing thrown for " << c.value;
        } catch (const boost::system::system_error& failure) {
            EXPECT_EQ(failure.code().value(), c.value);
            EXPECT_EQ(failure.code().message(), c.message);
        }
    }
}

TEST(JsonRpcResponse, WritesTheErrorMemberInEachForm) {
    json_rpc::response byCode;
    // An empty message is still written, as "", rather than left out of the member.
    byCode.set_error(-32603, "");
    EXPECT_EQ(boost::json::serialize(byCode.object()), R"({"error":{"code":-32603,"message":""}})");

    json_rpc::response byError;
    byError.set_error(error::invalid_params);
    EXPECT_EQ(boost::json::serialize(byError.object()), R"({"error":{"code":-32602,"message":"Invalid params"}})");

    // The exception's own text, which may name what failed, never reaches the client.
    json_rpc::response byException;
    byException.set_error(boost::system::system_error(json_rpc::make_error_code(error::invalid_params), "CodePage"));
    EXPECT_EQ(boost::json::serialize(byException.object()), R"({"error":{"code":-32602,"message":"Invalid params"}})");

    // Codes of other categories pass unchanged.
    json_rpc::response byKind;
    byKind.set_error(boost::system::system_error(json_rpc::make_error_code(json_rpc::kind_error::not_string)));
    EXPECT_EQ(boost::json::serialize(byKind.object()), R"({"error":{"code":32,"message":"value is not a string"}})");
}

// Serialization follows the object's insertion order. The second set_error must therefore replace
// -32700 by -32001 in place; adding the member afresh at the end would put it behind "id".
TEST(JsonRpcResponse, ASecondWriteKeepsTheMemberAtItsFirstPosition) {
    json_rpc::response answer;
    answer.object()["jsonrpc"] = "2.0";
    answer.set_error(error::parse_error);
    answer.object()["id"] = 7;
    answer.set_error(-32001, "busy");
    EXPECT_EQ(boost::json::serialize(answer.object()),
              R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"busy"},"id":7})");

    // set_result leaves an earlier "error" member standing and adds "result" at the end; the
    // second call then overwrites 5 with "done" without adding another member.
    answer.set_result(boost::json::value(5));
    answer.set_result(boost::json::value("done"));
    EXPECT_EQ(boost::json::serialize(answer.object()),
              R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"busy"},"id":7,"result":"done"})");
}

}  // namespace
