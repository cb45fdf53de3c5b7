/*
 * Serializes a command into a scratch buffer, then copies those bytes into a frame as alternating
 * plain and secret runs, so the secret marks carry over.
 */
#include "device/protocol/request_scratch.hpp"

#include <span>

namespace orvanta {

namespace {

std::vector<std::uint8_t>& cleared(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    return bytes;
}

}  // namespace

// `stream_` picks its buffer by asking `hold_`, so `inner_` and `hold_` must stay declared before
// it.
RequestScratch::Request::Request(RequestScratch& scratch, const BaseCommand& command, const CommandContext& context)
    : hold_(scratch.writing_), stream_(cleared(hold_.keptWasFree() ? scratch.kept_ : inner_)) {
    command.serialize(stream_, &context);
}

void RequestScratch::Request::writeTo(ByteStream& frame) const {
    const std::uint8_t* data = stream_.buffer().data();
    std::uint32_t done = 0;
    for (const auto& secret : stream_.secretRanges()) {  // written in order, so ascending
        if (secret.offset < done) continue;
        // Ten bytes with a secret at offset 1, size 4, go out as 1 plain, 4 secret, 5 plain.
        frame.write(std::span(data + done, secret.offset - done));
        frame.writeSecret(std::span(data + secret.offset, secret.size));
        done = secret.offset + secret.size;
    }
    frame.write(std::span(data + done, stream_.size() - done));
}

}  // namespace orvanta
