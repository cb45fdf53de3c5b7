// A host of the JSON-RPC entry point built from the public headers and Boost.JSON alone and
// linked to the shared library: it parses each argument as a request, runs it and prints the
// answer's text, a line each.
#include <iostream>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "json_rpc.h"

int main(int argc, char** argv) {
    classic_interface object("jsonrpc_host");
    for (int i = 1; i < argc; ++i) {
        boost::system::error_code failed;
        const boost::json::value request = boost::json::parse(argv[i], failed);
        boost::json::value response;
        json_rpc::call_json_rpc(&object, failed ? nullptr : &request, &response);
        std::cout << boost::json::serialize(response) << '\n';
    }
    return 0;
}
