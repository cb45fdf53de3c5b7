#pragma once
// Enumerations of declarative documents travel as their names.
#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

namespace orvanta::swagger::enums {

// A text that names no value of its enumeration.
class invalid_enum_value : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The index of the first name equal to `text` (byte for byte), or the table's size.
inline std::size_t findEnumName(std::span<const std::string_view> table, std::string_view text) {
    return static_cast<std::size_t>(std::find(table.begin(), table.end(), text) - table.begin());
}

}  // namespace orvanta::swagger::enums
