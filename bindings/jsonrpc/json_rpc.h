#pragma once
// The JSON-RPC 2.0 face of the driver: one request object executed against one interface.
//
// The host parses the request text and serialises the answer; nothing here reads or writes
// text, opens a socket or listens. Requests on one interface must not overlap.
//
// A public header: beside the exported class it needs only Boost.JSON's declarations.
#include <boost/json/fwd.hpp>

#include "classic_interface.h"

namespace json_rpc {

// Runs `request` (null when its text did not parse) on `driver` and leaves exactly one
// response object in `response`, replacing whatever it held: every failure is answered there.
// Operations are reached by their member's name ("Beep"), properties as "Get_" or "Set_"
// followed by their name; an operation given an object of properties sets them first and
// answers with every property it touched. The touched callback `driver` held before the call
// is in place again after it. Only std::bad_alloc leaves, when the answer itself cannot be
// written.
ORVANTA_PUBLIC void call_json_rpc(classic_interface* driver, const boost::json::value* request,
                                  boost::json::value* response);

}  // namespace json_rpc
