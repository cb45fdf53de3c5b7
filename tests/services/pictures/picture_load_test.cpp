// Pictures uploaded into the register emulator's graphics buffers: the dots the register holds
// against those computed here from the pixels the test wrote, in both buffers, the groups of
// lines per command, the alignment and the first-line correction.
#include <gtest/gtest.h>

#include "tests/support/picture_files.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta::test {
namespace {

// Draws a picture together with the darkness expected of its pixels, writes it as a BMP or PNG
// file, loads it into an emulated register and reads back both the buffer's lines and the upload
// commands that filled them. pattern() supplies pixels and expectation, expectedLine() turns a row
// into buffer bytes, and Register selects one of the two buffers through this flag. Tests make a
// new Register per load, so earlier lines and requests cannot mix in. For the 512-dot buffer,
// uploads() and expectedLine() must be given the line length Register was set up with.
constexpr std::uint64_t kBuffer512Flag = 1ULL << 42;
constexpr std::uint16_t kLoad512 = 0x4E;
constexpr std::uint16_t kLoadClassic = 0xC4;

struct Colour {
    Pixel pixel;
    bool dark;
};

// The darkness rule at its edges: the mean of red, green and blue below 128; alpha over white.
const std::vector<Colour> kBmpColours{{{0, 0, 0}, true},         {{255, 255, 255}, false}, {{127, 128, 128}, true},
                                      {{128, 128, 128}, false},  {{255, 0, 0}, true},      {{255, 255, 0}, false}};
const std::vector<Colour> kTwoColours{{{0, 0, 0}, true}, {{255, 255, 255}, false}};
// Equal channels, so a grey file loses nothing; 127 and 128 sit on either side of the edge. The
// four entries also make the four-colour palette of the Bmp8FourColoursUsed case.
const std::vector<Colour> kGreys{{{0, 0, 0}, true}, {{255, 255, 255}, false}, {{127, 127, 127}, true}, {{128, 128, 128}, false}};
// Over white, black at alpha 200 becomes 255 - 200 = 55 and counts as dark, while at alpha 60 it
// becomes 195 and counts as light.
const std::vector<Colour> kGreyAlphas{{{0, 0, 0, 255}, true},   {{0, 0, 0, 0}, false},  {{255, 255, 255, 255}, false},
                                      {{127, 127, 127, 255}, true}, {{0, 0, 0, 200}, true}, {{0, 0, 0, 60}, false}};
const std::vector<Colour> kAlphas{{{0, 0, 0, 255}, true},  {{0, 0, 0, 0}, false},   {{255, 255, 255, 255}, false},
                                  {{0, 0, 0, 200}, true},  {{0, 0, 0, 60}, false},  {{127, 128, 128, 255}, true}};

// Both tables are indexed [y][x] and must have the same shape. The width is read from the first
// row, so a picture needs at least one row, and rows of equal length.
struct Picture {
    Pixels pixels;
    std::vector<std::vector<bool>> dark;
    std::uint32_t width() const { return static_cast<std::uint32_t>(pixels.at(0).size()); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(pixels.size()); }
};

// Every colour of the set, scattered over the picture.
Picture pattern(const std::vector<Colour>& colours, std::uint32_t width, std::uint32_t height) {
    Picture p;
    for (std::uint32_t y = 0; y < height; ++y) {
        p.pixels.emplace_back();
        p.dark.emplace_back();
        for (std::uint32_t x = 0; x < width; ++x) {
            // Seven shares no factor with the set sizes used here (2, 4 and 6), so the top row
            // runs through the whole set before repeating. Pixel (0, 0) takes entry 0, which is
            // black in these sets. With six colours, x = 2 and y = 1 give 14 + 3 + 2 = 19, entry
            // 1.
            const Colour& c = colours[(x * 7 + y * 3 + x * y) % colours.size()];
            p.pixels.back().push_back(c.pixel);
            p.dark.back().push_back(c.dark);
        }
    }
    return p;
}

// Line y of the picture as the register holds it: `lineBytes` bytes, dot d in bit
// 1 << (d mod 8) of byte d / 8.
std::vector<std::uint8_t> expectedLine(const Picture& p, std::uint32_t y, std::size_t lineBytes, std::uint32_t offset) {
    std::vector<std::uint8_t> line(lineBytes, 0);
    // Dot 13 at offset 0 falls in byte 1 as bit 5, 0x20. Offset plus width must not pass lineBytes
    // * 8: 160 + 160 just fills the 320 dots of a 40-byte line.
    for (std::uint32_t x = 0; x < p.width(); ++x)
        if (p.dark[y][x]) line[(offset + x) / 8] |= static_cast<std::uint8_t>(1U << ((offset + x) % 8));
    return line;
}

// A register emulator whose buffer is the 512-dot one (lineBytes a line) or the classic one.
class Register {
public:
    Register(bool buffer512, std::uint8_t lineBytes = 64, emu::Framing framing = emu::Framing::V1) : reg_(framing) {
        // The flag is set or cleared outright, whatever the emulator starts with, and before
        // connecting, so a device that reads the model on connecting finds the wanted buffer.
        reg_.emulator().model().with([&](emu::RegisterState& s) {
            s.model.flags = buffer512 ? s.model.flags | kBuffer512Flag : s.model.flags & ~kBuffer512Flag;
            s.model.drawLineWidth512 = lineBytes;
        });
        // Fatal assertions cannot be used in a constructor, so a failed connection is recorded and
        // the test runs on.
        EXPECT_EQ(device_->nativePrinter()->connect().result, 0);
    }
    ZelmorFiscalPrinter& device() { return *device_; }
    EmulatedDevice& bench() { return reg_; }
    std::map<std::uint16_t, std::vector<std::uint8_t>> buffer(bool buffer512) {
        return reg_.emulator().model().with(
            [&](emu::RegisterState& s) { return buffer512 ? s.printer.graphics512 : s.printer.graphics; });
    }
    // First line and line count of each upload command, in order.
    std::vector<std::pair<std::uint16_t, std::size_t>> uploads(bool buffer512, std::size_t lineBytes) {
        // Works from the recorded requests rather than the buffer, which cannot tell how its lines
        // were grouped. A lineBytes other than the register's own gives wrong counts.
        std::vector<std::pair<std::uint16_t, std::size_t>> out;
        for (const auto& r : reg_.requestsOf(buffer512 ? kLoad512 : kLoadClassic)) {
            const std::size_t at = buffer512 ? 6 : 5;  // after the code, the password (and the line length)
            const auto first = static_cast<std::uint16_t>(r.request[at] | r.request[at + 1] << 8);
            // Bytes ahead of the picture data. Three 64-byte lines make 11 + 192 = 203 bytes, and
            // (203 - 11) / 64 gives 3 back; on the classic buffer three lines make 7 + 120 = 127.
            const std::size_t head = buffer512 ? 11 : 7;
            out.emplace_back(first, (r.request.size() - head) / lineBytes);
        }
        return out;
    }

private:
    // Must stay ahead of device_: the device is made from reg_ during construction, and is
    // destroyed before it.
    EmulatedDevice reg_;
    std::unique_ptr<ZelmorFiscalPrinter> device_ = reg_.makeDevice();
};

struct FormatCase {
    const char* name;
    const std::vector<Colour>* colours;
    std::vector<std::uint8_t> (*bytes)(const Pixels&);
    const char* extension;
};

const FormatCase kFormats[] = {
    {"Bmp1", &kTwoColours, [](const Pixels& p) { return bmpBytes(p, 1); }, ".bmp"},
    {"Bmp4", &kBmpColours, [](const Pixels& p) { return bmpBytes(p, 4); }, ".bmp"},
    {"Bmp4ColoursUsed", &kBmpColours, [](const Pixels& p) { return bmpBytes(p, 4, BmpPalette::Used); }, ".bmp"},
    {"Bmp8", &kBmpColours, [](const Pixels& p) { return bmpBytes(p, 8); }, ".bmp"},
    // Four palette entries for a depth that allows 256.
    {"Bmp8FourColoursUsed", &kGreys, [](const Pixels& p) { return bmpBytes(p, 8, BmpPalette::Used); }, ".bmp"},
    {"Bmp24", &kBmpColours, [](const Pixels& p) { return bmpBytes(p, 24); }, ".BMP"},
    {"Bmp32", &kBmpColours, [](const Pixels& p) { return bmpBytes(p, 32); }, ".bmp"},
    {"PngGrey", &kGreys, [](const Pixels& p) { return pngBytes(p, PngKind::Grey); }, ".png"},
    {"PngGrey16", &kGreys, [](const Pixels& p) { return pngBytes(p, PngKind::Grey16); }, ".png"},
    {"PngGreyAlpha", &kGreyAlphas, [](const Pixels& p) { return pngBytes(p, PngKind::GreyAlpha); }, ".png"},
    {"PngRgb", &kBmpColours, [](const Pixels& p) { return pngBytes(p, PngKind::Rgb); }, ".png"},
    {"PngRgba", &kAlphas, [](const Pixels& p) { return pngBytes(p, PngKind::Rgba); }, ".Png"},
    {"PngPalette", &kBmpColours, [](const Pixels& p) { return pngBytes(p, PngKind::Palette); }, ".png"},
    {"PngRgbInterlaced", &kBmpColours, [](const Pixels& p) { return pngBytes(p, PngKind::RgbInterlaced); }, ".png"},
    // 7 rows of 85 bytes need more than the 512-byte window; 6 rows fit it.
    {"PngRgbaSmallWindow", &kAlphas, [](const Pixels& p) { return pngBytes(p, PngKind::RgbaSmallWindow); }, ".png"},
};

TEST(PictureUpload, EveryFormatLandsAsItsDarkPixelsInEitherBufferInGroupsOfThreeLines) {
    testsupport::TempDir dir;
    for (const FormatCase& format : kFormats) {
        for (bool buffer512 : {false, true}) {
            for (std::uint32_t height : {6U, 7U}) {
                SCOPED_TRACE(testing::Message() << format.name << (buffer512 ? " 0x4E" : " 0xC4") << " height " << height);
                // 21 dots end inside a byte, 2 * 8 + 5, and leave BMP rows that need padding to a
                // multiple of four: 63 bytes become 64 at 24 bits.
                const Picture picture = pattern(*format.colours, 21, height);
                const std::string file = dir.file(std::string(format.name) + format.extension);
                writeFile(file, format.bytes(picture.pixels));
                Register r(buffer512);
                const std::size_t lineBytes = buffer512 ? 64 : 40;
                EXPECT_EQ(r.device().loadImage(file, 1, 5, 0), 5 + height - 1);
                const auto buffer = r.buffer(buffer512);
                // The exact size rules out extra lines, which the line by line comparison below
                // would not notice.
                ASSERT_EQ(buffer.size(), height);
                for (std::uint32_t y = 0; y < height; ++y)
                    EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(5 + y)), expectedLine(picture, y, lineBytes, 0)) << "line " << y;
                std::vector<std::pair<std::uint16_t, std::size_t>> groups{{5, 3}, {8, 3}};
                if (height == 7) groups.emplace_back(11, 1);
                EXPECT_EQ(r.uploads(buffer512, lineBytes), groups);
            }
        }
    }
}

// Every 16-bit layout prints as the colours its pixels hold: pixels of many values around the
// darkness edge, and one colour of the middle grey that a reader taking the green bits for five
// would print as white.
TEST(PictureUpload, SixteenBitPixelsPrintAsTheColoursTheyHold) {
    testsupport::TempDir dir;
    Pixels scattered;
    for (std::uint32_t y = 0; y < 11; ++y) {
        scattered.emplace_back();
        for (std::uint32_t x = 0; x < 37; ++x) {
            const auto level = static_cast<std::uint8_t>(96 + (x * 5 + y * 3) % 64);
            const auto spread = static_cast<std::uint8_t>((x * 29 + y * 53) % 256);
            // Every third column is grey. In the others red and blue add up to 255, so the mean is
            // (255 + level) / 3 and reaches 128 at level 129, before the file's coarser steps are
            // applied.
            scattered.back().push_back(x % 3 == 0 ? Pixel{level, level, level} : Pixel{spread, level, static_cast<std::uint8_t>(255 - spread)});
        }
    }
    const Pixels grey(20, std::vector<Pixel>(20, Pixel{99, 101, 99}));
    for (const Bmp16 layout : {Bmp16::Rgb555, Bmp16::Rgb555Masks, Bmp16::Rgb565Masks}) {
        for (const Pixels* pixels : std::initializer_list<const Pixels*>{&scattered, &grey}) {
            SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " width " << pixels->at(0).size());
            Picture picture{*pixels, {}};
            std::size_t darkDots = 0;
            for (const auto& row : *pixels) {
                picture.dark.emplace_back();
                for (const Pixel& p : row) {
                    // Sixteen bits keep fewer levels than the pixel had, so a colour near the edge
                    // may change sides on being stored. The expectation is therefore taken from
                    // the stored colour.
                    const Pixel held = storedIn(layout, p);
                    // Whole-number division: a sum of 383 gives 127, dark, and 384 gives 128,
                    // light.
                    picture.dark.back().push_back((held.r + held.g + held.b) / 3 < 128);
                    darkDots += picture.dark.back().back() ? 1 : 0;
                }
            }
            if (pixels == &grey) {
                EXPECT_EQ(darkDots, 400u);
            } else {
                // Both kinds of dot must occur, or a buffer filled with one value could pass.
                EXPECT_GT(darkDots, 0u);
                EXPECT_LT(darkDots, std::size_t{picture.width()} * picture.height());
            }
            const std::string file = dir.file("p16.bmp");
            writeFile(file, bmp16Bytes(*pixels, layout));
            Register r(true);
            EXPECT_EQ(r.device().loadImage(file, 1, 1, 0), picture.height());
            const auto buffer = r.buffer(true);
            ASSERT_EQ(buffer.size(), picture.height());
            for (std::uint32_t y = 0; y < picture.height(); ++y)
                EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(1 + y)), expectedLine(picture, y, 64, 0)) << "line " << y;
        }
    }
}

TEST(PictureUpload, TheAlignmentPlacesThePictureInTheLine) {
    testsupport::TempDir dir;
    // Half the width of the 320-dot line, so the three placements differ: 0, (320 - 160) / 2 = 80
    // and 320 - 160 = 160.
    const Picture picture = pattern(kTwoColours, 160, 2);
    writeFile(dir.file("p.bmp"), bmpBytes(picture.pixels, 24));
    // 0 left, 2 right, 1 and anything else centred: 160 dots on 320 start at dot 80, bit
    // 0x01 of byte 10.
    for (auto [alignment, offset] : {std::pair<int, std::uint32_t>{0, 0}, {1, 80}, {2, 160}, {7, 80}}) {
        SCOPED_TRACE(alignment);
        Register r(false);
        r.device().loadImage(dir.file("p.bmp"), 1, 1, static_cast<std::uint8_t>(alignment));
        const auto buffer = r.buffer(false);
        for (std::uint32_t y = 0; y < 2; ++y) EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(1 + y)), expectedLine(picture, y, 40, offset));
    }
    // This check names the byte and bit outright instead of going through expectedLine(), so a
    // mistake in that helper's bit order could not hide here.
    Register r(false);
    r.device().loadImage(dir.file("p.bmp"), 1, 1, 1);
    EXPECT_EQ(r.buffer(false).at(1)[10] & 0x01, 0x01);  // the first pixel is black
}

TEST(PictureUpload, AHundredLinesGoInThirtyFourCommands) {
    testsupport::TempDir dir;
    writeFile(dir.file("tall.png"), pngBytes(pattern(kGreys, 8, 100).pixels, PngKind::Grey));
    Register r(false);
    EXPECT_EQ(r.device().loadImage(dir.file("tall.png"), 1, 1, 1), 100);
    const auto groups = r.uploads(false, 40);
    ASSERT_EQ(groups.size(), 34u);
    for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(groups[i], (std::pair<std::uint16_t, std::size_t>(1 + 3 * i, 3)));
    EXPECT_EQ(groups[33], (std::pair<std::uint16_t, std::size_t>(100, 1)));
}

class WideLines : public testing::TestWithParam<Road> {};

// Three lines would take 11 + 3 * 90 = 281 bytes, more than the 255 a single length byte can
// count; two take 191. Five lines therefore go as 2, 2 and 1.
TEST_P(WideLines, NinetyByteLinesGoTwoACommandSoThatNoneOutgrowsAByteFrame) {
    testsupport::TempDir dir;
    const Picture picture = pattern(kBmpColours, 700, 5);
    writeFile(dir.file("wide.bmp"), bmpBytes(picture.pixels, 24));
    Register r(true, 90, GetParam().framing);
    EXPECT_EQ(r.device().loadImage(dir.file("wide.bmp"), 1, 1, 0), 5);
    EXPECT_EQ(r.uploads(true, 90), (std::vector<std::pair<std::uint16_t, std::size_t>>{{1, 2}, {3, 2}, {5, 1}}));
    const auto buffer = r.buffer(true);
    for (std::uint32_t y = 0; y < 5; ++y) EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(1 + y)), expectedLine(picture, y, 90, 0));
}

INSTANTIATE_TEST_SUITE_P(Framings, WideLines,
                         testing::Values(Road{"V1", emu::Framing::V1, Port::Tcp}, Road{"V2", emu::Framing::V2, Port::Tcp}),
                         roadName);

TEST(PictureUpload, ALineThatFitsNoCommandFailsBeforeAnythingIsSent) {
    testsupport::TempDir dir;
    writeFile(dir.file("p.bmp"), bmpBytes(pattern(kTwoColours, 8, 2).pixels, 1));
    Register r(true, 250);  // 11 + 250 bytes: more than a byte frame holds
    try {
        r.device().loadImage(dir.file("p.bmp"), 1, 1, 0);
        ADD_FAILURE() << "uploaded";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 51);
    }
    EXPECT_TRUE(r.bench().requestsOf(kLoad512).empty());
}

// Nine lines would take three commands. The single recorded request shows that the upload stops at
// the first refusal and does not repeat the command.
TEST(PictureUpload, ARegisterRefusalEndsTheUploadWithItsCode) {
    testsupport::TempDir dir;
    writeFile(dir.file("p.bmp"), bmpBytes(pattern(kTwoColours, 8, 9).pixels, 1));
    Register r(false);
    r.bench().control("fault result code=C4 value=103");
    try {
        r.device().loadImage(dir.file("p.bmp"), 1, 1, 0);
        ADD_FAILURE() << "uploaded";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 103);
    }
    EXPECT_EQ(r.bench().requestsOf(kLoadClassic).size(), 1u);
}

TEST(PictureUpload, AFirstLineBelowTheRegistersFirstIsMovedUpToIt) {
    testsupport::TempDir dir;
    writeFile(dir.file("p.bmp"), bmpBytes(pattern(kTwoColours, 8, 4).pixels, 1));
    Register r(false);
    EXPECT_EQ(r.device().loadImage(dir.file("p.bmp"), 1, 0, 0), 4);  // lines 1 to 4
    EXPECT_EQ(r.uploads(false, 40), (std::vector<std::pair<std::uint16_t, std::size_t>>{{1, 3}, {4, 1}}));
}

// With the diagnostic loggers on, the correction is reported as a warning.
TEST(PictureUploadLog, DISABLED_ChildWarnsOfTheFirstLine) {
    // DISABLED_ keeps this out of an ordinary run, where the log setting may be missing; the test
    // below starts it in a child process.
    ASSERT_TRUE(testsupport::LogLines::catchAll());
    testsupport::TempDir dir;
    writeFile(dir.file("p.bmp"), bmpBytes(pattern(kTwoColours, 8, 4).pixels, 1));
    Register r(false);
    EXPECT_EQ(r.device().loadImage(dir.file("p.bmp"), 1, 0, 0), 4);
    EXPECT_TRUE(testsupport::LogLines::contains('W', "passed first graphics line incorrect: 0, setting to minimal: 1"));
}

// The log setting goes to the child's environment, so this process keeps its own. The name passed
// below must follow that of the disabled test if it is renamed.
TEST(PictureUploadLog, TheFirstLineCorrectionIsWarnedOfWhenTheDiagnosticLoggersAreOn) {
    const auto child = testsupport::runChildTest("PictureUploadLog.DISABLED_ChildWarnsOfTheFirstLine",
                                                 {{"ORVANTA_LOG_FLAGS", "16"}});
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
}

}  // namespace
}  // namespace orvanta::test
