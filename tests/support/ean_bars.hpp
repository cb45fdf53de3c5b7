#pragma once
// Reads EAN-8 and EAN-13 bars back into their digits, as a scanner would, so that a test can say
// what a printed line carries without asking the encoder that drew it.
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

// The digits of the EAN-8 or EAN-13 symbol in a printed dot line: one dot a module, dot d in
// bit 1 << (d mod 8) of byte d / 8, as the register holds its lines. Empty when the dots are no
// such symbol (its guards, digit codes or left-half parities wrong).
std::string eanDigitsOf(const std::vector<std::uint8_t>& line);

}  // namespace orvanta::test
