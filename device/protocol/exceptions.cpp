/*
 * Turns a non-zero result in an answer into an exception and defines the members of the driver's
 * own logic failure.
 */
#include "device/protocol/exceptions.hpp"

#include <utility>

#include "device/protocol/base_response.hpp"

namespace orvanta {

LogicException::LogicException(std::int32_t code, const char* message) : Exception(code, message) {}

LogicException::~LogicException() = default;

void throwIfFailed(const BaseResponse& response) {
    if (response.result != 0) {
        throw BadCommandResultException(response.result);
    }
}

}  // namespace orvanta
