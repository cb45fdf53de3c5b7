#pragma once
// The root of the driver's exceptions: a result code of the shared result-code space and the
// message the user finally sees. It lives with the texts, the lowest layer of the driver's
// own, so that every layer above (the message formats included) fails the same way.
#include <cstdint>
#include <exception>
#include <string>

namespace orvanta {

class Exception : public std::exception {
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

}  // namespace orvanta
