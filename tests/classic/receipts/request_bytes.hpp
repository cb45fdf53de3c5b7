#pragma once
// Pieces of a request as the emulator's journal keeps it: code, password, then the arguments.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanta::test {

// Where the arguments of a one-byte command begin, behind the code and the password.
inline constexpr std::size_t kRequestArguments = 5;

// `size` bytes from `at`, or nothing when the request is shorter.
inline std::vector<std::uint8_t> requestSlice(const std::vector<std::uint8_t>& request, std::size_t at,
                                              std::size_t size) {
    if (at + size > request.size()) return {};
    return {request.begin() + static_cast<std::ptrdiff_t>(at), request.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

// The password a one-byte command carries.
inline std::uint32_t requestPassword(const std::vector<std::uint8_t>& request) {
    if (request.size() < kRequestArguments) return 0;
    return std::uint32_t{request[1]} | std::uint32_t{request[2]} << 8 | std::uint32_t{request[3]} << 16 |
           std::uint32_t{request[4]} << 24;
}

}  // namespace orvanta::test
