#pragma once
// What every answer decoder promises over any bytes: it succeeds, or fails with -9 (answer too
// short) or -11 (answer to another command), and never leaves the stream past its end.
#include <cstdlib>

#include "device/protocol/byte_stream.hpp"
#include "device/protocol/exceptions.hpp"

template <class Decode>
void checkDecoding(const orvanta::ByteStream& stream, Decode&& decode) {
    try {
        decode();
    } catch (const orvanta::Exception& e) {
        if (e.code() != -9 && e.code() != -11) {
            std::abort();
        }
    }
    if (stream.position() > stream.size()) {
        std::abort();
    }
}
