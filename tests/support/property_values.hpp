#pragma once
// Values for tests that walk every property row: the text of any accessor's value, and a value
// other than the current one, different for each row.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/codepage/hex_text.hpp"

namespace testsupport {

// A getter's value as text, whatever its type.
template <typename T>
std::string valueText(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) return "\"" + value + "\"";
    else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) return "[" + ventrix::toHexString(value, false, true) + "]";
    else if constexpr (std::is_same_v<T, bool>) return value ? "true" : "false";
    else if constexpr (std::is_enum_v<T>) return "enum " + std::to_string(static_cast<int>(value));
    else return std::to_string(value);
}

// A value other than `current`, different for each row `i`; unsigned ones above the signed
// range, so the stored bit pattern is negative.
template <typename T>
T distinctValue(const T& current, int i) {
    if constexpr (std::is_same_v<T, std::string>) return "value " + std::to_string(i);
    else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) return {0xA5, static_cast<std::uint8_t>(i)};
    else if constexpr (std::is_same_v<T, bool>) return !current;
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(50 + i);
    else if constexpr (std::is_same_v<T, unsigned int>) return 3000000000u + static_cast<unsigned>(i);
    else if constexpr (std::is_same_v<T, unsigned long long>) return (1ULL << 63) + static_cast<unsigned>(i);
    else if constexpr (std::is_same_v<T, double>) return 0.5 + i;
    else if constexpr (sizeof(T) == 8) return (T{1} << 40) + i;
    else return static_cast<T>(100000 + i);
}

}  // namespace testsupport
