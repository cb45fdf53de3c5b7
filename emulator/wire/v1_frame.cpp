/*
 * Builds v1 frames around data that is copied in unescaped, so a receiver can find its end only
 * through the length byte.
 */
#include "emulator/wire/v1_frame.hpp"

namespace orvanta::emulator::v1 {

std::uint8_t lrc(const Bytes& data) {
    // Starting from the length covers it too: data 10 20 (hex) gives 02 ^ 10 ^ 20 = 32.
    auto sum = static_cast<std::uint8_t>(data.size());
    for (std::uint8_t b : data) sum ^= b;
    return sum;
}

Bytes answerFrame(const Bytes& data, bool prefix) {
    Bytes frame;
    frame.reserve(data.size() + 5);
    if (prefix) frame.push_back(PREFIX);
    frame.push_back(ACK);
    frame.push_back(STX);
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(lrc(data));
    return frame;
}

Bytes plainFrame(const Bytes& data) {
    Bytes frame;
    frame.reserve(data.size() + 1);
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

}  // namespace orvanta::emulator::v1
