/*
 * Range checks that hand a value back unchanged or leave by an exception, so they can sit inside
 * the expression that fills a command field. Most signed checks go through one inclusive
 * comparison; the digit, ten-digit and forty-bit checks compare as unsigned, where a single upper
 * bound also shuts out negatives. The double check does its own comparison.
 */
#include "device/protocol/range_checks.hpp"

#include <string>

#include "texts/language.hpp"
#include "texts/message_formats.hpp"

namespace orvanta {

namespace {

constexpr std::int32_t kInvalidPropertyMessage = 10;
constexpr std::int32_t kResultNotSupported = -12;

std::int32_t within(std::int32_t value, std::int32_t lower, std::int32_t upper, std::string_view name) {
    if (value < lower || value > upper) throwInvalidProperty(name);
    return value;
}

// The unsigned checks compare the value's bit pattern, so a negative value fails.
std::int64_t unsignedAtMost(std::int64_t value, std::uint64_t upper, std::string_view name) {
    // As unsigned, -1 becomes 2^64 - 1 and exceeds each bound used here, so no separate test
    // against zero is needed.
    if (static_cast<std::uint64_t>(value) > upper) throwInvalidProperty(name);
    return value;
}

}  // namespace

void throwInvalidProperty(std::string_view name) {
    throw OutOfRangeException(formatMessage(kInvalidPropertyMessage, currentLanguage(), name));
}

void throwNotSupported() { throw BadCommandResultException(kResultNotSupported); }

double checkedDouble(double value, double lower, double upper, std::string_view name) {
    // Written so that a NaN, which compares false with everything, fails.
    if (!(value >= lower && value <= upper)) throwInvalidProperty(name);
    return value;
}

std::int32_t checkedRange0To6(std::int32_t value, std::string_view name) { return within(value, 0, 6, name); }
std::int32_t checkedByte(std::int32_t value, std::string_view name) { return within(value, 0, 255, name); }
std::int32_t checkedRange9999(std::int32_t value, std::string_view name) { return within(value, -9999, 9999, name); }

std::int32_t checkedDigit(std::int32_t value, std::string_view name) {
    // The cast to 32 bits unsigned turns -1 into 4294967295, which is above 9 and fails; 0 to 9
    // pass through unchanged.
    return static_cast<std::int32_t>(unsignedAtMost(static_cast<std::uint32_t>(value), 9, name));
}

std::int64_t checkedTenDigits(std::int64_t value, std::string_view name) {
    return unsignedAtMost(value, 9999999999ULL, name);
}

std::int64_t checkedFortyBits(std::int64_t value, std::string_view name) {
    return unsignedAtMost(value, (1ULL << 40) - 1, name);
}

}  // namespace orvanta
