// The conversions between the caller's buffers and the members' values, and the error line of a
// failed call.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <spdlog/logger.h>

#include "bindings/c/c_functions.hpp"
#include "tools/log/logger.hpp"

namespace c_binding {

void reportFailure(const char* function, const char* text) noexcept {
    try {
        // Asked for on the first failure only: the first logger of the process fixes where the log
        // goes, and a C caller may still be about to give its log receiver.
        static const std::shared_ptr<spdlog::logger> logger = ventrix::getLogger("classic_interface_c");
        logger->error("{}: {}", function, text);
    } catch (...) {
        // Nothing is left to report a failure of the log through.
    }
}

std::size_t copyText(const std::string& value, char* buffer, std::size_t capacity) noexcept {
    if (buffer == nullptr || capacity == 0) return value.size();
    const std::size_t n = std::min(capacity - 1, value.size());
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return value.size();
}

std::size_t copyBytes(const std::vector<std::uint8_t>& value, std::uint8_t* buffer, std::size_t capacity) noexcept {
    const std::size_t n = buffer == nullptr ? 0 : std::min(capacity, value.size());
    if (n != 0) std::memcpy(buffer, value.data(), n);
    return value.size();
}

bool textArgument(const char* text, int length, std::string& value, const char*& refusal) {
    if (length < -1) {
        refusal = "a text length below -1";
        return false;
    }
    if (length == 0) {
        value.clear();
        return true;
    }
    if (text == nullptr) {
        refusal = "a null text with a length other than 0";
        return false;
    }
    if (length == -1) value.assign(text);
    else value.assign(text, static_cast<std::size_t>(length));
    return true;
}

bool bytesArgument(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& value,
                   const char*& refusal) {
    if (length == 0) {
        value.clear();
        return true;
    }
    if (data == nullptr) {
        refusal = "null data with a length other than 0";
        return false;
    }
    value.assign(data, data + length);
    return true;
}

}  // namespace c_binding
