#pragma once
// The failures that travel inside the driver above the transports.
//
// Every exception carries a result code of the shared result-code space (0 success, positive
// codes the register's own, negative codes the driver's) and the message the user finally
// sees. At the boundary only a `BadCommandResultException` (and so an `OutOfRangeException`)
// passes its own code on; every other exception becomes the generic failure.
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

// A failed command: a result code with its text. The text is looked up in the process's
// language when the exception is made, so it stays what the user was first shown.
class BadCommandResultException : public Exception {
public:
    explicit BadCommandResultException(std::int32_t code);
    BadCommandResultException(std::int32_t code, std::string message);
    BadCommandResultException(const BadCommandResultException&) = default;
    ~BadCommandResultException() override;
};

// A value outside what its field or its buffer can hold: always code -9.
class OutOfRangeException : public BadCommandResultException {
public:
    explicit OutOfRangeException(std::string message);
    OutOfRangeException(const OutOfRangeException&) = default;
    ~OutOfRangeException() override;
};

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
