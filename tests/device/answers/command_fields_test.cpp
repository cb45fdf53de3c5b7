// The answer types the request records name, decoded for the request they answer.
#include "device/protocol/answers/command_fields.hpp"

#include <gtest/gtest.h>

#include "tests/device/answers/answer_decoders.hpp"

namespace orvanta::testing {
namespace {

// Hands the request itself to decodeAnswer, not just its code, so that decoders whose layout
// depends on the request can take what they need from it.
template <class Response>
Response decodeFor(const BaseCommand& command, const Bytes& fields, std::uint32_t* left = nullptr) {
    Bytes bytes = answerFor(command.code(), fields);
    ByteStream stream(bytes);
    stream.setPosition(ByteStream::Position(0));
    Response response = decodeAnswer<Response>(stream, command);
    if (left != nullptr) {
        *left = stream.remaining();
    }
    return response;
}

TEST(CommandFields, TableValueTakesKindAndSizeFromTheRequest) {
    std::uint32_t left = 0;
    const ReadTableCommand textRequest(30, 1, 1, 2, 0, 8);
    // The text ends at the zero byte, although the request allows 8 bytes and only 4 were sent.
    // The zero and the C stay unread, hence 2 left.
    const auto text = decodeFor<ReadTableCommand::Fields>(textRequest, {'A', 'B', 0x00, 'C'}, &left);
    EXPECT_EQ(text.result, 0);
    EXPECT_TRUE(text.isString());
    EXPECT_EQ(text.text, "AB");
    EXPECT_EQ(left, 2U);

    const ReadTableCommand numberRequest(30, 1, 1, 2, 1, 2);
    // Size 2 takes 34 12, low byte first, as 0x1234 and leaves 0x99.
    const auto number = decodeFor<ReadTableCommand::Fields>(numberRequest, {0x34, 0x12, 0x99}, &left);
    EXPECT_FALSE(number.isString());
    EXPECT_EQ(number.size, 2U);
    EXPECT_EQ(number.number, 0x1234U);
    EXPECT_EQ(left, 1U);
}

TEST(CommandFields, BufferBlockIsAsLongAsTheRequestAsked) {
    const GetFsBufferBlockCommand request(30, 0x80, 4);
    std::uint32_t left = 0;
    const auto block = decodeFor<GetFsBufferBlockCommand::Fields>(request, {1, 2, 3, 4, 5}, &left);
    EXPECT_EQ(block.result, 0);
    EXPECT_EQ(block.data, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(left, 1U);
    // A block shorter than requested throws, where a short text is accepted.
    EXPECT_THROW(decodeFor<GetFsBufferBlockCommand::Fields>(request, {1, 2, 3}), OutOfRangeException);
}

TEST(CommandFields, OtherAnswersDecodeAsTheirRecords) {
    const CashRegisterRequestCommand request(30, 241);
    // One byte for the operator, then six bytes of contents with the lowest first, so 1, 0, 0, 0,
    // 0, 0 is 1.
    const auto cash = decodeFor<CashRegisterRequestCommand::Fields>(request, {0x1E, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(cash.result, 0);
    EXPECT_EQ(cash.operatorNumber, 0x1E);
    EXPECT_EQ(cash.contents, 1U);
}

}  // namespace
}  // namespace orvanta::testing
