// Every answer decoder over random bytes. The first byte picks the decoder; when the second
// is even the rest follows a successful head for the decoder's command, otherwise the rest
// is the whole answer. Decoding may only succeed or fail with -9 or -11.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/decode_check.hpp"
#include "tests/device/answers/answer_decoders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto& decoders = orvanta::testing::answerDecoders();
    const auto& decoder = decoders[data[0] % decoders.size()];
    const std::vector<std::uint8_t> rest(data + 2, data + size);
    std::vector<std::uint8_t> answer = (data[1] % 2 == 0) ? orvanta::testing::answerFor(decoder.code, rest) : rest;
    orvanta::ByteStream stream(answer);
    stream.setPosition(orvanta::ByteStream::Position(0));
    checkDecoding(stream, [&] { decoder.decode(stream); });
    return 0;
}
