/*
 * Makes one pass over the text, appending the pieces it keeps; a gap is only noted in a flag and
 * written as "_" before the next piece, so none can lead or trail.
 */
#include "tests/support/case_name.hpp"

namespace testsupport {

namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string caseName(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    bool gap = false;
    auto word = [&](std::string_view part) {
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += part;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (isAsciiAlnum(c)) {
            word(std::string_view(&c, 1));
        } else if (byte > 0x7F) {
            const char digits[] = {kHex[byte >> 4], kHex[byte & 0xF]};
            word(std::string_view(digits, 2));
        } else if (c == '-' && i + 1 < text.size() && isDigit(text[i + 1]) && (i == 0 || !isAsciiAlnum(text[i - 1]))) {
            // Only a minus not preceded by an ASCII letter or digit gets here: "a -5" gives
            // "a_minus5", while in "a-5" it is a mere gap, "a_5".
            word("minus");
        } else {
            gap = true;
        }
    }
    return name.empty() ? "empty" : name;
}

}  // namespace testsupport
