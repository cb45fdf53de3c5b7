#pragma once
// The response object of one JSON-RPC request: a JSON object whose members keep the order in
// which they were first written. A writer that finds its member already there replaces the
// value in place, so the member keeps its position.
#include <cstddef>
#include <string_view>
#include <utility>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/system_error.hpp>

#include "bindings/jsonrpc/error.hpp"

namespace json_rpc {

class response {
public:
    // The members live in `storage`: the host's value's own, so that moving the finished
    // object into that value moves it and copies nothing.
    explicit response(boost::json::storage_ptr storage = {}) noexcept : object_(std::move(storage)) {}

    // Takes room for the most members an answer has ("jsonrpc", "result" or "error", "id") at
    // once, so that the object never grows while it is written.
    void reserve_members() { object_.reserve(kMembers); }

    // "error": {"code": code, "message": message}; there is never a "data" member.
    void set_error(int code, std::string_view message);
    // The code of the category "json.rpc" with the category's text for it.
    void set_error(error code);
    // The exception's code and that code's message, never the exception's own text, so that
    // no detail put into the exception (a property name, a reason) reaches the client.
    void set_error(const boost::system::system_error& failure);

    void set_result(boost::json::value result);

    boost::json::object& object() noexcept { return object_; }
    const boost::json::object& object() const noexcept { return object_; }

private:
    static constexpr std::size_t kMembers = 3;
    boost::json::object object_;
};

}  // namespace json_rpc
