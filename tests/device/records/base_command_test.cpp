/*
 * Checks the bytes that commands produce for sending, and the conditions under which a command
 * refuses to produce them. Simple commands are a code, with or without a password, and a long
 * table compares them with heads built by small helpers. Service commands carry a sub-code and
 * arguments, so their expected bytes are written out in full. The remaining tests cover validity,
 * first by asking the command directly and then by serializing an invalid one, which has to throw.
 */
#include "device/protocol/base_command.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/answers/all_answers.hpp"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte differs, so a wrong byte order can't go unnoticed: least significant first, it is sent
// as 01 02 03 04.
constexpr std::uint32_t kPassword = 0x04030201;

// The two parts use opposite orders. A code above 0xFF goes out high byte first, so 0xFF45 gives
// FF 45, while the password goes low byte first. A code that fits in one byte has no prefix.
TEST(BaseCommand, HeadIsTheCodeThenThePasswordLeastSignificantFirst) {
    EXPECT_EQ(BaseCommand(0x0A).toBytes(nullptr), Bytes{0x0A});
    EXPECT_EQ(BaseCommand(0xFF45).toBytes(nullptr), (Bytes{0xFF, 0x45}));
    EXPECT_EQ(PasswordCommand(0x10, kPassword).toBytes(nullptr), (Bytes{0x10, 1, 2, 3, 4}));
    EXPECT_EQ(PasswordCommand(0xFF01, kPassword).toBytes(nullptr), (Bytes{0xFF, 0x01, 1, 2, 3, 4}));
}

TEST(BaseCommand, PasswordBytesAreMarkedSecretInTheStream) {
    Bytes out;
    ByteStream stream(out);
    PasswordCommand(0xFF01, kPassword).serialize(stream, nullptr);
    // The assertion ends the test if the list is empty, so the indexing below never reads a
    // missing element.
    ASSERT_EQ(stream.secretRanges().size(), 1U);
    // The two code bytes FF 01 come first, so the secret range starts at offset 2 and covers
    // exactly the four password bytes; the code itself stays unmarked.
    EXPECT_EQ(stream.secretRanges()[0].offset, 2U);
    EXPECT_EQ(stream.secretRanges()[0].size, 4U);
}

// Each command type is distinct, but every instance of this function has the same signature, which
// lets a table hold them as plain pointers. The static_assert ties the command to its answer
// record at compile time, so a wrong pairing doesn't build.
template <std::uint16_t Code, class Answer>
Bytes passwordTemplate() {
    static_assert(std::is_same_v<typename TemplatePasswordCommand<Code, Answer>::Response, Answer>);
    return TemplatePasswordCommand<Code, Answer>(kPassword).toBytes(nullptr);
}

// The same for commands sent without a password; the constructor takes no arguments.
template <std::uint16_t Code, class Answer>
Bytes plainTemplate() {
    static_assert(std::is_same_v<typename TemplateBaseCommand<Code, Answer>::Response, Answer>);
    return TemplateBaseCommand<Code, Answer>().toBytes(nullptr);
}

// Builds the expected code bytes separately from the command classes. The prefix is a fixed FF and
// not the code's own high byte, so this works only for codes up to 0xFF and those of the form
// 0xFFxx; 0xFE05 would come out as FF 05.
Bytes head(std::uint16_t code) {
    Bytes bytes;
    if (code > 0xFF) {
        bytes.push_back(0xFF);
    }
    // The cast keeps the low byte: 0xFF35 leaves 35, after the FF already pushed.
    bytes.push_back(static_cast<std::uint8_t>(code));
    return bytes;
}

// The password bytes are written as literals, not derived from kPassword, so that a fault in byte
// order can't cancel out. Change the two together.
Bytes headWithPassword(std::uint16_t code) {
    Bytes bytes = head(code);
    bytes.insert(bytes.end(), {0x01, 0x02, 0x03, 0x04});
    return bytes;
}

TEST(TemplateCommands, SendOnlyTheirHead) {
    struct Row {
        // The code stands twice in a row, here and as the template argument, and the two must
        // agree. The password flag must likewise match the choice of helper.
        std::uint16_t code;
        bool password;
        Bytes (*bytes)();
    } rows[] = {
        {0x02, true, passwordTemplate<0x02, DumpNextDataCommandFields>},
        {0x03, true, passwordTemplate<0x03, BaseResponse>},
        {0x10, true, passwordTemplate<0x10, ReadShortStatusCommandFields>},
        {0x11, true, passwordTemplate<0x11, ReadLongStatusCommandFields>},
        {0x13, true, passwordTemplate<0x13, BaseOperatorNumberResponse>},
        {0x16, false, plainTemplate<0x16, BaseResponse>},
        {0x24, true, passwordTemplate<0x24, BaseResponse>},
        {0x27, true, passwordTemplate<0x27, BaseResponse>},
        {0x68, true, passwordTemplate<0x68, BaseResponse>},
        {0x2B, true, passwordTemplate<0x2B, BaseOperatorNumberResponse>},
        {0x2C, true, passwordTemplate<0x2C, BaseOperatorNumberResponse>},
        {0x40, true, passwordTemplate<0x40, BaseOperatorNumberResponse>},
        {0x41, true, passwordTemplate<0x41, BaseOperatorNumberResponse>},
        {0x42, true, passwordTemplate<0x42, BaseOperatorNumberResponse>},
        {0x43, true, passwordTemplate<0x43, BaseOperatorNumberResponse>},
        {0x44, true, passwordTemplate<0x44, BaseOperatorNumberResponse>},
        {0x52, true, passwordTemplate<0x52, BaseOperatorNumberResponse>},
        {0x54, true, passwordTemplate<0x54, BaseOperatorNumberResponse>},
        {0x88, true, passwordTemplate<0x88, BaseOperatorNumberResponse>},
        {0x8C, true, passwordTemplate<0x8C, BaseOperatorNumberResponse>},
        {0xB0, true, passwordTemplate<0xB0, BaseOperatorNumberResponse>},
        {0xC6, true, passwordTemplate<0xC6, BaseOperatorNumberResponse>},
        {0xC7, true, passwordTemplate<0xC7, BaseOperatorNumberResponse>},
        {0xE0, true, passwordTemplate<0xE0, BaseOperatorNumberResponse>},
        {0xE2, true, passwordTemplate<0xE2, BaseOperatorNumberResponse>},
        {0xE3, true, passwordTemplate<0xE3, BaseOperatorNumberResponse>},
        {0x61, false, plainTemplate<0x61, BaseResponse>},
        {0x63, true, passwordTemplate<0x63, GetLastFmRecordDateCommandFields>},
        {0x64, true, passwordTemplate<0x64, RangedFiscalReportResponse>},
        {0x6B, false, plainTemplate<0x6B, GetErrorDescriptionCommandFields>},
        {0x89, true, passwordTemplate<0x89, SubTotalCommandFields>},
        {0xD1, true, passwordTemplate<0xD1, ReadShortIBMPrinterStatusCommandFields>},
        {0xFC, false, plainTemplate<0xFC, GetDeviceModelCommandFields>},
        {0xFF01, true, passwordTemplate<0xFF01, GetFsStatusCommandFields>},
        {0xFF02, true, passwordTemplate<0xFF02, GetFsNumberCommandFields>},
        {0xFF03, true, passwordTemplate<0xFF03, GetFsDurationCommandFields>},
        {0xFF04, true, passwordTemplate<0xFF04, GetFsVersionInfoCommandFields>},
        {0xFF08, true, passwordTemplate<0xFF08, BaseResponse>},
        {0xFF35, true, passwordTemplate<0xFF35, BaseResponse>},
        {0xFF37, true, passwordTemplate<0xFF37, BaseResponse>},
        {0xFF3D, true, passwordTemplate<0xFF3D, BaseResponse>},
        {0xFF41, true, passwordTemplate<0xFF41, BaseResponse>},
        {0xFF42, true, passwordTemplate<0xFF42, BaseResponse>},
        {0xFF09, true, passwordTemplate<0xFF09, FsFiscalResultsResponse>},
        {0xFF30, true, passwordTemplate<0xFF30, GetFsBufferDataCommandFields>},
        {0xFF39, true, passwordTemplate<0xFF39, GetInfoExchangeStatusCommandFields>},
        {0xFF3B, true, passwordTemplate<0xFF3B, FsDocTLVReadCommandFields>},
        {0xFF3E, true, passwordTemplate<0xFF3E, CloseFsFiscalModeCommandFields>},
        {0xFF3F, true, passwordTemplate<0xFF3F, GetFdWithoutTicketCountCommandFields>},
        {0xFF40, true, passwordTemplate<0xFF40, GetSessionParametrsCommandFields>},
    };
    for (const Row& row : rows) {
        // The trace prints the code in decimal, so a failure for 0xFF01 shows 65281.
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.bytes(), row.password ? headWithPassword(row.code) : head(row.code));
    }
    // The table's own literal form, for two rows.
    EXPECT_EQ((passwordTemplate<0x10, ReadShortStatusCommandFields>()), (Bytes{0x10, 0x01, 0x02, 0x03, 0x04}));
    // Checked against literals, so an error shared by the helpers and the commands would still
    // show. The extra parentheses keep the commas of the template arguments and of the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((passwordTemplate<0xFF01, GetFsStatusCommandFields>()), (Bytes{0xFF, 0x01, 0x01, 0x02, 0x03, 0x04}));
}

// Commands without arguments still send four zero bytes after the sub-code. A factory serial is
// padded on the left with the character '0' to 16 places, so "12345" follows eleven of them. The
// glyph row sends 41, then width 9 as 09 00 and height 2 as 02 00, then the bitmap: 9 dots need 2
// bytes per row, hence 4 bytes for 2 rows.
TEST(ServiceCommands, RequestsAreTheCodeTheSubCodeAndTheirArguments) {
    struct Row {
        const char* name;
        // The command is built and serialized only when the loop calls this, inside the trace that
        // names the row.
        std::function<Bytes()> bytes;
        Bytes expected;
    } rows[] = {
        {"plain transfer on", [] { return PlainTransferModeOnCommand().toBytes(nullptr); }, {0xFE, 0x05, 0, 0, 0, 0}},
        {"plain transfer off", [] { return PlainTransferModeOffCommand().toBytes(nullptr); }, {0xFE, 0x06, 0, 0, 0, 0}},
        {"start blocking", [] { return StartBlockingModeCommand().toBytes(nullptr); }, {0xFE, 0x07, 0, 0, 0, 0}},
        {"stop blocking", [] { return StopBlockingModeCommand().toBytes(nullptr); }, {0xFE, 0x08, 0, 0, 0, 0}},
        {"bootloader version", [] { return ReadBootloaderVersionCommand().toBytes(nullptr); }, {0xFE, 0xEC, 0, 0, 0, 0}},
        {"non-resettable amounts", [] { return ReadNonResettableAmountsCommand().toBytes(nullptr); },
         {0xFE, 0xF4, 0, 0, 0, 0}},
        {"reboot", [] { return RebootCommand().toBytes(nullptr); }, {0xFE, 0xF3, 0, 0, 0, 0}},
        {"factory serial of 5 digits", [] { return ProgramFactorySerial("12345").toBytes(nullptr); },
         {0xFE, 0xF5, '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1', '2', '3', '4', '5'}},
        {"factory serial of 16 digits", [] { return ProgramFactorySerial("1234567890123456").toBytes(nullptr); },
         {0xFE, 0xF5, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6'}},
        {"font glyph", [] { return PutCustomFontGlyphCommand(0x41, 9, 2, {0xAA, 0x80, 0x55, 0x00}).toBytes(nullptr); },
         {0xFE, 0x03, 0x41, 0x09, 0x00, 0x02, 0x00, 0xAA, 0x80, 0x55, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.bytes(), row.expected);
    }
}

// The length limits are tested on both sides: 1 and 16 digits pass, 0 and 17 don't. A letter, a
// space or a sign makes the serial invalid wherever it stands.
TEST(ServiceCommands, FactorySerialMustBeOneToSixteenDigits) {
    const struct {
        const char* serial;
        bool valid;
    } cases[] = {
        {"", false}, {"1", true}, {"1234567890123456", true}, {"12345678901234567", false},
        {"12345A", false}, {"12 45", false}, {"-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // Construction accepts a bad serial without throwing; the verdict comes only from isValid.
        const ProgramFactorySerial command(c.serial);
        EXPECT_EQ(command.isValid(nullptr), c.valid);
        CommandContext context;
        // Asked again with a default context, the answer has to be the same as with a null one, so
        // the rule depends on the serial alone.
        EXPECT_EQ(command.isValid(&context), c.valid);
    }
}

// The bitmap size must equal the width rounded up to whole bytes, times the height: 12 by 24 needs
// 2 * 24 = 48 bytes, so 47 and 49 are refused. An empty glyph with no bytes is valid. The 0xFFFF
// row guards the rounding: done in 16 bits, 65535 + 7 would wrap to 6, give 0 bytes per row and
// accept an empty bitmap.
TEST(ServiceCommands, GlyphBitmapMustHoldWholeBytesPerRow) {
    const struct {
        std::uint16_t width;
        std::uint16_t height;
        std::size_t bytes;
        bool valid;
    } cases[] = {
        {12, 24, 48, true}, {12, 24, 47, false}, {12, 24, 49, false}, {8, 3, 3, true},
        {9, 3, 6, true},    {0, 0, 0, true},     {0, 5, 1, false},    {0xFFFF, 0xFFFF, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.bytes));
        // The parentheses around the bitmap's arguments select the vector constructor taking a
        // count and a fill value. The contents don't matter here, only the size.
        EXPECT_EQ(PutCustomFontGlyphCommand(1, c.width, c.height, Bytes(c.bytes, 0xFF)).isValid(nullptr), c.valid);
    }
}

// Seventeen digits are one too many, so toBytes has to throw instead of returning a truncated or
// partial request.
TEST(BaseCommand, InvalidCommandIsRefusedWith51InsteadOfSerialized) {
    try {
        ProgramFactorySerial("12345678901234567").toBytes(nullptr);
        FAIL() << "an invalid command gave bytes";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 51);
    }
}

}  // namespace
}  // namespace orvanta
