#pragma once
// The driver's exceptions: a result code of the shared result-code space (0 success, positive
// codes the register's own, negative codes the driver's) and the message the user finally sees.
// They live with the texts, the lowest layer of the driver's own, so that every layer above
// (the message formats included) fails the same way.
//
// A public header: an application catches these by type (property accessors and the irregular
// members of classic_interface let them out), so the classes, their type information and their
// vtables are exported from the shared library. It includes standard headers only.
#include <cstdint>
#include <exception>
#include <string>

// Marks what the shared library exports; everything else is built hidden.
#ifndef ORVANTA_PUBLIC
#define ORVANTA_PUBLIC __attribute__((visibility("default")))
#endif

namespace orvanta {

class ORVANTA_PUBLIC Exception : public std::exception {
public:
    Exception(std::int32_t code, const char* message);
    Exception(std::int32_t code, std::string message);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    const char* what() const noexcept override;
    std::int32_t code() const noexcept { return code_; }

private:
    std::int32_t code_;
    std::string message_;
};

// A failed command or operation: a result code with its text. The text is looked up in the
// process's language when the exception is made, so it stays what the user was first shown.
// At the boundary only this exception (and so an `OutOfRangeException`) passes its own code
// on; every other one becomes the generic failure.
class ORVANTA_PUBLIC BadCommandResultException : public Exception {
public:
    explicit BadCommandResultException(std::int32_t code);
    BadCommandResultException(std::int32_t code, std::string message);
    BadCommandResultException(const BadCommandResultException&) = default;
    ~BadCommandResultException() override;
};

// A value outside what its field or its buffer can hold: always code -9.
class ORVANTA_PUBLIC OutOfRangeException : public BadCommandResultException {
public:
    explicit OutOfRangeException(std::string message);
    OutOfRangeException(const OutOfRangeException&) = default;
    ~OutOfRangeException() override;
};

}  // namespace orvanta
