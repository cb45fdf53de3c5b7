#include "tools/codepage/code_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Windows-1251 bytes of the two-byte UTF-8 characters, by the low five bits of the lead byte
// and the low six of the continuation byte; 0 where the code page has no byte (every byte of
// the table is 0x80 or above).
using TwoByteTable = std::array<std::uint8_t, 32 * 64>;
// The three-byte characters of the code page (dashes, quotes, the euro and numero signs, the
// trade mark) all lie in U+2000..U+2FFF, whose lead byte is 0xE2: by the low six bits of the
// second and third bytes.
using E2Table = std::array<std::uint8_t, 64 * 64>;
constexpr std::uint32_t kThreeByteLead = 0xE2;

constexpr TwoByteTable kTwoByte = [] {
    TwoByteTable table{};
    for (std::size_t i = 0; i < kCp1251Utf8.size(); ++i) {
        const std::uint32_t packed = kCp1251Utf8[i];
        if (packed != 0 && packed <= 0xFFFF) table[(packed >> 8 & 0x1F) << 6 | (packed & 0x3F)] = static_cast<std::uint8_t>(0x80 + i);
    }
    return table;
}();

constexpr E2Table kE2 = [] {
    E2Table table{};
    for (std::size_t i = 0; i < kCp1251Utf8.size(); ++i) {
        const std::uint32_t packed = kCp1251Utf8[i];
        if (packed <= 0xFFFF) continue;
        // Should the code page ever hold another lead, this table could not find it.
        if (packed >> 16 != kThreeByteLead) throw "a three-byte character outside U+2000..U+2FFF";
        table[(packed >> 8 & 0x3F) << 6 | (packed & 0x3F)] = static_cast<std::uint8_t>(0x80 + i);
    }
    return table;
}();

constexpr bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The Windows-1251 byte of the two-byte character lead, second; -1 when it has none (a second
// byte that is no continuation byte makes no character of the code page).
inline int twoByteCharacter(std::uint8_t lead, std::uint8_t second) {
    if (!isContinuation(second)) return -1;
    const std::uint8_t byte = kTwoByte[(lead & 0x1Fu) << 6 | (second & 0x3Fu)];
    return byte ? byte : -1;
}

// The same for a three-byte character; -1 unless its bytes are exactly one of the code page's.
inline int threeByteCharacter(std::uint8_t lead, std::uint8_t second, std::uint8_t third) {
    if (lead != kThreeByteLead || !isContinuation(second) || !isContinuation(third)) return -1;
    const std::uint8_t byte = kE2[(second & 0x3Fu) << 6 | (third & 0x3Fu)];
    return byte ? byte : -1;
}

// Bytes that may begin a character, by how many bytes follow; -1 where none may.
constexpr std::array<std::int8_t, 256> kFollowing = [] {
    std::array<std::int8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : -1;
    return table;
}();

// Each Windows-1251 byte as the UTF-8 bytes it stands for, in the order they are written, and
// how many there are: a character is stored with one four-byte copy and the output moves on
// by its length. 0x98 reads as a blank.
struct Utf8Of {
    std::array<char, 4> bytes;
    std::uint8_t length;
};

constexpr std::array<Utf8Of, 256> kUtf8Of = [] {
    std::array<Utf8Of, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const std::uint32_t packed = b < 0x80 ? static_cast<std::uint32_t>(b) : kCp1251Utf8[b - 0x80] ? kCp1251Utf8[b - 0x80] : ' ';
        Utf8Of& entry = table[b];
        entry.length = packed > 0xFFFF ? 3 : packed > 0xFF ? 2 : 1;
        for (int i = 0; i < entry.length; ++i)
            entry.bytes[i] = static_cast<char>(packed >> (8 * (entry.length - 1 - i)) & 0xFF);
    }
    return table;
}();

// Whether any of the eight bytes at `in` is 0x80 or above.
inline bool hasHighBit(const std::uint8_t* in) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    return (word & 0x8080808080808080u) != 0;
}

// Writes the UTF-8 bytes of Windows-1251 `byte` at `out` with one four-byte store (the bytes
// past the character's length are overwritten by the next one) and returns the end.
inline char* putUtf8Of(std::uint8_t byte, char* out) {
    const Utf8Of& character = kUtf8Of[byte];
    std::memcpy(out, character.bytes.data(), 4);
    return out + character.length;
}

// The length in UTF-8 of the Windows-1251 text [in, end).
std::size_t utf8LengthOf(const std::uint8_t* in, const std::uint8_t* end) {
    std::size_t length = static_cast<std::size_t>(end - in);
    const auto addLongerOf = [&length](std::uint8_t byte) { length += kUtf8Of[byte].length - 1u; };
    for (; end - in >= 8; in += 8) {
        if (!hasHighBit(in)) continue;
        for (int i = 0; i < 8; ++i) addLongerOf(in[i]);
    }
    for (; in < end; ++in) addLongerOf(*in);
    return length;
}

// Copies the run of ASCII bytes at `in` (eight at a time while it lasts) to `out`; both move
// past it. Register texts are mostly digits, Latin letters and blanks between the Cyrillic.
inline void copyAscii(const std::uint8_t*& in, const std::uint8_t* end, char*& out) {
    while (end - in >= 8 && !hasHighBit(in)) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
    }
    while (in < end && *in < 0x80) *out++ = static_cast<char>(*in++);
}

// The text without a character that its very end cuts off (the lead of a longer character
// among its last three bytes, with only continuation bytes after it).
std::size_t lengthWithoutCutOffEnd(const std::uint8_t* text, std::size_t size) {
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const std::uint8_t byte = text[size - back];
        if (isContinuation(byte)) continue;
        const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xC2 && byte <= 0xDF ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

const std::uint8_t* bytesOf(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::string cp1251ToCp866(std::string_view text) { return mapBytes(text, kCp1251ToCp866); }

std::string cp866ToCp1251(std::string_view text) { return mapBytes(text, kCp866ToCp1251); }

std::string cp1251ToUtf8(std::string_view text, bool* ok) {
    if (ok) *ok = false;
    const std::uint8_t* in = bytesOf(text);
    const std::uint8_t* const end = in + text.size();
    // The exact length first, so that the text holds no more room than it needs; the three
    // bytes beyond it take the last character's four-byte store.
    const std::size_t length = utf8LengthOf(in, end);
    std::string out(length + 3, '\0');
    char* o = out.data();
    // Eight bytes a step: an ASCII word is copied as it is, any other is converted byte by
    // byte without a branch (Cyrillic words and the blanks and digits between them mix too
    // finely for a branch per run to be guessed right).
    while (end - in >= 8) {
        if (!hasHighBit(in)) {
            std::memcpy(o, in, 8);
            o += 8;
        } else {
            for (int i = 0; i < 8; ++i) o = putUtf8Of(in[i], o);
        }
        in += 8;
    }
    while (in < end) o = putUtf8Of(*in++, o);
    out.resize(length);
    if (ok) *ok = true;
    return out;
}

std::string cp866ToUtf8(std::string_view text) { return cp1251ToUtf8(cp866ToCp1251(text)); }

std::string utf8ToCp1251(std::string_view text, bool* ok, char replacement) {
    if (ok) *ok = false;
    std::string out(text.size(), '\0');  // one byte per character at most
    const std::uint8_t* in = bytesOf(text);
    const std::uint8_t* const end = in + text.size();
    char* o = out.data();
    const auto converted = [&] {
        out.resize(static_cast<std::size_t>(o - out.data()));
        return std::move(out);
    };
    while (in < end) {
        copyAscii(in, end, o);
        if (in == end) break;
        const int following = kFollowing[*in];
        if (following < 0) return {};
        if (end - in <= following) {
            // The text ends inside this character.
            if (!replacement) return converted();
            *o++ = replacement;
            break;
        }
        // Continuation bytes are taken as they come; one that is none makes no character.
        const int byte = following == 1 ? twoByteCharacter(in[0], in[1]) : threeByteCharacter(in[0], in[1], in[2]);
        in += following + 1;
        if (byte >= 0) {
            *o++ = static_cast<char>(byte);
        } else if (replacement) {
            *o++ = replacement;
        } else {
            return {};
        }
    }
    if (ok) *ok = true;
    return converted();
}

std::string utf8ToCp1251Marked(std::string_view text, char mark) {
    const std::uint8_t* in = bytesOf(text);
    const std::uint8_t* const end = in + lengthWithoutCutOffEnd(in, text.size());
    std::string out(static_cast<std::size_t>(end - in), '\0');
    char* o = out.data();
    while (in < end) {
        copyAscii(in, end, o);
        if (in == end) break;
        const std::uint8_t lead = *in;
        const std::size_t left = static_cast<std::size_t>(end - in);
        int byte = -1;
        std::size_t length = 1;  // a byte that begins no character is marked on its own
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left >= 2 && isContinuation(in[1])) {
                length = 2;
                byte = twoByteCharacter(lead, in[1]);
            }
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (left >= 3 && isContinuation(in[1]) && isContinuation(in[2])) {
                length = 3;
                byte = threeByteCharacter(lead, in[1], in[2]);
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // Four-byte characters lie beyond the code page.
            if (left >= 4 && isContinuation(in[1]) && isContinuation(in[2]) && isContinuation(in[3])) length = 4;
        }
        *o++ = byte >= 0 ? static_cast<char>(byte) : mark;
        in += length;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string utf8ToCp866(std::string_view text) { return cp1251ToCp866(utf8ToCp1251(text, nullptr, ' ')); }

Utf8Lead utf8Lead(std::uint8_t lead) noexcept {
    if (lead < 0x80) return {1, 0x80, 0xBF};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead >= 0xE0 && lead <= 0xEF)
        return {3, static_cast<std::uint8_t>(lead == 0xE0 ? 0xA0 : 0x80), static_cast<std::uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
    if (lead >= 0xF0 && lead <= 0xF4)
        return {4, static_cast<std::uint8_t>(lead == 0xF0 ? 0x90 : 0x80), static_cast<std::uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
    return {0, 0, 0};
}

std::size_t utf8CharacterLength(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const Utf8Lead lead = utf8Lead(byte(at));
    if (lead.length <= 1) return lead.length;
    if (at + lead.length > text.size()) return 0;
    if (byte(at + 1) < lead.low || byte(at + 1) > lead.high) return 0;
    for (std::size_t k = 2; k < lead.length; ++k)
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    return lead.length;
}

}  // namespace ventrix
