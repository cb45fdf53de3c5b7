/*
 * Writes the error and result members of a response, reducing each form of failure to one code and
 * one message.
 */
#include "bindings/jsonrpc/response.hpp"

#include <utility>

namespace json_rpc {

void response::set_error(int code, std::string_view message) {
    // Built in the response's own storage, so the move below transfers the member instead of
    // copying it.
    boost::json::object member(2, object_.storage());
    member.emplace("code", code);
    member.emplace("message", message);
    object_["error"] = std::move(member);
}

void response::set_error(error code) {
    const boost::system::error_code made = make_error_code(code);
    set_error(made.value(), made.message());
}

void response::set_error(const boost::system::system_error& failure) {
    set_error(failure.code().value(), failure.code().message());
}

void response::set_result(boost::json::value result) { object_["result"] = std::move(result); }

}  // namespace json_rpc
