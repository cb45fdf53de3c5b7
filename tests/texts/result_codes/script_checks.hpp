#pragma once
// Checks over the letters of a UTF-8 text, shared by the vocabulary tests.
#include <cstdint>
#include <string_view>

namespace orvanta::testing {

inline bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Decodes one UTF-8 character at `i` (the text is trusted to be well formed UTF-8; a broken
// sequence reads as U+FFFD so the checks below still fail it).
inline char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

inline bool isCyrillic(char32_t cp) { return cp >= 0x0400 && cp <= 0x04FF; }
inline bool isLatin(char32_t cp) { return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'); }

inline bool hasCyrillic(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (isCyrillic(nextCodePoint(text, i))) return true;
    }
    return false;
}

// True when some word (a run of letters) holds both Cyrillic and Latin letters: the sign of
// a look-alike letter typed in the wrong script.
inline bool hasMixedScriptWord(std::string_view text) {
    bool cyrillic = false;
    bool latin = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (isCyrillic(cp)) {
            cyrillic = true;
        } else if (isLatin(cp)) {
            latin = true;
        } else {
            cyrillic = latin = false;
        }
        if (cyrillic && latin) return true;
    }
    return false;
}

}  // namespace orvanta::testing
