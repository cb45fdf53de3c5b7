#pragma once
// The checks through which operations take caller values into command fields.
//
// A value inside its field's range comes back (narrowed where the field is narrower); any
// other value fails with code -9 and "Invalid property <name>" in the process language, so a
// wrong price or tax group ends the operation with a clear result before anything is sent.
// Nothing is scaled or rounded here: that is the operation's own step after the check.
#include <cstdint>
#include <string_view>

#include "device/protocol/exceptions.hpp"

namespace orvanta {

// Fails with -9 and "Invalid property <name>" in the process language.
[[noreturn]] void throwInvalidProperty(std::string_view name);

// lower <= value <= upper; a NaN is no value inside any bounds.
double checkedDouble(double value, double lower, double upper, std::string_view name);
// Money: the 5-byte fields hold 0 to 2^40 - 1.
std::int64_t checkedFortyBits(std::int64_t value, std::string_view name);

}  // namespace orvanta
