#include "device/protocol/base_command.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/service_commands.hpp"

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPassword = 0x04030201;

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
    ASSERT_EQ(stream.secretRanges().size(), 1U);
    EXPECT_EQ(stream.secretRanges()[0].offset, 2U);
    EXPECT_EQ(stream.secretRanges()[0].size, 4U);
}

TEST(ServiceCommands, RequestsAreTheCodeTheSubCodeAndTheirArguments) {
    struct Row {
        const char* name;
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
        const ProgramFactorySerial command(c.serial);
        EXPECT_EQ(command.isValid(nullptr), c.valid);
        CommandContext context;
        EXPECT_EQ(command.isValid(&context), c.valid);
    }
}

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
        EXPECT_EQ(PutCustomFontGlyphCommand(1, c.width, c.height, Bytes(c.bytes, 0xFF)).isValid(nullptr), c.valid);
    }
}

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
