#include "texts/driver_exception.hpp"

namespace orvanta {

Exception::Exception(std::int32_t code, const char* message) : code_(code), message_(message != nullptr ? message : "") {}

Exception::Exception(std::int32_t code, std::string message) : code_(code), message_(std::move(message)) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return message_.c_str(); }

}  // namespace orvanta
