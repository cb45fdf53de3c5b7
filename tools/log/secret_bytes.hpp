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

// Secret bytes whose places are known only once the bytes before them have arrived: a
// password inside an answer frame lies after a prefix byte or not, after stuffed bytes or
// not. A finder covers a region of memory on this thread while it lives, and the dumps ask it
// about each byte of the region as they make their text, when those bytes are in place.
class SecretFinder {
public:
    SecretFinder(const void* region, std::size_t size);
    virtual ~SecretFinder();
    SecretFinder(const SecretFinder&) = delete;
    SecretFinder& operator=(const SecretFinder&) = delete;

    // Asked only about bytes inside the region; within one dump in ascending order.
    virtual bool isSecret(const std::uint8_t* p) const = 0;

    bool covers(const std::uint8_t* p) const { return p >= begin_ && p < end_; }
    const std::uint8_t* regionBegin() const { return begin_; }
    const std::uint8_t* regionEnd() const { return end_; }

private:
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
};

// True when the byte at `p` lies in a range the current thread has marked secret, or a finder
// of this thread tells it is secret.
bool isSecretByte(const void* p);

// "01 02 ** ** 05": upper-case hex pairs separated by `separator`, secret bytes as "**".
std::string secretAwareHex(const std::uint8_t* data, std::size_t size, const char* separator = " ");
// The same text appended to `out`, for a line built in place.
void appendSecretAwareHex(std::string& out, const std::uint8_t* data, std::size_t size,
                          std::string_view separator = " ");

}  // namespace ventrix
