#include "device/protocol/answer_secrets.hpp"

#include <algorithm>

#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"

namespace orvanta {
namespace {

bool inSecret(std::span<const ByteStream::SecretRange> secrets, std::size_t offset) {
    return std::any_of(secrets.begin(), secrets.end(), [offset](const ByteStream::SecretRange& r) {
        return offset >= r.offset && offset < std::size_t{r.offset} + r.size;
    });
}

constexpr std::size_t kPacketHeader = 5;  // start byte, LEN, SEQ

}  // namespace

V1AnswerSecrets::V1AnswerSecrets(const std::uint8_t* buffer, std::size_t size, bool plainTransfer,
                                 std::span<const ByteStream::SecretRange> secrets)
    : SecretFinder(buffer, size), buffer_(buffer), plainTransfer_(plainTransfer), secrets_(secrets) {}

bool V1AnswerSecrets::isSecret(const std::uint8_t* p) const {
    // The first byte is in place whenever a later one is asked about: reads fill the buffer
    // from its start.
    const std::size_t dataStart = plainTransfer_ ? 1 : (buffer_[0] == ProtocolV1::PREFIX ? 4 : 3);
    const auto offset = static_cast<std::size_t>(p - buffer_);
    return offset >= dataStart && inSecret(secrets_, offset - dataStart);
}

V2AnswerSecrets::V2AnswerSecrets(const std::uint8_t* buffer, std::size_t size, std::size_t decoded,
                                 std::span<const ByteStream::SecretRange> secrets)
    : SecretFinder(buffer + decoded, size - decoded),
      buffer_(buffer),
      decoded_(decoded),
      secrets_(secrets),
      walk_(start()) {}

V2AnswerSecrets::Walk V2AnswerSecrets::start() const { return {buffer_ + decoded_, decoded_, decoded_ > 0, false}; }

bool V2AnswerSecrets::isSecret(const std::uint8_t* p) const {
    if (p < walk_.next) {
        if (p == walk_.next - 1) return lastSecret_;
        walk_ = start();
    }
    for (; walk_.next <= p; ++walk_.next) {
        const std::uint8_t b = *walk_.next;
        std::size_t index;
        if (b == ProtocolV2::START) {
            // Never secret itself; what follows is a packet of its own.
            walk_.inPacket = true;
            walk_.escaped = false;
            walk_.index = 1;
            lastSecret_ = false;
            continue;
        }
        if (walk_.escaped) {
            index = walk_.index - 1;  // the second byte of an escape pair stands for the same byte
            walk_.escaped = false;
        } else {
            index = walk_.index++;
            walk_.escaped = b == ProtocolV2::ESCAPE;
        }
        lastSecret_ = walk_.inPacket && index >= kPacketHeader && inSecret(secrets_, index - kPacketHeader);
    }
    return lastSecret_;
}

}  // namespace orvanta
