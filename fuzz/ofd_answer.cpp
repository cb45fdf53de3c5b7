// The OFD sender's receiving of the operator's answer over whatever the server sends: a
// 30-byte header whose bytes 24 and 25 declare the body's length, then the body, arriving in
// pieces of any size. Reading never passes the buffer; an answer is complete exactly when the
// declared bytes have come, holds exactly them, and is never one the fiscal storage cannot take.
//
// Input: what the server sends as pieces, each a length byte and that many bytes (the last
// piece may be cut short). One read takes at most the rest of the current piece and at most
// the room the answer offers; an empty piece is a read that found nothing in time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/services/ofd/ofd_answer.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvanta::OfdAnswer answer;
    std::vector<std::uint8_t> taken;  // every byte the answer accepted, in order
    std::size_t at = 0;
    while (at < size && !answer.complete() && !answer.tooLong()) {
        const std::size_t pieceLength = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* piece = data + at + 1;
        at += 1 + pieceLength;
        std::size_t used = 0;
        do {
            const std::size_t room = answer.roomSize();
            FUZZ_CHECK(room <= orvanta::OfdAnswer::kMaxSize);
            const std::size_t n = std::min(room, pieceLength - used);
            const std::size_t before = answer.receivedSize();
            std::memcpy(answer.room(), piece + used, n);
            answer.received(n);
            FUZZ_CHECK(answer.receivedSize() >= before);
            FUZZ_CHECK(answer.receivedSize() <= before + n);
            taken.insert(taken.end(), piece + used, piece + used + (answer.receivedSize() - before));
            used += n;
            if (n == 0) break;
        } while (used < pieceLength && !answer.complete() && !answer.tooLong());
    }

    FUZZ_CHECK(answer.receivedSize() == taken.size());
    if (answer.expectedSize() != 0) {
        FUZZ_CHECK(taken.size() >= orvanta::OfdAnswer::kHeaderSize);
        const std::size_t declared = taken[24] | std::size_t{taken[25]} << 8;
        FUZZ_CHECK(answer.expectedSize() == orvanta::OfdAnswer::kHeaderSize + declared);
        if (!answer.tooLong()) FUZZ_CHECK(answer.receivedSize() <= answer.expectedSize());
    } else {
        FUZZ_CHECK(taken.size() < orvanta::OfdAnswer::kHeaderSize);
    }
    if (answer.complete()) {
        FUZZ_CHECK(!answer.tooLong());
        FUZZ_CHECK(answer.bytes().size() == answer.expectedSize());
        FUZZ_CHECK(answer.bytes().size() <= orvanta::OfdAnswer::kMaxSize);
        FUZZ_CHECK(answer.bytes() == taken);
    }
    return 0;
}
