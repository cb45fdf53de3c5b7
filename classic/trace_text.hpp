#pragma once
// How values appear in call traces.
//
// A setter's argument goes through the stream (`std::boolalpha`, six significant digits for a
// double); a getter's result through fmt ("`{}`": the shortest text of a double). Either way
// the five enumerations show the enumerator's name from the catalogue, or nothing for a
// number that names none, bytes show as "00 AB FF", and a text shows its control bytes as
// \xNN, so that no property value or answer can split a trace line or forge another one. A
// text or bytes whose trace form would pass `kTracedValueLimit` show that much of it and then
// "... (N bytes)", N the value's size: one 50 MB text must not make one 50 MB line, past the
// size of a whole log file. The value itself is never cut.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/compile.h>
#include <fmt/ostream.h>

#include "classic/classic_interface.h"

// The enumerator's name, or nothing for a number that names none.
std::ostream& operator<<(std::ostream& out, classic_interface::TBarcodeAlignment value);
std::ostream& operator<<(std::ostream& out, classic_interface::TBinaryConversion value);
std::ostream& operator<<(std::ostream& out, classic_interface::TCodePage value);
std::ostream& operator<<(std::ostream& out, classic_interface::TConnectionType value);
std::ostream& operator<<(std::ostream& out, classic_interface::TFinishDocumentMode value);

// The enumerator's name, empty for a number that names none.
std::string_view enumeratorName(classic_interface::TBarcodeAlignment value) noexcept;
std::string_view enumeratorName(classic_interface::TBinaryConversion value) noexcept;
std::string_view enumeratorName(classic_interface::TCodePage value) noexcept;
std::string_view enumeratorName(classic_interface::TConnectionType value) noexcept;
std::string_view enumeratorName(classic_interface::TFinishDocumentMode value) noexcept;

// fmt would print these unscoped enumerations as their numbers; they go in by their name.
template <>
struct fmt::formatter<classic_interface::TBarcodeAlignment> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<classic_interface::TBinaryConversion> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<classic_interface::TCodePage> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<classic_interface::TConnectionType> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<classic_interface::TFinishDocumentMode> : fmt::ostream_formatter {};

// The most characters of one value a trace line shows.
inline constexpr std::size_t kTracedValueLimit = 64 * 1024;

// Bytes as a user reads them: two upper-case digits per byte, one blank between bytes. A
// wrapper of its own rather than a formatter of the vector, which would meet fmt's range
// formatter wherever both are seen.
struct TracedBytes {
    const std::vector<std::uint8_t>& bytes;
};
std::ostream& operator<<(std::ostream& out, TracedBytes value);

template <>
struct fmt::formatter<TracedBytes> : fmt::formatter<std::string_view> {
    fmt::format_context::iterator format(TracedBytes value, fmt::format_context& context) const;
};

// A text with its control bytes (below 0x20, and 0x7F) as \xNN.
struct TracedText {
    std::string_view text;
};
std::ostream& operator<<(std::ostream& out, TracedText value);

template <>
struct fmt::formatter<TracedText> : fmt::formatter<std::string_view> {
    fmt::format_context::iterator format(TracedText value, fmt::format_context& context) const;
};

// What a trace writes for a value: itself, or its wrapper for bytes and texts.
template <class T>
const T& traced(const T& value) noexcept {
    return value;
}
inline TracedText traced(const std::string& value) noexcept { return {value}; }
inline TracedBytes traced(const std::vector<std::uint8_t>& value) noexcept { return {value}; }

// A getter's result text: the value between grave accents, as fmt writes it.
template <class T>
std::string resultTraceText(const T& value) {
    // Integers and flags, the getters' common case, written straight into the text: the same
    // characters as fmt's, without its machinery.
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "`true`" : "`false`";
    } else if constexpr (std::is_integral_v<T>) {
        const fmt::format_int digits(value);
        std::string text;
        text.reserve(digits.size() + 2);
        text += '`';
        text.append(digits.data(), digits.size());
        text += '`';
        return text;
    } else if constexpr (std::is_floating_point_v<T>) {
        return fmt::format(FMT_COMPILE("`{}`"), value);
    } else {
        return fmt::format("`{}`", traced(value));
    }
}
