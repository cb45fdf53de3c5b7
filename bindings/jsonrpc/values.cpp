/*
 * Turns property values into JSON and back: byte vectors through base64 look-up tables, texts cut
 * at a NUL, enumerations by name or number, and numbers by strict kind. The readers of a JSON
 * value test its kind through stringOf, int64_from_json or double_from_json and throw before a
 * result exists. 32-bit integers and numeric enumerations both pass word_from_json's range check.
 * The tables are constants fixed at compile time, so calls share no changing state.
 */
#include "bindings/jsonrpc/values.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/json/string.hpp>
#include <boost/system/system_error.hpp>
#include <fmt/format.h>

#include "bindings/jsonrpc/error.hpp"
#include "classic/trace_text.hpp"

namespace json_rpc {

namespace {

namespace iterators = boost::archive::iterators;

// Base64 by tables, a group of bytes at a time: the archive iterators move one bit group per
// step through three adaptors, several times the cost of the bytes themselves.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: half of a three-byte group per look-up.
constexpr auto kBase64Pairs = [] {
    std::array<std::array<char, 2>, 4096> table{};
    // The high six bits pick the first character and the low six the second, so 1 gives "AB".
    for (int v = 0; v < 4096; ++v) table[v] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 0x3F]};
    return table;
}();

// The six bits of every character: its place in the alphabet, zero for '=' wherever it stands,
// and -1 for every other byte, which ends the decoding.
constexpr auto kBase64Values = [] {
    std::array<std::int8_t, 256> table{};
    // Filled with -1 first, so that a byte not set below counts as refused; 0 would read as 'A'.
    table.fill(-1);
    for (int v = 0; v < 64; ++v) table[static_cast<unsigned char>(kBase64Alphabet[v])] = static_cast<std::int8_t>(v);
    table['='] = 0;
    return table;
}();

[[noreturn]] void refuseBase64() {
    throw iterators::dataflow_exception(iterators::dataflow_exception::invalid_base64_character);
}

// The bits of `count` characters (up to four), the first character's highest; throws for a
// character outside the alphabet and '='.
std::uint32_t base64Bits(const char* text, std::size_t count) {
    std::uint32_t bits = 0;
    int refused = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int value = kBase64Values[static_cast<unsigned char>(text[i])];
        // Table values are 0 to 63 or -1, so the OR turns negative exactly when some character was
        // refused; one test after the loop then covers the group.
        refused |= value;
        // The mask keeps a refused character's -1 from spilling over the bits already gathered.
        bits = bits << 6 | static_cast<std::uint32_t>(value & 0x3F);
    }
    if (refused < 0) refuseBase64();
    return bits;
}

// The bytes before the first NUL byte.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The reference points into `value` itself and holds only while that value lives unchanged.
const boost::json::string& stringOf(const boost::json::value& value) {
    if (!value.is_string()) throw_kind_error(kind_error::not_string);
    return value.get_string();
}

// One catalogue row. A name is looked up together with its enumeration, so equal names in two
// enumerations do not clash.
struct Enumerator {
    std::string_view enumeration;
    std::string_view name;
    int value;
};

constexpr Enumerator kEnumerators[] = {
#define ORVANTA_ENUMERATOR(enumeration, enumerator, value) {#enumeration, #enumerator, value},
#include "catalogue/enum_rows.inc"
#undef ORVANTA_ENUMERATOR
};

// Ties a C++ type to the text in its rows' enumeration column. The specializations must spell that
// text exactly, or enum_from_name finds no row for the type.
template <classic_enumeration E>
constexpr std::string_view kEnumerationName = "";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TBarcodeAlignment> = "TBarcodeAlignment";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TBinaryConversion> = "TBinaryConversion";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TCodePage> = "TCodePage";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TConnectionType> = "TConnectionType";
template <>
constexpr std::string_view kEnumerationName<classic_interface::TFinishDocumentMode> = "TFinishDocumentMode";

template <classic_enumeration E>
boost::json::value enumToJson(E value) {
    // An empty name means that the value has no enumerator, so the number goes out instead.
    const std::string_view name = enumeratorName(value);
    if (name.empty()) return static_cast<std::int64_t>(static_cast<int>(value));
    return boost::json::string(name);
}

}  // namespace

boost::json::value to_base64(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* in = bytes.data();
    const std::size_t whole = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    boost::json::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, and none give 0.
    text.resize((bytes.size() + 2) / 3 * 4);
    char* out = text.data();
    for (std::size_t i = 0; i < whole; ++i, in += 3, out += 4) {
        // The bytes 4D 61 6E form 0x4D616E; its halves 0x4D6 and 0x16E look up "TW" and "Fu".
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        std::memcpy(out, kBase64Pairs[group >> 12].data(), 2);
        std::memcpy(out + 2, kBase64Pairs[group & 0xFFF].data(), 2);
    }
    // The last bits are filled with zeros on their right, and '=' pads the text to whole groups.
    if (rest != 0) {
        // `in` now stands past the whole groups. in[1] is read only when two bytes remain; a lone
        // 4D gives 0x4D0000 and so "TQ==".
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
        std::memcpy(out, kBase64Pairs[group >> 12].data(), 2);
        out[2] = rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        out[3] = '=';
    }
    return text;
}

std::vector<std::uint8_t> from_base64(const boost::json::value& value) {
    const boost::json::string& text = stringOf(value);
    // Its last byte would need bits the text does not hold.
    if (text.size() % 4 == 1) refuseBase64();
    const char* in = text.data();
    const std::size_t whole = text.size() / 4;
    const std::size_t rest = text.size() % 4;
    // Two characters give one byte and three give two; the bits left over are dropped.
    std::vector<std::uint8_t> bytes(whole * 3 + (rest == 0 ? 0 : rest - 1));
    std::uint8_t* out = bytes.data();
    for (std::size_t i = 0; i < whole; ++i, in += 4, out += 3) {
        // The throw for a refused character comes before this group is written, and the partly
        // filled vector is discarded with it.
        const std::uint32_t bits = base64Bits(in, 4);
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        out[2] = static_cast<std::uint8_t>(bits);
    }
    if (rest != 0) {
        // Moves the bits to where a full group has them: two characters hold 12 bits and shift by
        // 12, three hold 18 and shift by 6.
        const std::uint32_t bits = base64Bits(in, rest) << (6 * (4 - rest));
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        if (rest == 3) out[1] = static_cast<std::uint8_t>(bits >> 8);
    }
    // Each '=' at the end stands for a byte that is not there, however the text was cut.
    const std::string_view view(text.data(), text.size());
    const std::size_t lastOther = view.find_last_not_of('=');
    // Text of '=' alone, or empty text, has no other character, so its whole length counts as
    // padding.
    const std::size_t padding = lastOther == std::string_view::npos ? view.size() : view.size() - lastOther - 1;
    // "TQ==" decodes to three bytes and loses two; "TQ=" decodes to two and loses one. The minimum
    // keeps the size from wrapping below zero, as "====" has four '=' for three bytes. An '='
    // before other characters stays as zero bits.
    bytes.resize(bytes.size() - std::min(padding, bytes.size()));
    return bytes;
}

std::string string_from_json(const boost::json::value& value) {
    const boost::json::string& text = stringOf(value);
    // The view carries the length explicitly, since a JSON string may hold NUL bytes inside.
    return std::string(beforeNul(std::string_view(text.data(), text.size())));
}

boost::json::value string_to_json(std::string_view text) { return boost::json::string(beforeNul(text)); }

boost::json::value enum_to_json(classic_interface::TBarcodeAlignment value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TBinaryConversion value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TCodePage value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TConnectionType value) { return enumToJson(value); }
boost::json::value enum_to_json(classic_interface::TFinishDocumentMode value) { return enumToJson(value); }

template <classic_enumeration E>
E enum_from_name(std::string_view name) {
    for (const Enumerator& row : kEnumerators) {
        // A linear search in which the first matching row wins.
        if (row.enumeration == kEnumerationName<E> && row.name == name) return static_cast<E>(row.value);
    }
    throw boost::system::system_error(make_error_code(error::invalid_params),
                                      fmt::format("invalid enum string value: {}", name));
}

template <classic_enumeration E>
E enum_from_json(const boost::json::value& value) {
    // The number is not checked against the enumerators. The 32-bit check admits both signed and
    // unsigned forms, so -1 and 4294967295 give the same value.
    if (value.is_int64()) return static_cast<E>(static_cast<int>(word_from_json(value)));
    const boost::json::string& text = stringOf(value);
    return enum_from_name<E>(std::string_view(text.data(), text.size()));
}

#define ORVANTA_JSON_ENUMERATION(type)                                                              \
    template classic_interface::type enum_from_name<classic_interface::type>(std::string_view);     \
    template classic_interface::type enum_from_json<classic_interface::type>(const boost::json::value&);
// The template bodies are visible only in this source, so each enumeration needs its line here for
// other sources to link against them.
ORVANTA_JSON_ENUMERATION(TBarcodeAlignment)
ORVANTA_JSON_ENUMERATION(TBinaryConversion)
ORVANTA_JSON_ENUMERATION(TCodePage)
ORVANTA_JSON_ENUMERATION(TConnectionType)
ORVANTA_JSON_ENUMERATION(TFinishDocumentMode)
#undef ORVANTA_JSON_ENUMERATION

std::int64_t int64_from_json(const boost::json::value& value) {
    // Tests the stored kind, not the size: even a small number held as uint64 is refused.
    if (!value.is_int64()) throw_kind_error(kind_error::not_int64);
    return value.get_int64();
}

double double_from_json(const boost::json::value& value) {
    // An integer is not widened: 5 is refused where 5.0 is taken.
    if (!value.is_double()) throw_kind_error(kind_error::not_double);
    return value.get_double();
}

std::uint32_t word_from_json(const boost::json::value& value) {
    const std::int64_t number = int64_from_json(value);
    // Both limits widen to int64, so the comparison is exact. Accepted are -2147483648 to
    // 4294967295.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::uint32_t>::max()) {
        throw boost::system::system_error(make_error_code(error::invalid_params),
                                          fmt::format("not a 32-bit number: {}", number));
    }
    // Negative numbers wrap modulo 2^32: -1 becomes 4294967295, which from_json<int> casts back to
    // -1.
    return static_cast<std::uint32_t>(number);
}

}  // namespace json_rpc
