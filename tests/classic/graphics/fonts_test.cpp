// The custom font of the classic model against the emulated register in both framings: KGX
// files loaded glyph by glyph, single glyphs, the reset and the digest, and the font
// metrics.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/classic/graphics/graphics_fixture.hpp"
#include "tools/codepage/hex_text.hpp"

namespace orvanta::test {
namespace {

// Runs the font operations of a connected implementation object and checks both ends: the result
// code and properties the application sees, and the requests and glyphs on the register's side.
// The inputs are properties, so each test stores them before g.run starts the operation. kgxFile
// builds the font bytes, TemporaryFile puts them on disk under a path for FileName, and glyphs()
// reads back what the register kept. Refusals are checked together with the request list, which
// shows whether the file or value was turned down before anything was sent.
constexpr std::uint16_t kGlyphCommand = 0xFE03;

// A KGX file of `codes.size()` glyphs of 12 x 24 dots (48 bitmap bytes each).
Bytes kgxFile(const std::vector<std::uint8_t>& codes) {
    // Nine header bytes, with the glyph count in a single byte, so `codes` may hold at most 255
    // entries. The first glyph's code follows at offset 9 and its bitmap at offset 10.
    Bytes file{'K', 'G', 'X', 1, static_cast<std::uint8_t>(codes.size()), 12, 0, 24, 0};
    for (const std::uint8_t code : codes) {
        file.push_back(code);
        // Mixing the code into each byte gives every glyph its own bitmap: 'B' (0x42) starts 0x42,
        // 0x43, 0x40. A bitmap stored under the wrong code therefore fails the comparison.
        for (std::uint8_t i = 0; i < 48; ++i) file.push_back(static_cast<std::uint8_t>(code ^ i));
    }
    return file;
}


class Fonts : public ::testing::TestWithParam<emu::Framing> {
protected:
    // Must stay declared before `impl`, which is a reference into it and is bound during
    // construction.
    GraphicsClassic g{GetParam()};
    Impl& impl = g.impl;

    std::map<std::uint8_t, emu::CustomGlyph> glyphs() {
        return g.state([](emu::RegisterState& s) { return s.printer.customGlyphs; });
    }
};

TEST_P(Fonts, LoadFontSendsEveryGlyph) {
    const TemporaryFile file("three.kgx", kgxFile({'A', 'B', 'C'}));
    impl.FileName.store(file.path());
    // Starts from a nonzero code, so the 0 expected below cannot be a leftover.
    impl.ResultCode.set(5);
    ASSERT_EQ(g.run("LoadFont", &Impl::LoadFont), 0) << impl.ResultCodeDescription.get();
    // The whole list is compared, so an extra command of another kind would fail here as well as a
    // missing glyph.
    EXPECT_EQ(g.classic.device().codes(), (std::vector<std::uint16_t>{kGlyphCommand, kGlyphCommand, kGlyphCommand}));
    const auto stored = glyphs();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.at('B').width, 12);
    EXPECT_EQ(stored.at('B').height, 24);
    const Bytes alone = kgxFile({'B'});
    // Skips the nine header bytes and the code byte of a one-glyph file, leaving the 48 bitmap
    // bytes.
    EXPECT_EQ(stored.at('B').bitmap, Bytes(alone.begin() + 10, alone.end()));
}

// The register refuses the second glyph: the first stays, the third is never sent.
TEST_P(Fonts, ARefusedGlyphEndsTheLoad) {
    const TemporaryFile file("refused.kgx", kgxFile({'A', 'B', 'C'}));
    impl.FileName.store(file.path());
    bool armed = false;
    // Every accepted glyph writes ResultCode 0; after the first, the register starts refusing.
    impl.setPropertyTouchedCallback([&](const std::string& name) {
        // Only the first write of ResultCode arms the refusal; later ones must not add a second
        // knob.
        if (name != "ResultCode" || armed) return;
        armed = true;
        emu::Knob knob;
        knob.code = kGlyphCommand;
        knob.value = 69;
        knob.hasValue = true;
        g.classic.emulator().faults().add(knob);
    });
    EXPECT_EQ(g.run("LoadFont", &Impl::LoadFont), 69);
    // The callback holds references to locals of this test while `impl` belongs to the fixture, so
    // it is taken off before they go.
    impl.setPropertyTouchedCallback(nullptr);
    const auto sent = g.classic.device().requestsOf(kGlyphCommand);
    EXPECT_EQ(sent.size(), 2u);
    const auto stored = glyphs();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.count('A'), 1u);
}

TEST_P(Fonts, LoadFontRefusesFilesThatHoldNoFont) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        std::string text;
    };
    // Three glyphs need 9 + 3 * 49 = 156 bytes; the header still promises three, but 155 are left.
    Bytes truncated = kgxFile({'A', 'B', 'C'});
    truncated.pop_back();
    const std::string noSize = "unable o get file size";
    // An empty file fails at its size with -8, while contents that form no font give -9 naming
    // FileName. The 60 bytes of 'K' are longer than a one-glyph file (58), so shortness is not
    // what refuses them.
    const std::vector<Case> cases{{"empty.kgx", {}, -8, noSize},
                                  {"truncated.kgx", truncated, -9, invalidPropertyText("FileName")},
                                  {"no_magic.kgx", Bytes(60, 'K'), -9, invalidPropertyText("FileName")},
                                  {"no_glyph.kgx", kgxFile({}), -9, invalidPropertyText("FileName")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFile file(c.name, c.bytes);
        impl.FileName.store(file.path());
        EXPECT_EQ(g.run("LoadFont", &Impl::LoadFont), c.result);
        EXPECT_EQ(impl.ResultCodeDescription.get(), c.text);
    }
    impl.FileName.store("/no/such/font.kgx");
    EXPECT_EQ(g.run("LoadFont", &Impl::LoadFont), -8);
    EXPECT_EQ(impl.ResultCodeDescription.get(), noSize);
    // A folder exists but is no file to load, and ends in the same -8 as a missing path.
    impl.FileName.store(std::filesystem::temp_directory_path().string());
    EXPECT_EQ(g.run("LoadFont", &Impl::LoadFont), -8);
    EXPECT_TRUE(g.classic.device().requests().empty());
}

// Far larger than any font a packet can carry: refused by its size, never read (the file is
// sparse, so it takes no room on the disk either).
TEST_P(Fonts, LoadFontRefusesAHugeFileUnread) {
    const TemporaryFile file("huge.kgx", kgxFile({'A'}));
    // 300 * 1024 * 1024 is 314,572,800, which still fits the unsigned 32-bit arithmetic.
    std::filesystem::resize_file(file.path(), 300u * 1024 * 1024);
    impl.FileName.store(file.path());
    EXPECT_EQ(g.run("LoadFont", &Impl::LoadFont), -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), invalidPropertyText("FileName"));
    EXPECT_TRUE(g.classic.device().requests().empty());
}

TEST_P(Fonts, LoadFontSymbolSendsOneGlyphOfTheRightSize) {
    impl.SymbolCode.store('Z');
    impl.SymbolWidth.store(12);
    impl.SymbolHeight.store(24);
    // A row of 12 dots takes two bytes, and 24 rows make 48.
    impl.BlockData.store(Bytes(48, 0xA5));
    ASSERT_EQ(g.run("LoadFontSymbol", &Impl::LoadFontSymbol), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(glyphs().at('Z').bitmap, Bytes(48, 0xA5));
    // Moves the start of the recorded requests past the upload above, so the empty list below
    // speaks for the short bitmap alone.
    g.classic.device().startAt(g.classic.journal());
    impl.BlockData.store(Bytes(47, 0xA5));
    EXPECT_EQ(g.run("LoadFontSymbol", &Impl::LoadFontSymbol), 51);
    EXPECT_TRUE(g.classic.device().requests().empty());
    // One past what a byte holds. BlockData is still a byte short here, yet the refusal must name
    // SymbolCode.
    impl.SymbolCode.store(256);
    g.expectRefused("LoadFontSymbol", &Impl::LoadFontSymbol, "SymbolCode");
}

TEST_P(Fonts, ResetAndDigestOfTheCustomFont) {
    // With no custom font loaded the operation succeeds and leaves the property alone; the marker
    // text proves that nothing, not even an empty string, was written.
    impl.FontHashHex.set("unchanged");
    ASSERT_EQ(g.run("ReadFontHash", &Impl::ReadFontHash), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.FontHashHex.get(), "unchanged");

    const TemporaryFile file("digest.kgx", kgxFile({'A', 'B'}));
    impl.FileName.store(file.path());
    ASSERT_EQ(g.run("LoadFont", &Impl::LoadFont), 0) << impl.ResultCodeDescription.get();
    ASSERT_EQ(g.run("ReadFontHash", &Impl::ReadFontHash), 0) << impl.ResultCodeDescription.get();
    // The expected digest comes from the register's own state, not from the file, so the test
    // fixes the transfer and the text form rather than the digest's algorithm.
    const Bytes digest = g.state([](emu::RegisterState& s) { return s.printer.customFontDigest(); });
    ASSERT_FALSE(digest.empty());
    EXPECT_EQ(impl.FontHashHex.get(), ventrix::toHexString(digest, true, false));
    // Pins the text form: lower-case hex digits without separators.
    EXPECT_EQ(impl.FontHashHex.get().find_first_of("ABCDEF "), std::string::npos);

    ASSERT_EQ(g.run("ResetFont", &Impl::ResetFont), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(glyphs().empty());
}

TEST_P(Fonts, GetFontMetricsReadsTheFont) {
    impl.FontType.store(2);
    ASSERT_EQ(g.run("GetFontMetrics", &Impl::GetFontMetrics), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.PrintWidth.get(), 576);
    EXPECT_EQ(impl.CharWidth.get(), 24);
    EXPECT_EQ(impl.CharHeight.get(), 45);
    EXPECT_EQ(impl.FontCount.get(), 7);
    impl.FontType.store(256);
    g.expectRefused("GetFontMetrics", &Impl::GetFontMetrics, "FontType");
}

INSTANTIATE_TEST_SUITE_P(Framings, Fonts, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);

}  // namespace
}  // namespace orvanta::test
