// Hexadecimal text over any bytes: `hexToBytes` keeps exactly the digit pairs of its input,
// and every form `toHexString` writes reads back to the same bytes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

// The hexadecimal digits of `text`, upper case, cut to whole pairs.
std::string digitPairs(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    digits.resize(digits.size() & ~std::size_t{1});
    return digits;
}

void roundTrips(const std::vector<std::uint8_t>& bytes) {
    for (bool lowerCase : {false, true}) {
        for (bool spaced : {false, true}) {
            const std::string text = ventrix::toHexString(bytes, lowerCase, spaced);
            const std::size_t expected = bytes.empty() ? 0 : spaced ? 3 * bytes.size() - 1 : 2 * bytes.size();
            FUZZ_CHECK(text.size() == expected);
            FUZZ_CHECK(ventrix::hexToBytes(text) == bytes);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint8_t> bytes = ventrix::hexToBytes(text);
    FUZZ_CHECK(bytes.size() <= size / 2);
    FUZZ_CHECK(ventrix::toHexString(bytes) == digitPairs(text));
    roundTrips(bytes);
    roundTrips(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
