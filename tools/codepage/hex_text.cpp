#include "tools/codepage/hex_text.hpp"

#include <array>
#include <bit>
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

// A byte's two digits as a little-endian word holds them: the first at the lower address.
constexpr auto kDigitPairs = [] {
    std::array<std::uint16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(kUpperDigits[b >> 4]) |
                                              static_cast<std::uint8_t>(kUpperDigits[b & 0x0F]) << 8);
    return table;
}();

}  // namespace

void writeSpacedHex(const std::uint8_t* data, std::size_t count, char* out) noexcept {
    if (count == 0) return;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes read at once, twelve characters written in two stores. A group always has
        // a byte after it, which its last blank stands before.
        constexpr std::uint64_t blank = ' ';
        for (; i + 4 < count; i += 4, out += 12) {
            std::uint32_t in;
            std::memcpy(&in, data + i, sizeof in);
            const auto pair = [in](int k) -> std::uint64_t { return kDigitPairs[(in >> (8 * k)) & 0xFF]; };
            const std::uint64_t first = pair(0) | blank << 16 | pair(1) << 24 | blank << 40 | pair(2) << 48;
            const auto second = static_cast<std::uint32_t>(blank | pair(3) << 8 | blank << 24);
            std::memcpy(out, &first, sizeof first);
            std::memcpy(out + 8, &second, sizeof second);
        }
    }
    // Each store's fourth byte falls on the next pair's first digit, which overwrites it.
    for (; i + 1 < count; ++i, out += 3) std::memcpy(out, kSpacedPairs[data[i]].data(), 4);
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
