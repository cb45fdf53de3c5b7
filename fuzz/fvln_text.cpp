// FVLN numbers from any text: only digits with at most one '.' are taken, and what is taken
// shows as a text that builds the same value and encodes to bytes that parse back to it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_parse.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "fuzz/fuzz_check.hpp"

using namespace orvanta::tlv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool decimal = FvlnTLV::isDecimalText(text);
    try {
        const FvlnTLV value(1023, text);
        FUZZ_CHECK(decimal);
        const std::string shown = value.toString();
        FUZZ_CHECK(FvlnTLV::isDecimalText(shown));
        const FvlnTLV again(1023, shown);
        FUZZ_CHECK(again.valueBytes() == value.valueBytes());
        FUZZ_CHECK(again.doubleValue() == value.doubleValue());

        const Bytes wire = toBytes(value);
        const TlvList parsed = parseTLV(wire.data(), wire.size(), 1, getTagInfo);
        FUZZ_CHECK(parsed.size() == 1 && toBytes(*parsed[0]) == wire && parsed[0]->toString() == shown);
    } catch (const std::bad_cast&) {
        FUZZ_CHECK(!decimal);
    } catch (const std::out_of_range&) {
        FUZZ_CHECK(decimal);
    }
    return 0;
}
