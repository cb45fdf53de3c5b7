#pragma once
// The secret bytes of an answer (a password read back) in what a framing receives.
//
// A command says where its answer's data carries secrets (`BaseCommand::secretAnswerBytes`).
// Where that data begins among the received bytes is known only once the bytes before it have
// arrived: behind the byte framing's optional prefix, behind stuffed bytes of the packet
// framing. So each framing covers its receive buffer with a finder that works the places out
// when the byte trace asks, after the bytes came in.
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/protocol/byte_stream.hpp"
#include "tools/log/secret_bytes.hpp"

namespace orvanta {

// An answer of the byte framing read into `buffer` from its first byte: the data follows the
// one length byte in plain transfer, else ACK, STX and LEN, and a prefix 0xFF when there is one.
class V1AnswerSecrets final : public ventrix::SecretFinder {
public:
    V1AnswerSecrets(const std::uint8_t* buffer, std::size_t size, bool plainTransfer,
                    std::span<const ByteStream::SecretRange> secrets);
    bool isSecret(const std::uint8_t* p) const override;

private:
    const std::uint8_t* buffer_;
    bool plainTransfer_;
    std::span<const ByteStream::SecretRange> secrets_;
};

// The packet framing's raw input, stuffed, arriving behind `decoded` bytes that are already
// unstuffed at the front of `buffer` (0: no start byte seen yet). A start byte begins a packet
// (the answer sent again begins another); its data follows LEN and SEQ.
class V2AnswerSecrets final : public ventrix::SecretFinder {
public:
    V2AnswerSecrets(const std::uint8_t* buffer, std::size_t size, std::size_t decoded,
                    std::span<const ByteStream::SecretRange> secrets);
    bool isSecret(const std::uint8_t* p) const override;

private:
    // Where the walk over the raw bytes stands: the next raw byte, the packet position of the
    // next unstuffed byte, whether a packet has begun and whether an escape waits for its pair.
    struct Walk {
        const std::uint8_t* next;
        std::size_t index;
        bool inPacket;
        bool escaped;
    };
    Walk start() const;

    const std::uint8_t* buffer_;
    std::size_t decoded_;
    std::span<const ByteStream::SecretRange> secrets_;
    // The dump asks about the bytes in order: the walk goes on from the last byte asked.
    mutable Walk walk_;
    mutable bool lastSecret_ = false;
};

}  // namespace orvanta
