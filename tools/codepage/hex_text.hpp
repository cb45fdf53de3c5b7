#pragma once
// Bytes as hexadecimal text and back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ventrix {

// Reads the hexadecimal digits of `text` in pairs (high four bits first), skipping every other
// character, so "0A FF", "0a:ff" and "0AFF" give the same two bytes; an unpaired last digit
// is dropped.
std::vector<std::uint8_t> hexToBytes(std::string_view text);

// "0AFF", "0aff" with `lowerCase`, "0A FF" with `spaced` (one blank between pairs).
std::string toHexString(const std::vector<std::uint8_t>& bytes, bool lowerCase = false, bool spaced = false);

}  // namespace ventrix
