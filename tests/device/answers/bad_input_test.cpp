// Answers cut short at every length, and answers to other commands, for every decoder.
#include <gtest/gtest.h>

#include "tests/device/answers/answer_decoders.hpp"

namespace orvanta::testing {
namespace {

// What one decoding left behind. After an exception the result is still 0, so thrown has to be
// looked at before result means anything.
struct Outcome {
    std::int32_t result = 0;
    std::int32_t thrown = 0;  // the code of the exception, 0 when none was thrown
    std::uint32_t position = 0;
    std::uint32_t size = 0;
};

// Takes the bytes by value, so a caller can pass a temporary and they live as long as the stream
// does.
Outcome run(const AnswerDecoder& decoder, Bytes bytes) {
    Outcome outcome;
    ByteStream stream(bytes);
    stream.setPosition(ByteStream::Position(0));
    try {
        outcome.result = decoder.decode(stream);
    } catch (const Exception& e) {
        outcome.thrown = e.code();
    }
    // Read after the catch, so the position is known for a decoder that threw as well.
    outcome.position = stream.position();
    outcome.size = stream.size();
    return outcome;
}

TEST(AnswerDecoders, WholeSamplesDecode) {
    for (const AnswerDecoder& decoder : answerDecoders()) {
        SCOPED_TRACE(decoder.name);
        const Outcome outcome = run(decoder, answerFor(decoder.code, decoder.sample));
        EXPECT_EQ(outcome.thrown, 0);
        EXPECT_EQ(outcome.result, 0);
        // Catches a sample that is longer than its layout, which would otherwise decode without
        // complaint.
        EXPECT_EQ(outcome.position, outcome.size);
    }
}

// Optional parts make some shorter answers whole; every other cut gives -9 or -11, and no
// decoder reads past the answer's end.
TEST(AnswerDecoders, TruncatedAnswersFailWithMinus9OrMinus11) {
    for (const AnswerDecoder& decoder : answerDecoders()) {
        const Bytes whole = answerFor(decoder.code, decoder.sample);
        // Starts with an empty answer and stops one byte short of the whole one.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(std::string(decoder.name) + " cut to " + std::to_string(length));
            const Outcome outcome = run(decoder, Bytes(whole.begin(), whole.begin() + length));
            EXPECT_LE(outcome.position, outcome.size);
            if (outcome.thrown != 0) {
                EXPECT_TRUE(outcome.thrown == -9 || outcome.thrown == -11) << outcome.thrown;
            } else {
                // A cut answer must either throw or decode with 0; a -11 returned as a result is
                // not accepted here, unlike in the test of foreign answers below.
                EXPECT_EQ(outcome.result, 0);
            }
        }
    }
}

TEST(AnswerDecoders, AnswersToOtherCommandsGiveMinus11) {
    for (const AnswerDecoder& decoder : answerDecoders()) {
        SCOPED_TRACE(decoder.name);
        // The foreign code has the same width as the expected one and belongs to no row, so the
        // code is the only thing wrong with the answer.
        const std::uint16_t other = decoder.code > 0xFF ? 0xFF99 : 0x77;
        const Outcome outcome = run(decoder, answerFor(other, decoder.sample));
        EXPECT_EQ(outcome.thrown, 0);
        EXPECT_EQ(outcome.result, -11);
    }
}

TEST(AnswerDecoders, RegisterErrorsLeaveTheFieldsUnread) {
    for (const AnswerDecoder& decoder : answerDecoders()) {
        SCOPED_TRACE(decoder.name);
        Bytes answer = answerFor(decoder.code, decoder.sample);
        // The result byte follows the code: index 2 after FF and the low byte, index 1 after a
        // single-byte code. 0x4B is 75.
        answer[decoder.code > 0xFF ? 2 : 1] = 0x4B;
        const Outcome outcome = run(decoder, answer);
        EXPECT_EQ(outcome.result, 75);
        // Reading stops right after the head, which is three or two bytes long.
        EXPECT_EQ(outcome.position, decoder.code > 0xFF ? 3U : 2U);
    }
}

}  // namespace
}  // namespace orvanta::testing
