#pragma once
// The error vocabulary of the JSON-RPC binding.
//
// A failure inside the binding travels as a `boost::system::system_error` and leaves as the
// response's "error" member with its code's value and message, never the exception's own text.
// Three enumerations give those codes: the JSON-RPC 2.0 codes, the two conditions they fall
// under, and the kind errors a setter raises for a JSON value of the wrong kind.
#include <type_traits>

#include <boost/system/error_code.hpp>
#include <boost/system/error_condition.hpp>

namespace json_rpc {

// The codes JSON-RPC 2.0 defines, in the category "json.rpc".
enum class error : int {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
};

// What a code is about: the request's data, or the call it asked for.
enum class condition : int {
    json_data_error = 0,
    rpc_call_error = 1,
};

// A JSON value of another kind than the one asked for. Boost.JSON's own accessors throw
// `std::invalid_argument` in 1.81 and number these codes differently, so the binding tests the
// kind itself and raises these, with the values and texts its clients know.
enum class kind_error : int {
    not_array = 30,
    not_object = 31,
    not_string = 32,
    not_int64 = 33,
    not_double = 35,
};

boost::system::error_code make_error_code(error code);
boost::system::error_condition make_error_condition(condition value);
boost::system::error_code make_error_code(kind_error code);

// Throws the system_error of `code`; a setter calls it before it calls any member.
[[noreturn]] void throw_kind_error(kind_error code);

}  // namespace json_rpc

namespace boost::system {
template <>
struct is_error_code_enum<json_rpc::error> : std::true_type {};
template <>
struct is_error_condition_enum<json_rpc::condition> : std::true_type {};
template <>
struct is_error_code_enum<json_rpc::kind_error> : std::true_type {};
}  // namespace boost::system
