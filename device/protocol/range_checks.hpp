#pragma once
// The checks through which operations take caller values into command fields.
//
// A value inside its field's range comes back (narrowed where the field is narrower); any
// other value fails with code -9 and "Invalid property <name>" in the process language, so a
// wrong price or tax group ends the operation with a clear result before anything is sent.
// Nothing is scaled or rounded here: that is the operation's own step after the check.
// The property checks take any record with `get()` (the effective value), so the layers that
// build commands from properties use them without depending on the property store.
#include <cstdint>
#include <string_view>

#include "device/protocol/exceptions.hpp"

namespace orvanta {

// Fails with -9 and "Invalid property <name>" in the process language.
[[noreturn]] void throwInvalidProperty(std::string_view name);
// Fails with -12, the text of an operation the driver does not carry out.
[[noreturn]] void throwNotSupported();

// lower <= value <= upper; a NaN is no value inside any bounds.
double checkedDouble(double value, double lower, double upper, std::string_view name);
std::int32_t checkedRange0To6(std::int32_t value, std::string_view name);
std::int32_t checkedByte(std::int32_t value, std::string_view name);
std::int32_t checkedRange9999(std::int32_t value, std::string_view name);
std::int32_t checkedDigit(std::int32_t value, std::string_view name);
std::int64_t checkedTenDigits(std::int64_t value, std::string_view name);
// Money: the 5-byte fields hold 0 to 2^40 - 1.
std::int64_t checkedFortyBits(std::int64_t value, std::string_view name);

template <class Record>
std::uint8_t checkedByteProperty(const Record& property, std::string_view name) {
    return static_cast<std::uint8_t>(checkedByte(property.get(), name));
}

template <class Record>
std::uint16_t checkedWordProperty(const Record& property, std::string_view name) {
    const std::int32_t value = property.get();
    if (value < 0 || value > 0xFFFF) throwInvalidProperty(name);
    return static_cast<std::uint16_t>(value);
}

// Every 64-bit value fits; the check exists so that every property reaches a command field
// the same way.
template <class Record>
std::int64_t checkedInt64Property(const Record& property, std::string_view /*name*/) {
    return property.get();
}

}  // namespace orvanta
