#include "tools/codepage/code_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ventrix {
namespace {

// The characters of Windows-1251 bytes 0x80 to 0xFF as Unicode code points; 0 marks 0x98,
// which the code page leaves unassigned.
constexpr std::array<std::uint16_t, 128> kCp1251CodePoints{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// A character's UTF-8 bytes packed into one number, first byte most significant
// (А, U+0410, is 0xD090). Only two- and three-byte characters occur in the table.
constexpr std::uint32_t packedUtf8(std::uint32_t cp) {
    if (cp < 0x800) return (0xC0 | cp >> 6) << 8 | (0x80 | (cp & 0x3F));
    return (0xE0 | cp >> 12) << 16 | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0x80 | (cp & 0x3F));
}

constexpr std::array<std::uint32_t, 128> kCp1251Utf8 = [] {
    std::array<std::uint32_t, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = kCp1251CodePoints[i] ? packedUtf8(kCp1251CodePoints[i]) : 0;
    return table;
}();

// Windows-1251 and CP866 bytes of the same character beyond the Cyrillic alphabet.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 12> kSharedSymbols{{
    {0xA8, 0xF0},  // Ё
    {0xB8, 0xF1},  // ё
    {0xAA, 0xF2},  // Є
    {0xBA, 0xF3},  // є
    {0xAF, 0xF4},  // Ї
    {0xBF, 0xF5},  // ї
    {0xA1, 0xF6},  // Ў
    {0xA2, 0xF7},  // ў
    {0xB0, 0xF8},  // degree sign
    {0x95, 0xF9},  // bullet
    {0xB7, 0xFA},  // middle dot
    {0xB9, 0xFC},  // numero sign
}};

using ByteMap = std::array<char, 256>;

constexpr ByteMap kCp1251ToCp866 = [] {
    ByteMap map{};
    for (int b = 0; b < 256; ++b) map[b] = static_cast<char>(b < 0x80 ? b : ' ');
    for (int b = 0xC0; b <= 0xEF; ++b) map[b] = static_cast<char>(b - 0x40);  // А..Я, а..п
    for (int b = 0xF0; b <= 0xFF; ++b) map[b] = static_cast<char>(b - 0x10);  // р..я
    for (auto [cp1251, cp866] : kSharedSymbols) map[cp1251] = static_cast<char>(cp866);
    return map;
}();

constexpr ByteMap kCp866ToCp1251 = [] {
    ByteMap map{};
    for (int b = 0; b < 256; ++b) map[b] = static_cast<char>(b < 0x80 ? b : ' ');
    for (int b = 0xC0; b < 256; ++b) {
        auto to = static_cast<std::uint8_t>(kCp1251ToCp866[b]);
        if (to != ' ') map[to] = static_cast<char>(b);
    }
    for (auto [cp1251, cp866] : kSharedSymbols) map[cp866] = static_cast<char>(cp1251);
    return map;
}();

std::string mapBytes(std::string_view text, const ByteMap& map) {
    std::string out(text.size(), '\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [&map](char c) { return map[static_cast<std::uint8_t>(c)]; });
    return out;
}

// From a packed UTF-8 character back to its Windows-1251 byte. Two-byte characters, the
// Cyrillic letters among them, are found by direct index; the few three-byte ones (typographic
// signs) by binary search.
class Cp1251ReverseMap {
public:
    Cp1251ReverseMap() {
        for (std::size_t i = 0; i < kCp1251Utf8.size(); ++i) {
            const std::uint32_t packed = kCp1251Utf8[i];
            const auto byte = static_cast<std::uint8_t>(0x80 + i);
            if (packed == 0) continue;
            if (packed <= 0xFFFF)
                twoByte_[twoByteIndex(packed >> 8, packed & 0xFF)] = byte;
            else
                threeByte_.emplace_back(packed, byte);
        }
        std::sort(threeByte_.begin(), threeByte_.end());
    }

    // The byte, or -1 when the character has none.
    int find(std::uint32_t packed) const {
        if (packed <= 0xFFFF) {
            const std::uint32_t second = packed & 0xFF;
            if (second < 0x80 || second > 0xBF) return -1;
            const std::uint8_t byte = twoByte_[twoByteIndex(packed >> 8, second)];
            return byte ? byte : -1;
        }
        auto it = std::lower_bound(threeByte_.begin(), threeByte_.end(), std::pair{packed, std::uint8_t{0}});
        return it != threeByte_.end() && it->first == packed ? it->second : -1;
    }

private:
    // Lead bytes 0xC0 to 0xDF by their low five bits, continuation bytes by their low six.
    static std::size_t twoByteIndex(std::uint32_t lead, std::uint32_t second) {
        return (lead & 0x1F) << 6 | (second & 0x3F);
    }

    std::array<std::uint8_t, 32 * 64> twoByte_{};
    std::vector<std::pair<std::uint32_t, std::uint8_t>> threeByte_;
};

const Cp1251ReverseMap& reverseMap() {
    static const Cp1251ReverseMap map;
    return map;
}

// Bytes that may begin a character, by how many bytes follow; -1 where none may.
constexpr std::array<std::int8_t, 256> kFollowing = [] {
    std::array<std::int8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : -1;
    return table;
}();

}  // namespace

std::string cp1251ToCp866(std::string_view text) { return mapBytes(text, kCp1251ToCp866); }

std::string cp866ToCp1251(std::string_view text) { return mapBytes(text, kCp866ToCp1251); }

std::string cp1251ToUtf8(std::string_view text, bool* ok) {
    if (ok) *ok = false;
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        const std::uint32_t packed = kCp1251Utf8[b - 0x80];
        if (packed == 0) {
            // A register sends 0x98 now and then; the text around it is still good.
            out += ' ';
            continue;
        }
        if (packed > 0xFFFF) out += static_cast<char>(packed >> 16);
        out += static_cast<char>(packed >> 8 & 0xFF);
        out += static_cast<char>(packed & 0xFF);
    }
    if (ok) *ok = true;
    return out;
}

std::string cp866ToUtf8(std::string_view text) { return cp1251ToUtf8(cp866ToCp1251(text)); }

std::string utf8ToCp1251(std::string_view text, bool* ok, char replacement) {
    if (ok) *ok = false;
    const auto& map = reverseMap();
    std::string out;
    out.reserve(text.size());
    std::uint32_t packed = 0;
    int pending = 0;
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (pending == 0) {
            const int following = kFollowing[b];
            if (following == 0) {
                out += c;
                continue;
            }
            if (following < 0) return {};
            packed = b;
            pending = following;
            continue;
        }
        packed = packed << 8 | b;
        if (--pending) continue;
        if (const int byte = map.find(packed); byte >= 0) {
            out += static_cast<char>(byte);
        } else if (replacement) {
            out += replacement;
        } else {
            return {};
        }
    }
    if (pending) {
        if (!replacement) return out;  // what came before the cut-off character, not complete
        out += replacement;
    }
    if (ok) *ok = true;
    return out;
}

std::string utf8ToCp866(std::string_view text) { return cp1251ToCp866(utf8ToCp1251(text, nullptr, ' ')); }

}  // namespace ventrix
