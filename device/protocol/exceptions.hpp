#pragma once
// The failures that travel inside the driver above the transports: the exception classes an
// application sees (texts/driver_exception.hpp), the driver's own broken assumption, the
// result codes the protocol layer reports itself and the check of an answer's result.
#include <cstdint>
#include <string>

#include "texts/driver_exception.hpp"

namespace orvanta {

struct BaseResponse;

// Result codes the protocol layer reports itself.
inline constexpr std::int32_t kResultIoError = -1;
inline constexpr std::int32_t kResultOutOfRange = -9;
inline constexpr std::int32_t kResultProtocolError = -11;
inline constexpr std::int32_t kResultInvalidCommand = 51;
inline constexpr std::int32_t kResultBadLength = 126;
// The register's answer to a command its model does not know: the driver falls back on
// built-in answers or stops asking.
inline constexpr std::int32_t kResultCommandNotSupported = 55;

// A broken assumption of the driver itself; reaches the application as the generic failure.
class LogicException : public Exception {
public:
    LogicException(std::int32_t code, const char* message);
    LogicException(const LogicException&) = default;
    ~LogicException() override;
};

// Throws a `BadCommandResultException` made from the answer's result when it is not 0.
void throwIfFailed(const BaseResponse& response);

}  // namespace orvanta
