#pragma once
// Decoding literal answer bytes in the tests of the answer layouts.
#include <gtest/gtest.h>

#include "tests/device/answers/answer_decoders.hpp"

namespace orvanta::testing {

// The answer `fields` after a successful head for `code`, decoded as `Response`. `preset`
// fills what the command's reader would set before decoding.
template <class Response>
Response decodeFields(std::uint16_t code, const Bytes& fields, std::uint32_t* left = nullptr,
                      void (*preset)(Response&) = nullptr) {
    Bytes bytes = answerFor(code, fields);
    ByteStream stream(bytes);
    stream.setPosition(ByteStream::Position(0));
    Response response;
    if (preset != nullptr) {
        preset(response);
    }
    EXPECT_TRUE(Response::fillFields(stream, code, response));
    EXPECT_EQ(response.result, 0);
    EXPECT_EQ(response.commandCode(), code);
    if (left != nullptr) {
        *left = stream.remaining();
    }
    return response;
}

inline Bytes text(const std::string& characters, std::size_t width) {
    Bytes out(characters.begin(), characters.end());
    out.resize(width, 0);
    return out;
}

}  // namespace orvanta::testing
