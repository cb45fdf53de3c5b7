// A JSON-RPC 2.0 host on standard input and output, to try the driver's JSON-RPC face: one
// driver object whose ConnectionURI is the first argument, one request per line in, one
// response per line out. A line that is not JSON reaches the dispatcher as a null request and
// is answered "Parse error". It listens on nothing; a host that takes requests from elsewhere
// must authenticate and restrict its callers first.
//
//   echo '{"jsonrpc":"2.0","id":1,"method":"Connect"}' | orvanta-jsonrpc "tcp://127.0.0.1:7778"
#include <cstdio>
#include <iostream>
#include <string>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "json_rpc.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONNECTION_URI\n", argv[0]);
        return 2;
    }
    classic_interface driver("jsonrpc");
    driver.Set_ConnectionURI(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        boost::system::error_code failed;
        const boost::json::value request = boost::json::parse(line, failed);
        boost::json::value response;
        json_rpc::call_json_rpc(&driver, failed ? nullptr : &request, &response);
        std::cout << boost::json::serialize(response) << std::endl;
    }
    return 0;
}
