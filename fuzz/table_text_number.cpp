// The number a register's table text holds: blanks, then decimal digits up to the first other
// character. Whatever the text, the rule gives the number the digits spell when it fits 64
// bits, and nothing when no digit follows the blanks or the number is too large; it never
// reads past the text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "device/services/tables/device_tables.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto number = orvanta::tableTextNumber(text);

    std::size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && digit(text[end])) ++end;
    const std::string_view digits = text.substr(at, end - at);
    if (digits.empty()) {
        FUZZ_CHECK(!number);
        return 0;
    }
    // The digits without their leading zeros fit 64 bits when they are fewer than 20, or
    // exactly 20 not above the largest number.
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string_view significant = digits.substr(firstSignificant);
    const std::string largest = std::to_string(std::numeric_limits<std::uint64_t>::max());
    const bool fits = significant.size() < largest.size() ||
                      (significant.size() == largest.size() && significant <= std::string_view(largest));
    FUZZ_CHECK(number.has_value() == fits);
    if (number) FUZZ_CHECK(std::to_string(*number) == (significant.empty() ? std::string("0") : std::string(significant)));
    return 0;
}
