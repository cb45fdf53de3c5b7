/*
 * Checks how an answer's bytes become a response record. The head is decoded first: the echoed
 * code, compared with the expected one, and then the result byte; a record's own fields are read
 * only when both are good. The tests go through fillFields directly, through decodeAnswer and
 * through a command's readResponse, looking at the record and at how far the stream has moved.
 * Logging of a mismatch is tested in child processes.
 */
#include "device/protocol/base_response.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/base_command.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream as the exchange leaves it: position at the echoed code, end after the answer.
struct Answer {
    // The stream is built over the member, not the parameter, which has already been moved from.
    // That needs data to be declared before stream, since members are initialized in declaration
    // order.
    explicit Answer(Bytes bytes) : data(std::move(bytes)), stream(data) { stream.setPosition(ByteStream::Position(0)); }
    Bytes data;
    ByteStream stream;
};

// A first byte of FF announces a two-byte code; any other byte is the whole code. A mismatch gives
// -11 whatever the result byte says, and the record still keeps the code received, so 01 against
// 0xFF01 is reported as 0x01 even though the low bytes agree.
TEST(FillFields, HeadIsCheckedAgainstTheExpectedCode) {
    struct Case {
        const char* name;
        Bytes answer;
        std::uint16_t expected;
        // The value fillFields must return: true only for a matching code with a zero result, when
        // the caller may go on to read fields.
        bool fieldsFollow;
        std::int32_t result;
        std::uint16_t received;
        // How many bytes the head has used. In the row 14 00 the result byte is consumed before
        // the mismatch is reported, giving 2; in FF 02 the two code bytes alone give 2.
        std::uint32_t position;
    } cases[] = {
        {"one-byte code, success", {0x13, 0x00, 0x02}, 0x13, true, 0, 0x13, 2},
        {"one-byte code, register error", {0x80, 0x4B}, 0x80, false, 75, 0x80, 2},
        {"two-byte code, success", {0xFF, 0x01, 0x00, 0x07}, 0xFF01, true, 0, 0xFF01, 3},
        {"two-byte code, register error", {0xFF, 0x01, 0x02}, 0xFF01, false, 2, 0xFF01, 3},
        {"one-byte mismatch reads the result first", {0x14, 0x00}, 0x13, false, -11, 0x14, 2},
        {"two-byte mismatch stops before the result", {0xFF, 0x02}, 0xFF01, false, -11, 0xFF02, 2},
        {"two-byte answer to a one-byte command", {0xFF, 0x13, 0x00}, 0x13, false, -11, 0xFF13, 2},
        {"one-byte answer to a two-byte command", {0x01, 0x00}, 0xFF01, false, -11, 0x01, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream and record per row, so no position or result carries over.
        Answer answer(c.answer);
        BaseResponse response;
        EXPECT_EQ(BaseResponse::fillFields(answer.stream, c.expected, response), c.fieldsFollow);
        EXPECT_EQ(response.result, c.result);
        EXPECT_EQ(response.commandCode(), c.received);
        EXPECT_EQ(answer.stream.position(), c.position);
    }
}

TEST(FillFields, OperatorNumberIsReadOnlyAfterSuccess) {
    Answer ok({0x13, 0x00, 0x02});
    const auto beep = decodeAnswer<BaseOperatorNumberResponse>(ok.stream, 0x13);
    EXPECT_EQ(beep.result, 0);
    EXPECT_EQ(beep.operatorNumber, 2);

    // The answer carries an error result, 0x4B or 75, so the following 1E must stay in the stream:
    // the operator number keeps its default 0 and one byte remains.
    Answer failed({0x80, 0x4B, 0x1E});
    const auto sale = decodeAnswer<BaseOperatorNumberResponse>(failed.stream, 0x80);
    EXPECT_EQ(sale.result, 75);
    EXPECT_EQ(sale.operatorNumber, 0);
    EXPECT_EQ(failed.stream.remaining(), 1U);
}

// Fields are read in wire order, low byte first: 34 12 becomes 0x1234, and the subtotal's 10 27 00
// 00 00 becomes 0x2710, or 10000. The change amount stays as its five raw bytes until it is
// converted.
TEST(FillFields, SharedRecordsReadTheirFields) {
    Answer cash({0x50, 0x00, 0x1E, 0x34, 0x12});
    const auto cashIn = decodeAnswer<BaseOperatorDocumentNumberResponse>(cash.stream, 0x50);
    EXPECT_EQ(cashIn.operatorNumber, 0x1E);
    EXPECT_EQ(cashIn.documentNumber, 0x1234);

    Answer close({0x85, 0x00, 0x1E, 1, 2, 3, 4, 5});
    const auto change = decodeAnswer<MoneyChangeResponse>(close.stream, 0x85);
    EXPECT_EQ(change.change, (Amount5{1, 2, 3, 4, 5}));

    Answer subtotal({0x89, 0x00, 0x1E, 0x10, 0x27, 0, 0, 0});
    const auto sum = decodeAnswer<SubTotalCommandFields>(subtotal.stream, 0x89);
    EXPECT_EQ(fromWireNumber(sum.subtotal), 10000U);

    Answer shortChange({0x85, 0x00, 0x1E, 1, 2, 3, 4});
    // Only four of the amount's five bytes are present. Decoding has to throw and not return a
    // record with a partly filled amount.
    EXPECT_THROW(decodeAnswer<MoneyChangeResponse>(shortChange.stream, 0x85), OutOfRangeException);
}

TEST(FillFields, TruncatedAnswersThrowMinus9) {
    const Bytes truncated[] = {{}, {0x13}, {0xFF}, {0xFF, 0x01}};
    for (const Bytes& bytes : truncated) {
        Answer answer(bytes);
        BaseResponse response;
        try {
            // The expected code is chosen to fit the input. FF 01 is matched against 0xFF01, so
            // the missing part is the result byte; a lone 13 also lacks its result, and a lone FF
            // lacks the second half of its code.
            BaseResponse::fillFields(answer.stream, bytes.size() > 1 ? 0xFF01 : 0x13, response);
            ADD_FAILURE() << "an answer of " << bytes.size() << " bytes decoded";
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
        }
    }
}

// An undecoded record must not look like a success, whose result is 0, so it starts with an error
// result and with 0xFFFF as its code.
TEST(FillFields, FreshRecordReadsAsIoFailure) {
    const BaseResponse response;
    EXPECT_EQ(response.result, -1);
    EXPECT_EQ(response.commandCode(), 0xFFFF);
}

// readResponse takes no code from the caller: the command supplies its own, so an answer beginning
// with 14 is a mismatch for the command 0x13.
TEST(FillFields, CommandReadersUseTheirOwnCode) {
    Answer answer({0x13, 0x00, 0x05});
    const TemplatePasswordCommand<0x13, BaseOperatorNumberResponse> beep(30);
    const auto response = beep.readResponse(answer.stream);
    EXPECT_EQ(response.result, 0);
    EXPECT_EQ(response.operatorNumber, 5);

    Answer other({0x14, 0x00});
    EXPECT_EQ(BaseCommand(0x13).readResponse(other.stream).result, -11);
}

// The mismatch line is written only under bit 16 of the log flags, which the process reads
// once: each setting runs in a process of its own, logging to a file of its own.
TEST(FillFields, MismatchIsLoggedOnlyUnderTheDiagnosticBit) {
    struct Case {
        const char* flags;
        bool logged;
    } cases[] = {{"16", true}, {"4", false}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const auto child =
            testsupport::runChildTestLogging("FillFields.DISABLED_ChildDecodesAMismatch", {{"ORVANTA_LOG_FLAGS", c.flags}});
        // The child must pass under every setting, which shows that the log flags don't change the
        // decoding itself.
        EXPECT_TRUE(child.process.childTestPassed()) << child.process.describe();
        const std::string& log = child.text;
        const bool logged = log.find("expected command code FF01, got FF02") != std::string::npos;
        // Also proves the absence of the line for the settings 4 and 0, not just its presence for
        // 16.
        EXPECT_EQ(logged, c.logged) << log;
        if (c.logged) {
            // The logger's name is longer than a name column: its first 31 bytes and an ellipsis.
            EXPECT_NE(log.find("orvanta::BaseResponse::fillFiel\xE2\x80\xA6]"), std::string::npos) << log;
            EXPECT_NE(log.find("[E]"), std::string::npos) << log;
        }
    }
}

// Started by name from the test above and skipped in a normal run. It repeats the checks on the
// record, so the child fails by itself if the mismatch isn't detected, whatever the log holds.
TEST(FillFields, DISABLED_ChildDecodesAMismatch) {
    Answer answer({0xFF, 0x02, 0x00});
    BaseResponse response;
    EXPECT_FALSE(BaseResponse::fillFields(answer.stream, 0xFF01, response));
    EXPECT_EQ(response.result, -11);
    EXPECT_EQ(response.commandCode(), 0xFF02);
}

}  // namespace
}  // namespace orvanta
