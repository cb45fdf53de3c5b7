#pragma once
// Secret bytes in a byte trace.
//
// A writer that puts a password (or any other secret) into a frame marks the memory range of
// those bytes for as long as the frame is being written and logged. Every byte dump of the
// library (the transport trace, the exchange lines) asks `isSecretByte` for each byte and shows
// a marked one as "**", so no secret reaches a log line in the clear. Marks are per thread:
// the thread that writes the frame is the one that logs it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ventrix {

class SecretBytes {
public:
    // Marks [data, data + size) as secret on this thread until the guard is destroyed.
    SecretBytes(const void* data, std::size_t size);
    ~SecretBytes();
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

private:
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
};

// True when the byte at `p` lies in a range the current thread has marked secret.
bool isSecretByte(const void* p);

// "01 02 ** ** 05": upper-case hex pairs separated by `separator`, secret bytes as "**".
std::string secretAwareHex(const std::uint8_t* data, std::size_t size, const char* separator = " ");
// The same text appended to `out`, for a line built in place.
void appendSecretAwareHex(std::string& out, const std::uint8_t* data, std::size_t size,
                          std::string_view separator = " ");

}  // namespace ventrix
