// A declarative document from outside: the first byte picks its path, the rest is its input
// text. It is opened, parsed and every command is asked for. Nothing may be thrown, every call
// returns one of its listed codes, a failed parse writes an error object, and every command
// fits in less than 65536 bytes.
#include <array>
#include <cstdint>
#include <string>

#include <boost/json.hpp>

#include "dapi/api.hpp"
#include "dapi/result_codes.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using namespace orvanta::dapi;

constexpr std::array<const char*, 8> kPaths{
    "/api/v2.0/service/status",     "/api/v2.0/service/registration", "/api/v2.0/service/day/open",
    "/api/v2.0/service/day/close",  "/api/v2.0/operation/check",      "/api/v2.0/operation/correction",
    "/api/v2.0/operation/checkout", "/api/v2.0/other",
};

constexpr std::uint32_t kCommandRoom = 65535;

void parseAndOutput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    api_context* context = dapi_fr_init(nullptr);
    FUZZ_CHECK(context != nullptr);
    document* doc = dapi_fr_doc_open(context, kPaths[data[0] % kPaths.size()], input.c_str());
    FUZZ_CHECK(doc != nullptr);

    // Room for any description: the input's own text and the words around it.
    std::string text(input.size() + 4096, '\0');
    std::uint32_t length = 0;
    std::uint32_t count = 0;
    const std::int32_t parsed =
        dapi_fr_doc_parse(doc, &count, text.data(), static_cast<std::uint32_t>(text.size()), &length);
    FUZZ_CHECK(parsed == dapi_result::ok || parsed == dapi_result::unknown_path || parsed == dapi_result::bad_input ||
               parsed == dapi_result::not_implemented || parsed == dapi_result::build_failed);
    if (parsed != dapi_result::ok) {
        const auto error = boost::json::parse(text.substr(0, length));
        FUZZ_CHECK(error.at("code") == parsed);
        FUZZ_CHECK(error.at("description").is_string());
    }
    std::string command(kCommandRoom, '\0');
    for (std::uint32_t index = 0; parsed == dapi_result::ok && index < count; ++index) {
        FUZZ_CHECK(dapi_fr_doc_command_output(doc, index, command.data(), kCommandRoom, &length) == dapi_result::ok);
        FUZZ_CHECK(length >= 1);
    }
    dapi_fr_doc_close(doc);
    dapi_fr_deinit(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        parseAndOutput(data, size);
    } catch (...) {
        FUZZ_CHECK(!"an entry point let an exception out");
    }
    return 0;
}
