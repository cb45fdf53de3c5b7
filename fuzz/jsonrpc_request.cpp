// Request texts of any shape through the JSON-RPC entry point, on an interface that never
// connected, in a working directory of the run's own: nothing crashes or leaks, and every
// answer is one response object that serialises and parses back.
//
// A request that names an operation or property able to connect, search for a register, wait,
// or name a file or an address is not run at all: a fuzz run must reach nothing outside its
// process. The words are matched in any case anywhere in a name, so the list errs towards
// refusing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "bindings/jsonrpc/json_rpc.h"
#include "fuzz/fuzz_check.hpp"

namespace {

constexpr std::string_view kOutsideWords[] = {
    "connect", "find", "search", "wait", "sleep", "delay", "file", "path", "dir", "uri", "url", "ip",
    "host", "port", "server", "computer", "com", "baud", "timeout", "import", "export", "load", "save",
    "picture", "image", "ofd", "log", "email", "escape", "token", "poll", "period", "open",
};

bool reachesOutside(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view word : kOutsideWords)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool mayRun(const boost::json::value& request) {
    const boost::json::object* call = request.if_object();
    if (call == nullptr) return true;
    if (const boost::json::value* method = call->if_contains("method"); method != nullptr && method->is_string()) {
        if (reachesOutside(std::string_view(method->get_string().data(), method->get_string().size()))) return false;
    }
    if (const boost::json::value* params = call->if_contains("params"); params != nullptr && params->is_object()) {
        for (const auto& member : params->get_object())
            if (reachesOutside(std::string_view(member.key().data(), member.key().size()))) return false;
    }
    return true;
}

bool isInteger(const boost::json::value& number) { return number.is_int64() || number.is_uint64(); }

// A JSON text carries an integer's value, not the kind that held it: Boost.JSON reads back an
// unsigned answer that fits int64 (an unsigned property's value) as int64.
bool sameInteger(const boost::json::value& a, const boost::json::value& b) {
    if (a.kind() == b.kind()) return a == b;
    const boost::json::value& signedOne = a.is_int64() ? a : b;
    const boost::json::value& unsignedOne = a.is_int64() ? b : a;
    return signedOne.get_int64() >= 0 && static_cast<std::uint64_t>(signedOne.get_int64()) == unsignedOne.get_uint64();
}

// Equal as a client reads them: integers by value, and doubles but for their last bits, since
// Boost.JSON's parser does not always read a number's text back to the double it was written
// from.
bool sameAnswer(const boost::json::value& read, const boost::json::value& written) {
    if (isInteger(read) && isInteger(written)) return sameInteger(read, written);
    if (read.kind() != written.kind()) return false;
    if (read.is_double()) {
        const double a = read.get_double(), b = written.get_double();
        return a == b || std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
    }
    if (read.is_array()) {
        const boost::json::array &x = read.get_array(), &y = written.get_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameAnswer(x[i], y[i])) return false;
        return true;
    }
    if (read.is_object()) {
        const boost::json::object &x = read.get_object(), &y = written.get_object();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->key() != j->key() || !sameAnswer(i->value(), j->value())) return false;
        return true;
    }
    return read == written;
}

// Boost.JSON writes an infinite double (the id 1e999 is read as one) as a number text that its
// own parser refuses, so such an answer is only serialised.
bool allFinite(const boost::json::value& answer) {
    if (answer.is_double()) return std::isfinite(answer.get_double());
    if (answer.is_array()) return std::all_of(answer.get_array().begin(), answer.get_array().end(), allFinite);
    if (answer.is_object()) {
        for (const auto& member : answer.get_object())
            if (!allFinite(member.value())) return false;
    }
    return true;
}

// Whatever a request writes lands in a directory of the run's own.
classic_interface& driver() {
    static classic_interface* const made = [] {
        char directory[] = "/tmp/fuzz_jsonrpc_request.XXXXXX";
        if (mkdtemp(directory) == nullptr || chdir(directory) != 0) std::abort();
        return new classic_interface("fuzz_jsonrpc");
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::system::error_code failed;
    const boost::json::value request =
        boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), failed);
    if (!failed && !mayRun(request)) return 0;
    boost::json::value response;
    json_rpc::call_json_rpc(&driver(), failed ? nullptr : &request, &response);

    FUZZ_CHECK(response.is_object());
    const boost::json::object& answer = response.get_object();
    FUZZ_CHECK(answer.contains("result") != answer.contains("error"));
    const std::string text = boost::json::serialize(response);
    if (!allFinite(response)) return 0;
    boost::system::error_code unreadable;
    const boost::json::value read = boost::json::parse(text, unreadable);
    FUZZ_CHECK(!unreadable && sameAnswer(read, response));
    return 0;
}
