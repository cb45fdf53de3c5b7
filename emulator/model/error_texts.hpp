#pragma once
// The register's own texts for its result codes, as command 0x6B hands them out.
#include <cstdint>
#include <string_view>

namespace orvanta::emulator {

// ASCII, so it is the same in Windows-1251. Codes without a text of their own get
// "Unknown error".
std::string_view errorText(std::uint8_t code);

}  // namespace orvanta::emulator
