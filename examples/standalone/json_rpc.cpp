// The same steps through the JSON-RPC entry point: sets the connection URI, connects, reads the
// model and beeps, one request each, and prints what each request answered.
#include <cstdio>
#include <string>

#include <boost/json.hpp>

#include "json_rpc.h"

namespace {

// Runs one request on the driver and prints its method with the result (or the error) that
// came back; false when there was no result or the result is a failed operation's code.
bool call(classic_interface& driver, int id, const char* method, boost::json::value params = nullptr) {
    boost::json::object request{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) request["params"] = std::move(params);
    const boost::json::value in = std::move(request);
    boost::json::value out;
    json_rpc::call_json_rpc(&driver, &in, &out);
    const auto& response = out.as_object();
    const auto* result = response.if_contains("result");
    std::printf("%s: %s\n", method, boost::json::serialize(result ? *result : response.at("error")).c_str());
    return result != nullptr && !(result->is_int64() && result->as_int64() != 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_URI\n", argv[0]);
        return 2;
    }
    classic_interface driver;
    if (!call(driver, 1, "Set_ConnectionURI", boost::json::array{argv[1]}) || !call(driver, 2, "Connect") ||
        !call(driver, 3, "GetDeviceMetrics") || !call(driver, 4, "Get_UDescription"))
        return 1;
    const bool beeped = call(driver, 5, "Beep");
    call(driver, 6, "Disconnect");
    return beeped ? 0 : 1;
}
