#pragma once
// Reading UTF-8 texts letter by letter, for the invariants over every vocabulary row.
#include <optional>
#include <string>
#include <string_view>

namespace vocabularytest {

// The code points of `text`, or nothing when it is not well-formed UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);

bool isCyrillicLetter(char32_t c);
bool isLatinLetter(char32_t c);

// The first word of `text` that holds both Cyrillic and Latin letters (a look-alike letter
// typed in the wrong alphabet), or an empty text when there is none. Words are the runs of
// letters and digits.
std::string mixedAlphabetWord(const std::u32string& text);

}  // namespace vocabularytest
