/*
 * Decodes UTF-8 strictly into code points and finds words that mix Cyrillic and Latin letters. The
 * search takes decoded text, so a caller decodes first and has to handle the empty result that
 * malformed input gives.
 */
#include "utf8_text.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace vocabularytest {

std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length. Zero marks a stray continuation byte or a lead
        // of 0xF8 and above.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return std::nullopt;
        }
        // The mask keeps the payload bits of the lead byte: for D0 90 it leaves 0x10, and the next
        // byte makes that 0x410.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 a
        // two-byte sequence must reach.
        if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

bool isCyrillicLetter(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }

bool isLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

std::string mixedAlphabetWord(const std::u32string& text) {
    // Digits join a word without choosing an alphabet, so letters on both sides of a digit are
    // judged together.
    auto isWordChar = [](char32_t c) { return isCyrillicLetter(c) || isLatinLetter(c) || (c >= U'0' && c <= U'9'); };
    for (std::size_t i = 0; i < text.size();) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool cyrillic = false;
        bool latin = false;
        while (end < text.size() && isWordChar(text[end])) {
            cyrillic = cyrillic || isCyrillicLetter(text[end]);
            latin = latin || isLatinLetter(text[end]);
            ++end;
        }
        if (cyrillic && latin) {
            std::string word;
            for (std::size_t k = i; k < end; ++k) {
                // Non-ASCII letters as code points, so the odd letter stands out in a failure message.
                word += text[k] < 0x80 ? std::string(1, static_cast<char>(text[k]))
                                       : fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(text[k]));
            }
            return word;
        }
        i = end;
    }
    return {};
}

}  // namespace vocabularytest
