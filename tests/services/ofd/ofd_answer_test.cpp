// The operator's answer as it comes off the wire, in whatever pieces.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "device/services/ofd/ofd_answer.hpp"

namespace orvanta {
namespace {

// Checks how OfdAnswer sizes itself from the length the answer's header declares, whatever the
// size of the reads. answerDeclaring builds the wire bytes as a running count 1, 2, 3 and so on,
// with the body length low byte first at offsets 24 and 25. receive plays the socket: it copies a
// piece into room(), reports it with received(), and stops when roomSize() falls to 0 or the wire
// runs dry. The table then compares the flags and sizes with 30 header bytes plus the declared
// body.
std::vector<std::uint8_t> answerDeclaring(std::size_t body, std::size_t sent) {
    std::vector<std::uint8_t> bytes(sent);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    if (sent > 25) {
        bytes[24] = static_cast<std::uint8_t>(body);
        bytes[25] = static_cast<std::uint8_t>(body >> 8);
    }
    return bytes;
}

// Feeds `wire` in pieces of at most `piece` bytes, as far as the answer takes them.
OfdAnswer receive(const std::vector<std::uint8_t>& wire, std::size_t piece) {
    OfdAnswer answer;
    for (std::size_t at = 0; at < wire.size() && answer.roomSize() > 0;) {
        // roomSize() bounds the copy and is asked again in every round, since received() changes
        // it. What is left on the wire once the room is 0 stays unread.
        const std::size_t n = std::min({piece, answer.roomSize(), wire.size() - at});
        std::copy_n(wire.begin() + static_cast<std::ptrdiff_t>(at), n, answer.room());
        answer.received(n);
        at += n;
    }
    return answer;
}

struct Case {
    const char* name;
    std::size_t body;   // declared
    std::size_t sent;   // bytes on the wire
    std::size_t piece;  // largest read
    bool complete;
    bool tooLong;
    std::size_t received;
    std::size_t expected;
};

class OfdAnswerReceiving : public ::testing::TestWithParam<Case> {};

TEST_P(OfdAnswerReceiving, FollowsTheDeclaredLength) {
    const Case& c = GetParam();
    const auto wire = answerDeclaring(c.body, c.sent);
    const OfdAnswer answer = receive(wire, c.piece);
    EXPECT_EQ(answer.complete(), c.complete);
    EXPECT_EQ(answer.tooLong(), c.tooLong);
    EXPECT_EQ(answer.receivedSize(), c.received);
    EXPECT_EQ(answer.expectedSize(), c.expected);
    if (c.complete) {
        EXPECT_EQ(answer.bytes(), std::vector<std::uint8_t>(wire.begin(), wire.begin() + 30 + c.body));
    }
}

// With 29 bytes the header is still incomplete, so the expected size stays 0. The limit falls
// between two neighbours: 65505 + 30 = 65535 is taken, 65506 + 30 = 65536 is too long although
// only 1024 bytes came.
INSTANTIATE_TEST_SUITE_P(
    Answers, OfdAnswerReceiving,
    ::testing::Values(Case{"WholeInOneRead", 10, 40, 1024, true, false, 40, 40},
                      Case{"OneByteAtATime", 10, 40, 1, true, false, 40, 40},
                      Case{"HeaderOnly", 0, 30, 7, true, false, 30, 30},
                      Case{"ShortBody", 20, 40, 1024, false, false, 40, 50},
                      Case{"ShortHeader", 10, 29, 1024, false, false, 29, 0},
                      Case{"SurplusInTheFirstReadIsDropped", 10, 200, 1024, true, false, 40, 40},
                      Case{"SurplusInLaterReadsIsNeverRead", 2000, 2100, 1024, true, false, 2030, 2030},
                      Case{"LongerThanTheFirstBuffer", 5000, 5030, 300, true, false, 5030, 5030},
                      Case{"TheLargestTheStorageTakes", 0xFFFF - 30, 0xFFFF, 4096, true, false, 0xFFFF, 0xFFFF},
                      Case{"OneByteTooLong", 0xFFFF - 29, 1024, 1024, false, true, 1024, 0x10000},
                      Case{"DeclaredLongestIsTooLong", 0xFFFF, 40, 1024, false, true, 40, 0xFFFF + 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OfdAnswerReceiving, AReadOfNothingChangesNothing) {
    OfdAnswer answer;
    answer.received(0);
    EXPECT_EQ(answer.receivedSize(), 0u);
    EXPECT_EQ(answer.roomSize(), OfdAnswer::kFirstReadSize);
    EXPECT_FALSE(answer.complete());
}

}  // namespace
}  // namespace orvanta
