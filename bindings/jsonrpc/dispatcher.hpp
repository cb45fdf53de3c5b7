#pragma once
// The request checks that come before any path is chosen.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace json_rpc {

// The request object when `request` points to one that names "jsonrpc" "2.0" and a "method";
// otherwise throws the system_error of parse_error (no request) or invalid_request.
const boost::json::object& validate_request(const boost::json::value* request);

}  // namespace json_rpc
