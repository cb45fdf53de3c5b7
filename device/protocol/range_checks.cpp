#include "device/protocol/range_checks.hpp"

#include <string>

#include "texts/language.hpp"
#include "texts/message_formats.hpp"

namespace orvanta {

namespace {

constexpr std::int32_t kInvalidPropertyMessage = 10;

// The unsigned checks compare the value's bit pattern, so a negative value fails.
std::int64_t unsignedAtMost(std::int64_t value, std::uint64_t upper, std::string_view name) {
    if (static_cast<std::uint64_t>(value) > upper) throwInvalidProperty(name);
    return value;
}

}  // namespace

void throwInvalidProperty(std::string_view name) {
    throw OutOfRangeException(formatMessage(kInvalidPropertyMessage, currentLanguage(), name));
}

double checkedDouble(double value, double lower, double upper, std::string_view name) {
    // Written so that a NaN, which compares false with everything, fails.
    if (!(value >= lower && value <= upper)) throwInvalidProperty(name);
    return value;
}

std::int64_t checkedFortyBits(std::int64_t value, std::string_view name) {
    return unsignedAtMost(value, (1ULL << 40) - 1, name);
}

}  // namespace orvanta
