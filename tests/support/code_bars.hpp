#pragma once
// Reads Code 128 and Code 39 bars back into their text, as a scanner would, so that a test can
// say what a printed line carries without asking the encoder that drew it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {

// The text of the Code 128 symbol in a printed dot line (dot d in bit 1 << (d mod 8) of byte
// d / 8, as the register holds its lines; any whole number of dots a module), its check
// symbol verified. None when the dots are no such symbol, or carry a function character this
// reader does not read (FNC1 to FNC4).
std::optional<std::string> code128TextOf(const std::vector<std::uint8_t>& line);

// The text between the start and stop characters of the Code 39 symbol in a printed dot line,
// laid out as for code128TextOf. None when the dots are no such symbol.
std::optional<std::string> code39TextOf(const std::vector<std::uint8_t>& line);

}  // namespace orvanta::test
