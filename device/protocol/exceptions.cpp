#include "device/protocol/exceptions.hpp"

#include <utility>

#include "device/protocol/base_response.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta {

BadCommandResultException::BadCommandResultException(std::int32_t code)
    : Exception(code, errorText(code, currentLanguage())) {}

BadCommandResultException::BadCommandResultException(std::int32_t code, std::string message)
    : Exception(code, std::move(message)) {}

BadCommandResultException::~BadCommandResultException() = default;

OutOfRangeException::OutOfRangeException(std::string message)
    : BadCommandResultException(kResultOutOfRange, std::move(message)) {}

OutOfRangeException::~OutOfRangeException() = default;

LogicException::LogicException(std::int32_t code, const char* message) : Exception(code, message) {}

LogicException::~LogicException() = default;

void throwIfFailed(const BaseResponse& response) {
    if (response.result != 0) {
        throw BadCommandResultException(response.result);
    }
}

}  // namespace orvanta
