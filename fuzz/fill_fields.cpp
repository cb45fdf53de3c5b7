// The answer head of random bytes: the expected command code (two bytes, least significant
// first), then the answer. Decoding may only succeed or fail with -9 (answer too short) or
// -11 (answer to another command).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/protocol/base_response.hpp"
#include "fuzz/decode_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto expected = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::vector<std::uint8_t> answer(data + 2, data + size);
    orvanta::ByteStream stream(answer);
    stream.setPosition(orvanta::ByteStream::Position(0));
    orvanta::BaseOperatorNumberResponse response;
    checkDecoding(stream, [&] {
        const bool fieldsFollow = orvanta::BaseOperatorNumberResponse::fillFields(stream, expected, response);
        if (fieldsFollow != (response.result == 0) || (response.result == -11) == (response.command == expected)) {
            std::abort();
        }
    });
    return 0;
}
