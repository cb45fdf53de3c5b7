// Every JSON value conversion over arbitrary bytes and values of every kind: nothing crashes,
// and only the failures a client is meant to see leave a converter (a system_error, the base64
// reader's dataflow_exception). What converts keeps its promises: base64 reads back to the same
// bytes, texts never carry a NUL byte, a name reads back to its value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/system_error.hpp>

#include "bindings/jsonrpc/values.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using boost::json::value;

// Runs one conversion; the failures it may raise are expected, anything else escapes to the
// fuzzer as a crash.
template <class Conversion>
void guarded(Conversion conversion) {
    try {
        conversion();
    } catch (const boost::system::system_error&) {
    } catch (const boost::archive::iterators::dataflow_exception&) {
    }
}

template <class E>
void enumerations(const value& sample, std::string_view text) {
    guarded([&] {
        const E number = json_rpc::enum_from_json<E>(sample);
        json_rpc::enum_to_json(number);
    });
    guarded([&] {
        const E named = json_rpc::enum_from_name<E>(text);
        const value written = json_rpc::enum_to_json(named);
        FUZZ_CHECK(written.is_string() && written.get_string() == text);
    });
}

void everyConverter(const value& sample, std::string_view text) {
    guarded([&] {
        const std::vector<std::uint8_t> bytes = json_rpc::from_base64(sample);
        FUZZ_CHECK(json_rpc::from_base64(json_rpc::to_base64(bytes)) == bytes);
    });
    guarded([&] { FUZZ_CHECK(json_rpc::string_from_json(sample).find('\0') == std::string::npos); });
    guarded([&] { json_rpc::from_json<int>(sample); });
    guarded([&] { json_rpc::from_json<unsigned int>(sample); });
    guarded([&] { json_rpc::from_json<long long>(sample); });
    guarded([&] { json_rpc::from_json<unsigned long long>(sample); });
    guarded([&] { json_rpc::from_json<bool>(sample); });
    guarded([&] { json_rpc::from_json<double>(sample); });
    enumerations<classic_interface::TBarcodeAlignment>(sample, text);
    enumerations<classic_interface::TBinaryConversion>(sample, text);
    enumerations<classic_interface::TCodePage>(sample, text);
    enumerations<classic_interface::TConnectionType>(sample, text);
    enumerations<classic_interface::TFinishDocumentMode>(sample, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> bytes(data, data + size);
    FUZZ_CHECK(json_rpc::from_base64(json_rpc::to_base64(bytes)) == bytes);
    FUZZ_CHECK(json_rpc::string_to_json(text).get_string().find('\0') == boost::json::string::npos);

    // The same bytes as a number of each kind, so that every kind reaches every converter.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size && i < 8; ++i) word = word << 8 | data[i];
    double real = 0;
    static_assert(sizeof real == sizeof word);
    std::memcpy(&real, &word, sizeof real);
    const value samples[] = {
        value(text),
        value(nullptr),
        value(size % 2 == 0),
        value(static_cast<std::int64_t>(word)),
        value(word),
        value(real),
        value(boost::json::array{value(text)}),
        value(boost::json::object{{text, 1}}),
    };
    for (const value& sample : samples) everyConverter(sample, text);
    return 0;
}
