// The print journal: text lines in every font decoded from Windows-1251, titles, barcodes,
// barcode lines with and without their alignment byte, graphics.
#include <gtest/gtest.h>

#include "tests/emulator/fs/register_bench.hpp"
#include "tools/codepage/code_pages.hpp"

namespace emubench {
namespace {

using orvanta::emulator::PrintedLine;
using orvanta::emulator::PrintKind;

// The trailing blank lets the result be joined with further hexadecimal text, as le() and zeros()
// do.
std::string cp1251(const std::string& utf8) {
    std::string text = ventrix::utf8ToCp1251(utf8);
    return hexOf(Bytes(text.begin(), text.end())) + " ";
}

// Returns a copy, so lines fetched earlier do not show what is printed later.
std::vector<PrintedLine> journal(RegisterBench& r) {
    return r.state([](RegisterState& s) { return s.printer.journal; });
}

std::string zeros(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "00 ";
    return s;
}

TEST(PrintJournal, LineInEveryFontIsDecodedFromWindows1251) {
    RegisterBench r;
    for (int font = 1; font <= 7; ++font)
        EXPECT_EQ(hexOf(r.run("2F " + PW + "02 " + le(font, 1) + cp1251("Итого №" + std::to_string(font)) + zeros(30))),
                  "2F 00 1E");
    auto lines = journal(r);
    ASSERT_EQ(lines.size(), 7u);
    for (int font = 1; font <= 7; ++font) {
        EXPECT_EQ(lines[font - 1].kind, PrintKind::LineWithFont);
        EXPECT_EQ(lines[font - 1].font, font);
        EXPECT_EQ(lines[font - 1].flags, 2);
        EXPECT_EQ(lines[font - 1].text, "Итого №" + std::to_string(font));
    }
    EXPECT_EQ(r.result("2F " + PW + "02 00 41"), 51);
    EXPECT_EQ(r.result("2F " + PW + "02 08 41"), 51);
    // Still seven: the refused fonts 0 and 8, just outside the range, have left nothing in the
    // journal.
    EXPECT_EQ(journal(r).size(), 7u);
}

TEST(PrintJournal, PlainBoldAndTitleLines) {
    RegisterBench r;
    EXPECT_EQ(hexOf(r.run("17 " + PW + "01 " + cp1251("Молоко") + zeros(34))), "17 00 1E");
    EXPECT_EQ(hexOf(r.run("12 " + PW + "03 " + cp1251("ЧЕК") + zeros(17))), "12 00 1E");
    std::string title = cp1251("Накладная");
    // Nine letters and 21 zeros fill the 30-byte title, so the number starts right behind it. 05
    // 01 is 0x0105, low byte first, and the answer repeats it.
    EXPECT_EQ(hexOf(r.run("18 " + PW + title + zeros(30 - 9) + "05 01")), "18 00 1E 05 01");
    EXPECT_EQ(r.result("18 " + PW + title), 126);  // the title field is 30 bytes
    auto lines = journal(r);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, PrintKind::Line);
    EXPECT_EQ(lines[0].text, "Молоко");
    EXPECT_EQ(lines[1].kind, PrintKind::BoldLine);
    EXPECT_EQ(lines[1].text, "ЧЕК");
    EXPECT_EQ(lines[2].kind, PrintKind::Title);
    EXPECT_EQ(lines[2].text, "Накладная");
    EXPECT_EQ(lines[2].number, 0x105u);
}

TEST(PrintJournal, TheUnassignedByteBecomesABlank) {
    RegisterBench r;
    // 98 is the one code Windows-1251 leaves undefined. It has to become a blank and not vanish,
    // or the characters after it would move to the left.
    ASSERT_EQ(r.result("17 " + PW + "01 41 98 42"), 0);
    EXPECT_EQ(journal(r).at(0).text, "A B");
}

// One width of line data and what the register should make of it: either the first byte is the
// alignment, or all of them are picture.
struct BarcodeLineCase {
    std::string name;
    std::size_t lineBytes;     // after the repeat count
    bool advancedFlag;         // the model flag for the alignment byte
    // Empty when the register should find no alignment byte; dataBytes then equals lineBytes,
    // otherwise it is one less.
    std::optional<std::uint8_t> alignment;
    std::size_t dataBytes;
};

class BarcodeLines : public testing::TestWithParam<BarcodeLineCase> {};

TEST_P(BarcodeLines, AlignmentByteIsRecognised) {
    RegisterBench r;
    const auto& p = GetParam();
    r.state([&](RegisterState& s) {
        // Clears bit 37 alone and keeps the other flags. A fresh model has it set, so the advanced
        // cases need no preparation.
        if (!p.advancedFlag) s.model.flags &= ~(1ULL << 37);
    });
    std::string line;
    // The first byte differs from the rest so that it can be recognised: 01 is either the
    // alignment or the first eight dots of the picture.
    for (std::size_t i = 0; i < p.lineBytes; ++i) line += i == 0 ? "01 " : "FF ";
    ASSERT_EQ(hexOf(r.run("C5 " + PW + "03 00 " + line)), "C5 00 1E");
    auto printed = journal(r).at(0);
    EXPECT_EQ(printed.kind, PrintKind::BarcodeLine);
    EXPECT_EQ(printed.repeat, 3);
    EXPECT_EQ(printed.alignment, p.alignment);
    EXPECT_EQ(printed.data.size(), p.dataBytes);
}

// With the flag set the length decides. 65 bytes are one of alignment and 64 of picture, exactly
// 64 are taken as a full line without alignment, and 10 are read as 1 + 9. Without the flag the
// first byte stays picture, so 10 remain 10.
INSTANTIATE_TEST_SUITE_P(
    Widths, BarcodeLines,
    testing::Values(BarcodeLineCase{"PaddedWithAlignment", 65, true, 1, 64},
                    BarcodeLineCase{"PaddedWithout", 64, true, std::nullopt, 64},
                    BarcodeLineCase{"PaddedWithoutOnAnOlderModel", 64, false, std::nullopt, 64},
                    BarcodeLineCase{"ShortOnAnAdvancedModel", 10, true, 1, 9},
                    BarcodeLineCase{"ShortOnAnOlderModel", 10, false, std::nullopt, 10}),
    [](const testing::TestParamInfo<BarcodeLineCase>& info) { return info.param.name; });

TEST(PrintJournal, BarcodeLineWiderThanTheRegisterIsRefused) {
    RegisterBench r;
    EXPECT_EQ(r.result("C5 " + PW + "01 00 " + zeros(67)), 51);
}

TEST(PrintJournal, GraphicsLinesArePrintedFromWhatWasLoaded) {
    RegisterBench r;
    // 0xC4 takes whole lines of 40 bytes, one or more from its first line.
    ASSERT_EQ(hexOf(r.run("C4 " + PW + "01 00 AA " + zeros(39) + "BB " + zeros(39))), "C4 00 1E");
    ASSERT_EQ(r.result("C4 " + PW + "03 00 CC " + zeros(39)), 0);
    EXPECT_EQ(r.result("C4 " + PW + "03 00 CC"), 51);                   // not a whole line
    // B0 04 is 0x04B0 = 1200, the last line there is. Two lines from there would run over the end,
    // so the whole load is refused, while one line is accepted below.
    EXPECT_EQ(r.result("C4 " + PW + "B0 04 " + zeros(40) + zeros(40)), 51);  // lines 1200 and 1201
    EXPECT_EQ(r.result("C4 " + PW + "B0 04 " + zeros(40)), 0);             // line 1200
    EXPECT_EQ(hexOf(r.run("C3 " + PW + "01 00 03 00 04")), "C3 00 1E");
    // The first line lies after the last one, so the range is refused.
    EXPECT_EQ(r.result("C3 " + PW + "02 00 01 00 00"), 51);
    ASSERT_EQ(r.result("4E " + PW + "02 05 00 02 00 01 11 22 33 44"), 0);
    EXPECT_EQ(r.result("4E " + PW + "02 05 00 02 00 01 11 22 33"), 51);  // data short of two lines
    ASSERT_EQ(r.result("4D " + PW + "05 00 06 00 01 01 00"), 0);
    auto lines = journal(r);
    // Loading leaves no trace in the journal; only the two successful print commands do.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, PrintKind::Graphics);
    ASSERT_EQ(lines[0].data.size(), 120u);
    EXPECT_EQ(lines[0].data[0], 0xAA);
    EXPECT_EQ(lines[0].data[40], 0xBB);
    EXPECT_EQ(lines[0].data[80], 0xCC);
    EXPECT_EQ(lines[0].flags, 4);
    EXPECT_EQ(lines[1].kind, PrintKind::Graphics512);
    EXPECT_EQ(hexOf(lines[1].data), "11 22 33 44");
}

TEST(PrintJournal, TwoDimensionalBarcodeFromUploadedBlocks) {
    RegisterBench r;
    ASSERT_EQ(r.result("DD " + PW + "00 00 " + zeros(64)), 0);
    // Block 1 follows the 64 bytes of block 0, so 67 bytes are now loaded.
    ASSERT_EQ(r.result("DD " + PW + "00 01 41 42 43"), 0);
    EXPECT_EQ(r.result("DD " + PW + "00 80 41"), 51);
    // 42 is the data length, 66 bytes: all of block 0 and the first two of block 1. That is why
    // the data ends in 41 42 and the 43 is left out. The length 50 below means 80, more than the
    // 67 loaded.
    ASSERT_EQ(r.result("DE " + PW + "03 42 00 00 01 02 03 04 05 01"), 0);
    EXPECT_EQ(r.result("DE " + PW + "03 50 00 00 01 02 03 04 05 01"), 51);  // more than was uploaded
    auto line = journal(r).at(0);
    EXPECT_EQ(line.kind, PrintKind::Barcode2D);
    EXPECT_EQ(line.data.size(), 66u);
    EXPECT_EQ(hexOf(Bytes(line.data.end() - 2, line.data.end())), "41 42");
    EXPECT_EQ(line.alignment, 1);
}

TEST(PrintJournal, PaperBarcodeClicheAndTrailer) {
    RegisterBench r;
    ASSERT_EQ(r.result("25 " + PW + "01"), 0);
    ASSERT_EQ(r.result("29 " + PW + "02 05"), 0);
    // The value takes five bytes, low byte first: 0x075BCD15 = 123456789.
    ASSERT_EQ(r.result("C2 " + PW + "15 CD 5B 07 00"), 0);
    ASSERT_EQ(r.result("52 " + PW), 0);
    ASSERT_EQ(r.result("54 " + PW), 0);
    auto lines = journal(r);
    // One entry for each command in the order sent, which the indexes below depend on.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].kind, PrintKind::Cut);
    EXPECT_EQ(lines[0].flags, 1);
    EXPECT_EQ(lines[1].number, 5u);
    EXPECT_EQ(lines[2].value, 123456789u);
    EXPECT_EQ(lines[3].kind, PrintKind::Cliche);
    EXPECT_EQ(lines[4].kind, PrintKind::Trailer);
}

TEST(PrintJournal, FontMetrics) {
    RegisterBench r;
    // The closing 07 agrees with the fonts 1 to 7 that the line command accepts. Font 0 and font 8
    // are refused here just as they are there.
    EXPECT_EQ(hexOf(r.run("26 " + PW + "02")), "26 00 40 02 18 2D 07");
    EXPECT_EQ(r.result("26 " + PW + "00"), 51);
    EXPECT_EQ(r.result("26 " + PW + "08"), 51);
}

TEST(PrintJournal, CustomGlyphsAreKeptByCodeWhenTheirBitmapHoldsTheirRows) {
    RegisterBench r;
    // 12 dots wide: two bytes a row, three rows.
    ASSERT_EQ(hexOf(r.run("FE 03 41 0C 00 03 00 11 22 33 44 55 66")), "FE 00");
    EXPECT_EQ(r.result("FE 03 42 0C 00 03 00 11 22 33 44 55"), 51);
    EXPECT_EQ(r.result("FE 03 42 0C 00 03 00 11 22 33 44 55 66 77"), 51);
    const auto glyphs = r.state([](RegisterState& s) { return s.printer.customGlyphs; });
    // The refused bitmaps for 0x42 must not leave an entry, not even an empty one.
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.at(0x41).width, 12);
    EXPECT_EQ(glyphs.at(0x41).height, 3);
    EXPECT_EQ(hexOf(glyphs.at(0x41).bitmap), "11 22 33 44 55 66");
}

}  // namespace
}  // namespace emubench
