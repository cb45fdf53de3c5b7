// KGX font files: the header and size checks with what they log, the glyph commands they give,
// and glyphs sent to the register emulator over both framings.
#include <gtest/gtest.h>

#include "device/protocol/service_commands.hpp"
#include "device/services/fonts/kgx_parser.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

using testsupport::LogLines;

const bool kCaught = LogLines::catchAll();

// A file of `count` glyphs of width x height, each glyph's code 0x41 + i and bitmap bytes
// i + 1, i + 2, ..., then `extra` more bytes (negative: that many fewer).
std::vector<std::uint8_t> kgxFile(std::uint8_t count, std::uint16_t width, std::uint16_t height, int extra = 0,
                                  const char* magic = "KGX") {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(magic[0]), static_cast<std::uint8_t>(magic[1]),
                                    static_cast<std::uint8_t>(magic[2]), 1, count,
                                    static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                                    static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8)};
    const std::size_t glyphBytes = (width + 7U) / 8U * height;
    for (std::uint8_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(0x41 + i));
        for (std::size_t k = 0; k < glyphBytes; ++k) bytes.push_back(static_cast<std::uint8_t>(i + 1 + k));
    }
    if (extra >= 0) bytes.insert(bytes.end(), static_cast<std::size_t>(extra), 0xEE);
    else bytes.resize(bytes.size() - static_cast<std::size_t>(-extra));
    return bytes;
}

// The glyph command's bytes: 0xFE 03, code, width, height, bitmap.
std::vector<std::uint8_t> bytesOf(const BaseCommand& command) { return command.toBytes(nullptr); }

struct FileCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t commands;
    const char* logged;  // the error line, or "" for the valid file's info line
};

class KgxFile : public testing::TestWithParam<FileCase> {};

TEST_P(KgxFile, GivesItsGlyphsOnlyWhenTheyAreAllThereAndSaysWhatIsWrong) {
    const FileCase& c = GetParam();
    LogLines::clear();
    KGXParser parser(std::vector<std::uint8_t>(c.bytes));
    const auto& commands = parser.glyphCommands();
    EXPECT_EQ(commands.size(), c.commands);
    if (*c.logged != '\0') {
        EXPECT_TRUE(LogLines::contains('E', c.logged)) << c.logged;
    } else {
        EXPECT_EQ(LogLines::startingWith("KGX font looks valid!").size(), 1u);
    }
    // Each glyph's code and bitmap come from their place in the file.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto bytes = bytesOf(*commands[i]);
        const std::size_t glyphBytes = parser.glyphBytes();
        ASSERT_EQ(bytes.size(), 2 + 1 + 2 + 2 + glyphBytes);
        EXPECT_EQ(bytes[0], 0xFE);
        EXPECT_EQ(bytes[1], 0x03);
        EXPECT_EQ(bytes[2], c.bytes[9 + i * (glyphBytes + 1)]);
        EXPECT_TRUE(std::equal(bytes.begin() + 7, bytes.end(), c.bytes.begin() + 10 + i * (glyphBytes + 1)));
    }
    // Built once: the second call hands out the very same list.
    EXPECT_EQ(&parser.glyphCommands(), &commands);
    EXPECT_EQ(parser.glyphCommands().size(), c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KgxFile,
    testing::Values(FileCase{"ExactSize", kgxFile(2, 12, 24), 2, ""},
                    FileCase{"OneByteLonger", kgxFile(2, 12, 24, 1), 2,
                             "KGX data does not met expected size, current: 108, expected 107"},
                    FileCase{"OneByteShorter", kgxFile(2, 12, 24, -1), 0,
                             "KGX data does not met expected size, current: 106, expected 107"},
                    FileCase{"HeaderAloneWithNoGlyphs", kgxFile(0, 8, 8), 0, ""},
                    FileCase{"BadMagic", kgxFile(2, 12, 24, 0, "KGY"), 0, "invalid kgx header"},
                    FileCase{"MagicCutByAZero", kgxFile(1, 8, 1, 0, "KG\0"), 0, "invalid kgx header"},
                    FileCase{"UnderNineBytes", kgxFile(0, 8, 8, -1), 0, "invalid kgx header"},
                    FileCase{"Empty", {}, 0, "invalid kgx header"}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST(KgxGlyphSize, AGlyphRowOfMoreThan255BytesIsCountedWhole) {
    // 2048 dots make 256 bytes a row: in 8 bits the size would wrap to nothing.
    KGXParser parser(kgxFile(1, 2048, 2));
    EXPECT_EQ(parser.glyphBytes(), 512u);
    EXPECT_EQ(parser.expectedSize(), 9u + 513u);
    ASSERT_EQ(parser.glyphCommands().size(), 1u);
    // The command's own rule agrees: it is valid and goes out whole.
    EXPECT_EQ(bytesOf(*parser.glyphCommands()[0]).size(), 7u + 512u);
}

class GlyphsOn : public testing::TestWithParam<Road> {
protected:
    EmulatedDevice reg{GetParam().framing, GetParam().port};
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
};

TEST_P(GlyphsOn, TheRegisterKeepsEveryGlyphByItsCode) {
    ASSERT_EQ(device->nativePrinter()->connect().result, 0);
    KGXParser parser(kgxFile(3, 12, 24));
    auto& protocol = *device->nativePrinter()->getProtocol();
    for (const auto& command : parser.glyphCommands()) ASSERT_EQ(protocol.sendPrepared(*command).result, 0);
    const auto glyphs = reg.emulator().model().with([](emu::RegisterState& s) { return s.printer.customGlyphs; });
    ASSERT_EQ(glyphs.size(), 3u);
    const auto file = kgxFile(3, 12, 24);
    for (std::uint8_t i = 0; i < 3; ++i) {
        const auto& glyph = glyphs.at(static_cast<std::uint8_t>(0x41 + i));
        EXPECT_EQ(glyph.width, 12);
        EXPECT_EQ(glyph.height, 24);
        const auto from = file.begin() + 10 + i * 49;
        EXPECT_EQ(glyph.bitmap, std::vector<std::uint8_t>(from, from + 48));
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, GlyphsOn,
                         testing::Values(Road{"V1", emu::Framing::V1, Port::Tcp}, Road{"V2", emu::Framing::V2, Port::Tcp}),
                         roadName);

}  // namespace
}  // namespace orvanta::test
