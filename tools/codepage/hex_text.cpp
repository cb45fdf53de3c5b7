#include "tools/codepage/hex_text.hpp"

#include <array>
#include <cstring>

namespace ventrix {
namespace {

constexpr std::array<std::int8_t, 256> kDigitValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int d = 0; d < 10; ++d) table['0' + d] = static_cast<std::int8_t>(d);
    for (int d = 0; d < 6; ++d) {
        table['A' + d] = static_cast<std::int8_t>(10 + d);
        table['a' + d] = static_cast<std::int8_t>(10 + d);
    }
    return table;
}();

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// A byte's two upper-case digits and the blank after them, as one four-byte store.
constexpr auto kSpacedPairs = [] {
    std::array<std::array<char, 4>, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = {kUpperDigits[b >> 4], kUpperDigits[b & 0x0F], ' ', 0};
    return table;
}();

}  // namespace

void writeSpacedHex(const std::uint8_t* data, std::size_t count, char* out) noexcept {
    if (count == 0) return;
    // Each store's fourth byte falls on the next pair's first digit, which overwrites it.
    for (std::size_t i = 0; i + 1 < count; ++i, out += 3) std::memcpy(out, kSpacedPairs[data[i]].data(), 4);
    std::memcpy(out, kSpacedPairs[data[count - 1]].data(), 2);
}

std::vector<std::uint8_t> hexToBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        const int digit = kDigitValue[static_cast<std::uint8_t>(c)];
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return bytes;
}

std::string toHexString(const std::vector<std::uint8_t>& bytes, bool lowerCase, bool spaced) {
    if (bytes.empty()) return {};
    if (spaced && !lowerCase) {
        std::string out(spacedHexSize(bytes.size()), ' ');
        writeSpacedHex(bytes.data(), bytes.size(), out.data());
        return out;
    }
    const char* digits = lowerCase ? "0123456789abcdef" : kUpperDigits;
    const std::size_t step = spaced ? 3 : 2;
    std::string out(bytes.size() * step - (spaced ? 1 : 0), ' ');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[i * step] = digits[bytes[i] >> 4];
        out[i * step + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace ventrix
