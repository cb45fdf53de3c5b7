#include "device/services/ofd/ofd_answer.hpp"

#include <algorithm>

namespace orvanta {

OfdAnswer::OfdAnswer() : bytes_(kFirstReadSize, 0) {}

std::size_t OfdAnswer::roomSize() const noexcept {
    if (tooLong()) return 0;
    // The counts are compared before they are subtracted: received never passes the buffer.
    if (received_ >= bytes_.size()) return 0;
    return bytes_.size() - received_;
}

void OfdAnswer::received(std::size_t count) {
    received_ += std::min(count, roomSize());
    if (expected_ != 0 || received_ < kHeaderSize) return;
    const std::size_t bodySize = bytes_[kLengthOffset] | std::size_t{bytes_[kLengthOffset + 1]} << 8;
    expected_ = kHeaderSize + bodySize;
    if (tooLong()) return;
    // A first read that brought more than the answer: what follows it is no part of it.
    received_ = std::min(received_, expected_);
    bytes_.resize(expected_, 0);
}

}  // namespace orvanta
