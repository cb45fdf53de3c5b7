#pragma once
// Bytes as hexadecimal text and back.
#include <cstddef>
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

// The length of "0A FF" for `count` bytes: 3n-1, 0 for none.
constexpr std::size_t spacedHexSize(std::size_t count) noexcept { return count == 0 ? 0 : count * 3 - 1; }
// Writes "0A FF" for `count` bytes into `out`, which has room for spacedHexSize(count).
void writeSpacedHex(const std::uint8_t* data, std::size_t count, char* out) noexcept;

}  // namespace ventrix
