/*
 * Implements the driver's exceptions, each pairing a result code with a message stored when it is
 * thrown. The derived constructors pass both down to the base, and what() only hands back the
 * stored text.
 */
#include "texts/driver_exception.hpp"

#include <utility>

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta {

// A null message becomes an empty text, because building a std::string from a null pointer is
// undefined.
Exception::Exception(std::int32_t code, const char* message) : code_(code), message_(message != nullptr ? message : "") {}

Exception::Exception(std::int32_t code, std::string message) : code_(code), message_(std::move(message)) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return message_.c_str(); }

BadCommandResultException::BadCommandResultException(std::int32_t code)
    : Exception(code, errorText(code, currentLanguage())) {}

BadCommandResultException::BadCommandResultException(std::int32_t code, std::string message)
    : Exception(code, std::move(message)) {}

BadCommandResultException::~BadCommandResultException() = default;

// The out-of-range code, -9 (the protocol layer names it kResultOutOfRange).
OutOfRangeException::OutOfRangeException(std::string message) : BadCommandResultException(-9, std::move(message)) {}

OutOfRangeException::~OutOfRangeException() = default;

}  // namespace orvanta
