// Declarative documents answered with random bytes: the status document, then a receipt of
// three items, one of them marked. The input is cut into answers, each a length byte and that
// many bytes; answer k goes to command k modulo the command count (so a command may be
// answered twice), then the record is asked for. Every call must return one of
// its listed codes, nothing may be thrown, and a record must be a JSON object that says
// "done" exactly when every answer was taken.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "dapi/api.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using namespace orvanta::dapi;

constexpr const char* kReceipt = R"({"operation_type": "in", "tax_system_type": 1, "cashier": "Ann",
    "items": [{"name": "Milk", "price": 10, "quantity": 1},
              {"name": "Shoes", "price": 20.5, "quantity": 2, "item_code": {"codes": ["AQIDBAUG"]}},
              {"name": "Bread", "price": 5, "quantity": 3}], "total_cash": 100})";

struct Document {
    Document(const char* path, const char* input) : doc(dapi_fr_doc_open(context, path, input)) {}
    api_context* context = dapi_fr_init(nullptr);
    document* doc;
    ~Document() {
        dapi_fr_doc_close(doc);
        dapi_fr_deinit(context);
    }
};

void answerAll(const char* path, const char* input, const std::uint8_t* data, std::size_t size) {
    Document d(path, input);
    FUZZ_CHECK(d.doc != nullptr);
    std::string buffer(4096, '\0');
    std::uint32_t length = 0;
    std::uint32_t count = 0;
    FUZZ_CHECK(dapi_fr_doc_parse(d.doc, &count, buffer.data(), 4096, &length) == 0);
    FUZZ_CHECK(count > 0);
    bool failed = false;
    std::set<std::uint32_t> answered;
    std::size_t at = 0;
    for (std::uint32_t k = 0; at < size; ++k) {
        const std::size_t chunk = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint32_t index = k % count;
        const std::int32_t code = dapi_fr_doc_command_input(d.doc, index, data + at + 1,
                                                            static_cast<std::uint32_t>(chunk), buffer.data(), 4096,
                                                            &length);
        at += chunk + 1;
        if (failed) {
            FUZZ_CHECK(code == 3);
            continue;
        }
        FUZZ_CHECK(code == 0 || code == 8);
        FUZZ_CHECK(length <= 4096);
        FUZZ_CHECK(boost::json::parse(buffer.substr(0, length)).is_object());
        failed = code == 8;
        answered.insert(index);
    }
    const std::int32_t code = dapi_fr_doc_result(d.doc, buffer.data(), 4096, &length);
    const bool finished = !failed && answered.size() == count;
    if (!failed && !finished) {
        FUZZ_CHECK(code == 3);
        return;
    }
    FUZZ_CHECK(code == 0);
    const auto record = boost::json::parse(buffer.substr(0, length));
    FUZZ_CHECK(record.at("status") == (failed ? "error" : "done"));
    FUZZ_CHECK(record.at("result").is_null() == failed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        answerAll("/api/v2.0/service/status", "", data, size);
        answerAll("/api/v2.0/operation/check", kReceipt, data, size);
    } catch (...) {
        FUZZ_CHECK(!"an entry point or the record it wrote let an exception out");
    }
    return 0;
}
