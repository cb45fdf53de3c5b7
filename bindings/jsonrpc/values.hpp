#pragma once
// How property values cross the binding as JSON values.
//
// A setter never converts between JSON kinds: which kind a number has was settled where the
// request text was parsed. So each reader below tests the kind and raises the kind error of its
// type for any other, before any member of the interface runs. No reader ever calls one of
// Boost.JSON's `as_*()` accessors, which would throw `std::invalid_argument` instead.
//
// Texts are byte strings, copied as they stand and cut at their first NUL byte both ways.
// Byte vectors are base64 (RFC 4648, standard alphabet, '=' padding). The five enumerations
// go by their enumerators' names from the catalogue, or as numbers where they have none.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/json/value.hpp>

#include "classic/classic_interface.h"

namespace json_rpc {

template <class T>
concept classic_enumeration = std::same_as<T, classic_interface::TBarcodeAlignment> ||
                              std::same_as<T, classic_interface::TBinaryConversion> ||
                              std::same_as<T, classic_interface::TCodePage> ||
                              std::same_as<T, classic_interface::TConnectionType> ||
                              std::same_as<T, classic_interface::TFinishDocumentMode>;

// Bytes as base64 text; the empty vector gives the empty string.
boost::json::value to_base64(const std::vector<std::uint8_t>& bytes);
// A string of base64 text as bytes. Not a string: kind error 32. A character outside the
// alphabet and '=' (nothing is skipped), or a length that leaves 1 when divided by 4:
// `boost::archive::iterators::dataflow_exception`.
std::vector<std::uint8_t> from_base64(const boost::json::value& value);

// The JSON string's bytes before its first NUL byte; not a string: kind error 32.
std::string string_from_json(const boost::json::value& value);
// A JSON string of the text's bytes before its first NUL byte.
boost::json::value string_to_json(std::string_view text);

// The enumerator's name, or the number (sign-extended) for a value that has none.
boost::json::value enum_to_json(classic_interface::TBarcodeAlignment value);
boost::json::value enum_to_json(classic_interface::TBinaryConversion value);
boost::json::value enum_to_json(classic_interface::TCodePage value);
boost::json::value enum_to_json(classic_interface::TConnectionType value);
boost::json::value enum_to_json(classic_interface::TFinishDocumentMode value);

// The value an exact name (same length, same bytes) stands for; any other text throws the
// system_error of `invalid_params`, whose own text names it.
template <classic_enumeration E>
E enum_from_name(std::string_view name);

// An int64 in the 32-bit range as the number it is, named or not; a string by its name
// (`enum_from_name`); any other kind, uint64 and double included: kind error 32.
template <classic_enumeration E>
E enum_from_json(const boost::json::value& value);

// The number kinds, tested without conversion: an int64 (kind error 33 otherwise), a double
// (kind error 35 otherwise).
std::int64_t int64_from_json(const boost::json::value& value);
double double_from_json(const boost::json::value& value);

// The low 32 bits of an int64 for an `int`, `unsigned int` or enumeration property. A number
// that is neither a signed nor an unsigned 32-bit value would otherwise set a different number
// than the one sent (4294967297 as 1), so it is refused with `invalid_params`.
std::uint32_t word_from_json(const boost::json::value& value);

// What a getter writes for a value of the member's declared type.
inline boost::json::value to_json(int value) { return static_cast<std::int64_t>(value); }
inline boost::json::value to_json(unsigned int value) { return static_cast<std::uint64_t>(value); }
inline boost::json::value to_json(long long value) { return static_cast<std::int64_t>(value); }
inline boost::json::value to_json(unsigned long long value) { return static_cast<std::uint64_t>(value); }
inline boost::json::value to_json(bool value) { return value; }
inline boost::json::value to_json(double value) { return value; }
inline boost::json::value to_json(const std::string& value) { return string_to_json(value); }
inline boost::json::value to_json(const std::vector<std::uint8_t>& value) { return to_base64(value); }
template <classic_enumeration E>
boost::json::value to_json(E value) {
    return enum_to_json(value);
}

// What a setter passes on for a value of the member's declared argument type.
template <class T>
T from_json(const boost::json::value& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return int64_from_json(value) != 0;
    } else if constexpr (std::is_same_v<T, int>) {
        return static_cast<int>(word_from_json(value));
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        return word_from_json(value);
    } else if constexpr (std::is_same_v<T, long long>) {
        return int64_from_json(value);
    } else if constexpr (std::is_same_v<T, unsigned long long>) {
        return static_cast<unsigned long long>(int64_from_json(value));
    } else if constexpr (std::is_same_v<T, double>) {
        return double_from_json(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return string_from_json(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        return from_base64(value);
    } else {
        static_assert(classic_enumeration<T>, "no JSON form for this type");
        return enum_from_json<T>(value);
    }
}

}  // namespace json_rpc
