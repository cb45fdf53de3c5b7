#pragma once
// Conversions between UTF-8 (the library's own texts), Windows-1251 (the registers' texts on
// the wire) and CP866 (older devices and one fiscal-storage text).
//
// Every function takes a byte string and returns a new one; none keeps state of its own or
// throws (except when memory runs out), and all may run on any thread at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventrix {

// What a byte says of the UTF-8 character it begins: how many bytes the character has (0 for a
// byte that begins none: a continuation byte, an overlong lead, a lead past U+10FFFF) and the
// range its second byte must fall in, which rules out overlong forms, surrogates and code points
// past U+10FFFF; every later byte is a continuation byte (0x80 to 0xBF).
struct Utf8Lead {
    std::size_t length;
    std::uint8_t low;
    std::uint8_t high;
};
Utf8Lead utf8Lead(std::uint8_t lead) noexcept;

// The length of the valid UTF-8 character that begins at `text[at]` (1 for ASCII), 0 when none
// validly does there, a character cut off by the end of the text included.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at) noexcept;

// One byte per input byte: ASCII as it is, the Cyrillic letters and the few symbols both code
// pages share moved to their place, every other byte of 0x80 and above as a blank.
std::string cp1251ToCp866(std::string_view text);
std::string cp866ToCp1251(std::string_view text);

// Windows-1251 to UTF-8. The one byte the code page leaves unassigned, 0x98, becomes a blank
// and the rest of the text is converted as usual. `ok`, when given, is set to true.
std::string cp1251ToUtf8(std::string_view text, bool* ok = nullptr);

// CP866 to UTF-8, through Windows-1251.
std::string cp866ToUtf8(std::string_view text);

// UTF-8 to Windows-1251. A character without a Windows-1251 byte becomes `replacement`; with
// replacement 0 it fails the whole text instead. A text that ends inside a character gets one
// `replacement` for it (with 0: the converted part is kept, and `ok` stays false). A byte that
// cannot begin a character here (a stray continuation byte, an overlong lead 0xC0/0xC1, the
// lead of a four-byte character) fails the whole text whatever the replacement. A failed text
// is returned empty with `ok` false; `ok` true means the whole text was converted, each
// character to its own byte or to `replacement`.
std::string utf8ToCp1251(std::string_view text, bool* ok = nullptr, char replacement = '?');

// UTF-8 to Windows-1251 that never fails a text: a character the code page lacks (four-byte
// characters included) and a byte that begins no well-formed character each become `mark`,
// and a character cut off at the very end of the text is dropped.
std::string utf8ToCp1251Marked(std::string_view text, char mark);

// UTF-8 to CP866: unmappable characters become blanks; a text that fails comes back empty.
std::string utf8ToCp866(std::string_view text);

}  // namespace ventrix
