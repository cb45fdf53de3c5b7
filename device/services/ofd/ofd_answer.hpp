#pragma once
// The operator's answer as it comes off the wire: a 30-byte header whose bytes 24 and 25 hold
// the length of the body behind it (16 bits, little-endian), then that body. The whole answer,
// header included, goes back into the fiscal storage.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanta {

class OfdAnswer {
public:
    static constexpr std::size_t kHeaderSize = 30;
    static constexpr std::size_t kLengthOffset = 24;
    // The fiscal storage takes an answer of at most this many bytes: its size travels in 16 bits.
    static constexpr std::size_t kMaxSize = 0xFFFF;
    // Room for the first reads, before the header says how long the answer is.
    static constexpr std::size_t kFirstReadSize = 1024;

    OfdAnswer();

    // Where the next read may put its bytes, and how many it may put there: the rest of the
    // answer once the header is in, else the rest of the first buffer. Nothing once the
    // answer is complete or too long.
    std::uint8_t* room() noexcept { return bytes_.data() + received_; }
    std::size_t roomSize() const noexcept;
    // Counts `count` bytes read into `room()` (at most `roomSize()` of them are taken). Bytes
    // past the declared answer are dropped.
    void received(std::size_t count);

    // Everything the header declared has come.
    bool complete() const noexcept { return expected_ != 0 && received_ == expected_; }
    // The header declares more than the fiscal storage can take.
    bool tooLong() const noexcept { return expected_ > kMaxSize; }
    std::size_t receivedSize() const noexcept { return received_; }
    // The whole answer's size once the header is in; 0 before.
    std::size_t expectedSize() const noexcept { return expected_; }
    // The answer; complete only when `complete()`.
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t received_ = 0;
    std::size_t expected_ = 0;
};

}  // namespace orvanta
