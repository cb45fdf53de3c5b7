// The graphics buffers of the classic model against the emulated register in both framings:
// lines loaded as bytes or from a picture, ranges printed, single dot lines printed, and the
// bit order of dot lines.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/bits.hpp"
#include "device/services/barcodes/barcode_1d.hpp"
#include "tests/classic/graphics/graphics_fixture.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/picture_files.hpp"

namespace orvanta::test {
namespace {

using testsupport::LogLines;

// Drives the graphics operations through properties and compares three views of the outcome: the
// request bytes, the register's graphics buffer or print journal, and the properties written back.
// Loading tests read the buffer by line number, printing tests read requests or printed lines, and
// refusals must leave the request count as it was. Pictures and barcodes are also laid out
// independently by the helpers here, so the expected dots do not come from the operation under
// test. The flag on this line is set during static initialisation, so the log is caught before the
// first test starts.
const bool logCaught = LogLines::catchAll();

// Tested against the register's model flags; Draw chooses its command by this bit.
constexpr std::uint64_t kScaledGraphicsFlag = std::uint64_t{1} << 42;

class Graphics : public ::testing::TestWithParam<emu::Framing> {
protected:
    GraphicsClassic g{GetParam()};
    Impl& impl = g.impl;

    void setLoad(std::int32_t type, std::int32_t length, std::int32_t first, std::int32_t count, std::size_t dataSize) {
        impl.GraphBufferType.store(type);
        impl.LineLength.store(length);
        impl.FirstLineNumber.store(first);
        impl.LineNumber.store(count);
        std::string data;
        // Byte i is (7i + 1) mod 256: 1, 8, 15 and so on. Values repeat only after 256 bytes, so
        // in the loads that succeed here no two bytes are alike, and a shifted or swapped line
        // shows up.
        for (std::size_t i = 0; i < dataSize; ++i) data.push_back(static_cast<char>(i * 7 + 1));
        impl.LineData.store(data);
    }
};

// One 0x4E per call, carrying exactly LineLength x LineNumber bytes: a longer LineData is cut,
// so its surplus never reaches the buffer as lines of its own.
TEST_P(Graphics, LoadGraphics512SendsExactlyTheLinesInEitherBuffer) {
    struct Case {
        std::int32_t type, length, first, count;
        std::size_t dataSize;
    };
    for (const Case& c : {Case{0, 40, 1, 2, 90}, Case{1, 41, 7, 3, 123}, Case{1, 64, 599, 2, 128}, Case{0, 40, 5, 0, 10}}) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.first));
        // Both the recorded requests and the buffer start afresh for each case, as otherwise the
        // counts below would include the lines of the case before.
        g.classic.device().startAt(g.classic.journal());
        g.state([](emu::RegisterState& s) { s.printer.graphics512.clear(); });
        setLoad(c.type, c.length, c.first, c.count, c.dataSize);
        ASSERT_EQ(g.run("LoadGraphics512", &Impl::LoadGraphics512), 0) << impl.ResultCodeDescription.get();
        const auto loads = g.classic.device().requestsOf(0x4E);
        ASSERT_EQ(g.classic.device().codes(), std::vector<std::uint16_t>{0x4E});
        const Bytes& request = loads.at(0).request;
        const std::size_t size = static_cast<std::size_t>(c.length * c.count);
        // Five bytes of code and password, six of parameters, then the data: 5 + 6 + 80 = 91 for
        // the first case.
        ASSERT_EQ(request.size(), kArguments + 6 + size);
        EXPECT_EQ(request[kArguments], c.length);
        // Line numbers travel low byte first: 599 is 0x0257 and goes out as 0x57, 0x02.
        EXPECT_EQ(request[kArguments + 1] | request[kArguments + 2] << 8, c.first);
        EXPECT_EQ(request[kArguments + 3] | request[kArguments + 4] << 8, c.count);
        EXPECT_EQ(request[kArguments + 5], c.type);
        const Bytes sent = GraphicsClassic::bytes(impl.LineData.get().substr(0, size));
        EXPECT_EQ(Bytes(request.begin() + kArguments + 6, request.end()), sent);
        // The buffer is keyed by the register's line number, so the lines are looked up from
        // c.first on and not from zero.
        const auto buffer = g.state([](emu::RegisterState& s) { return s.printer.graphics512; });
        EXPECT_EQ(buffer.size(), static_cast<std::size_t>(c.count));
        for (std::int32_t line = 0; line < c.count; ++line)
            EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(c.first + line)),
                      Bytes(sent.begin() + line * c.length, sent.begin() + (line + 1) * c.length));
        EXPECT_EQ(impl.OperatorNumber.get(), 30);
    }
}

TEST_P(Graphics, LoadGraphics512RefusesWhatTheBufferCannotHold) {
    struct Case {
        std::int32_t type, length, first, count;
        std::size_t dataSize;
        const char* property;
    };
    // Type 0 takes lines of up to 40 bytes and numbers up to 1200; type 1 takes 64 bytes and 600
    // lines. A start outside the buffer names FirstLineNumber, while a good start whose range runs
    // over the end names LineNumber: 1200 with two lines would reach 1201. After the first case
    // the data is long enough, so LineData is not what fails.
    for (const Case& c : {Case{0, 40, 1, 2, 79, "LineData"}, Case{0, 41, 1, 1, 41, "LineLength"},
                          Case{1, 65, 1, 1, 65, "LineLength"}, Case{0, 0, 1, 1, 1, "LineLength"},
                          Case{2, 40, 1, 1, 40, "GraphBufferType"}, Case{-1, 40, 1, 1, 40, "GraphBufferType"},
                          Case{0, 40, 0, 1, 40, "FirstLineNumber"}, Case{1, 40, 601, 1, 40, "FirstLineNumber"},
                          Case{0, 40, 1200, 2, 80, "LineNumber"}, Case{1, 40, 600, 2, 80, "LineNumber"},
                          Case{1, 40, 1, 601, 40 * 601, "LineNumber"}, Case{0, 40, 1, -1, 40, "LineNumber"}}) {
        setLoad(c.type, c.length, c.first, c.count, c.dataSize);
        g.expectRefused("LoadGraphics512", &Impl::LoadGraphics512, c.property);
    }
}

TEST_P(Graphics, PrintGraphics512SendsTheRangeAndScales) {
    impl.FirstLineNumber.store(3);
    impl.LastLineNumber.store(9);
    impl.VertScale.store(2);
    impl.HorizScale.store(6);
    ASSERT_EQ(g.run("PrintGraphics512", &Impl::PrintGraphics512), 0) << impl.ResultCodeDescription.get();
    const Bytes request = g.classic.device().requestsOf(0x4D).at(0).request;
    // First and last line take two bytes each, low byte first, followed by the vertical and then
    // the horizontal scale.
    EXPECT_EQ(Bytes(request.begin() + kArguments, request.begin() + kArguments + 6), (Bytes{3, 0, 9, 0, 2, 6}));
    // One above the largest scale accepted here; the request above went through with 6.
    impl.HorizScale.store(7);
    g.expectRefused("PrintGraphics512", &Impl::PrintGraphics512, "HorizScale");
    // Takes the refused 7 away, so that the next refusal has to name VertScale, whose 256 does not
    // fit in a byte.
    impl.HorizScale.store(0);
    impl.VertScale.store(256);
    g.expectRefused("PrintGraphics512", &Impl::PrintGraphics512, "VertScale");
}

// Model parameter 42 decides which buffer the register prints.
TEST_P(Graphics, DrawPrintsTheBufferTheModelHas) {
    impl.FirstLineNumber.store(2);
    impl.LastLineNumber.store(4);
    ASSERT_EQ(g.run("Draw", &Impl::Draw), 0) << impl.ResultCodeDescription.get();
    ASSERT_EQ(g.classic.device().codes(), std::vector<std::uint16_t>{0x4D});
    const Bytes scaled = g.classic.device().requests().at(0).request;
    // No scales were stored in this test, and the request carries 1 and 1.
    EXPECT_EQ(Bytes(scaled.begin() + kArguments, scaled.begin() + kArguments + 6), (Bytes{2, 0, 4, 0, 1, 1}));

    // Changes the model on the register's side only. The connection is made again before the next
    // Draw, which then has to pick the other command.
    g.state([](emu::RegisterState& s) { s.model.flags &= ~kScaledGraphicsFlag; });
    g.classic.connect();
    ASSERT_EQ(g.run("Draw", &Impl::Draw), 0) << impl.ResultCodeDescription.get();
    ASSERT_EQ(g.classic.device().codes(), std::vector<std::uint16_t>{0xC3});
    const Bytes classicBuffer = g.classic.device().requests().at(0).request;
    // This command is checked for its two line numbers only; no scales are expected behind them.
    EXPECT_EQ(Bytes(classicBuffer.begin() + kArguments, classicBuffer.begin() + kArguments + 4), (Bytes{2, 0, 4, 0}));
    // The first value that two bytes cannot carry.
    impl.LastLineNumber.store(65536);
    g.expectRefused("Draw", &Impl::Draw, "LastLineNumber");
}

// The picture's dots as the register holds them: dot d in bit 1 << (d mod 8) of byte d / 8.
std::vector<Bytes> expectedLines(const Pixels& pixels, std::size_t lineBytes, std::uint32_t offset) {
    std::vector<Bytes> lines;
    for (const auto& row : pixels) {
        // Starts all white. The caller must keep offset + row.size() within lineBytes * 8, since
        // the write below has no bounds check.
        Bytes line(lineBytes, 0);
        // With offset 206, dot 0 falls in byte 206 / 8 = 25 at bit 206 % 8 = 6, which is 0x40. A
        // dot is black when the mean of its three colours is below 128.
        for (std::uint32_t x = 0; x < row.size(); ++x)
            if ((row[x].r + row[x].g + row[x].b) / 3 < 128)
                line[(offset + x) / 8] |= static_cast<std::uint8_t>(1U << ((offset + x) % 8));
        lines.push_back(line);
    }
    return lines;
}

// An uneven pattern and no true checkerboard: row 0 is black at x = 0, 3 and 5 and repeats every
// seven dots. Seven does not divide the eight dots of a byte, so neighbouring bytes differ and a
// picture shifted by one dot is noticed. Row 4 comes out wholly white, because x cancels there and
// leaves 20 % 7 = 6.
Pixels checkerboard(std::uint32_t width, std::uint32_t height) {
    Pixels pixels(height, std::vector<Pixel>(width, Pixel{255, 255, 255}));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if ((x * 3 + y * 5 + x * y) % 7 < 3) pixels[y][x] = Pixel{0, 0, 0};
    return pixels;
}


// A line below the register's first drawable one is raised to it, said at warn and written
// back; the picture lands centred in the 512 buffer dot for dot.
TEST_P(Graphics, LoadImageRaisesALowFirstLineAndFillsTheBuffer) {
    // Without the log being caught, the check for the warning below would have nothing to search.
    ASSERT_TRUE(logCaught);
    const Pixels pixels = checkerboard(100, 10);
    const TemporaryFile file("load_image.bmp", bmpBytes(pixels, 24));
    impl.FileName.store(file.path());
    impl.FirstLineNumber.store(0);
    impl.CenterImage.store(true);
    // Drops earlier lines, so the warning found below belongs to this load.
    LogLines::clear();
    ASSERT_EQ(g.run("LoadImage", &Impl::LoadImage), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(LogLines::contains('W', "FirstLineNumber line is incorrect: 0, setting to minimal: 1"));
    EXPECT_EQ(impl.FirstLineNumber.get(), 1);
    // The last line follows from the raised start and not from the 0 given: 1 + 10 - 1 = 10.
    EXPECT_EQ(impl.LastLineNumber.get(), 10);
    const auto buffer = g.state([](emu::RegisterState& s) { return s.printer.graphics512; });
    // 64 bytes are 512 dots, so a picture of 100 dots starts at dot (512 - 100) / 2 = 206.
    const auto expected = expectedLines(pixels, 64, (512 - 100) / 2);
    ASSERT_EQ(buffer.size(), expected.size());
    for (std::size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(buffer.at(static_cast<std::uint16_t>(1 + y)), expected[y]) << y;
    // Four groups of up to three lines, then the short state.
    EXPECT_EQ(g.classic.device().codes(), (std::vector<std::uint16_t>{0x4E, 0x4E, 0x4E, 0x4E, 0x10}));

    // Without centring the picture starts at dot 0. A start of 20 is kept as given, and ten lines
    // then end at 29.
    impl.CenterImage.store(false);
    impl.FirstLineNumber.store(20);
    ASSERT_EQ(g.run("LoadImage", &Impl::LoadImage), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.LastLineNumber.get(), 29);
    EXPECT_EQ(g.state([](emu::RegisterState& s) { return s.printer.graphics512.at(20); }), expectedLines(pixels, 64, 0)[0]);
}

// Nothing of a refused picture reaches the buffer.
TEST_P(Graphics, LoadImageRefusesPicturesTheRegisterCannotTake) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // 513 dots are one more than a 64-byte line holds. The last case has bitmap contents of a kind
    // that loads under a .bmp name, so there the file name alone brings the refusal.
    const std::vector<Case> cases{{"too_wide.bmp", bmpBytes(checkerboard(513, 2), 24)},
                                  {"too_high.bmp", bmpBytes(checkerboard(8, 951), 1)},
                                  {"empty.bmp", {}},
                                  {"text.bmp", GraphicsClassic::bytes("this is no picture at all")},
                                  {"picture.txt", bmpBytes(checkerboard(8, 8), 24)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFile file(c.name, c.bytes);
        impl.FileName.store(file.path());
        impl.FirstLineNumber.store(1);
        // A marker that a refused load must leave in place, as a successful one writes the last
        // line here.
        impl.LastLineNumber.store(77);
        const auto before = g.classic.device().requests().size();
        // These refusals carry a positive 9, unlike the -9 of an invalid property, so
        // expectRefused does not fit here.
        EXPECT_EQ(g.run("LoadImage", &Impl::LoadImage), 9);
        EXPECT_EQ(g.classic.device().requests().size(), before);
        EXPECT_EQ(impl.LastLineNumber.get(), 77);
    }
    impl.FileName.store("/no/such/picture.bmp");
    EXPECT_EQ(g.run("LoadImage", &Impl::LoadImage), 9);
    // Checked once after all the cases, so a line left behind by any one of them would show.
    EXPECT_TRUE(g.state([](emu::RegisterState& s) { return s.printer.graphics512.empty(); }));
}

// Code 128 of "123" twice as wide, at the left: the line as laid out here, first dot in the
// highest bit, in the register's 64 bytes.
Bytes laidOutBarcode() {
    barcodes::Barcode1D barcode;
    barcode.setData(GraphicsClassic::bytes("123"));
    // Must equal the BarWidth stored in the test below, or the two layouts differ in width.
    barcode.setScale(2);
    Bytes line = barcode.scaledRow();
    // Fills the right-hand side with white up to the full line of 512 dots.
    line.resize(64, 0);
    return line;
}

// A dot line given as bytes and the same line rendered from a barcode reach 0xC5 in one bit
// order, whichever way the mode says.
TEST_P(Graphics, PrintLineAndPrintBarcodeLineAgreeOnTheBitOrder) {
    struct Case {
        std::int32_t mode;
        bool lineSwapBytes;
        bool reversed;
    };
    const Bytes laidOut = laidOutBarcode();
    // Reverses the bits within each byte and keeps the order of the bytes: 0xD0 becomes 0x0B.
    Bytes reversed = laidOut;
    for (auto& byte : reversed) byte = reverseBits(byte);
    // Mode 0 reverses and mode 1 does not, each tried with LineSwapBytes set the opposite way to
    // show that it has no say there. In mode 2 LineSwapBytes decides, so both its values are
    // tried.
    for (const Case& c : {Case{0, false, true}, Case{1, true, false}, Case{2, true, true}, Case{2, false, false}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.lineSwapBytes ? " swap" : " keep"));
        // Empties the print journal, so that lines[0] and lines[1] below are the two prints of
        // this case.
        g.state([](emu::RegisterState& s) { s.printer.journal.clear(); });
        impl.SwapBytesMode.store(c.mode);
        impl.LineSwapBytes.store(c.lineSwapBytes);
        impl.LineData.store(GraphicsClassic::text(laidOut));
        // For PrintLine this is the number of repeats, checked as `repeat` below.
        impl.LineNumber.store(40);
        ASSERT_EQ(g.run("PrintLine", &Impl::PrintLine), 0) << impl.ResultCodeDescription.get();
        // From here on the inputs describe the same barcode as laidOutBarcode: the same text,
        // double width, at the left. The text under the bars is off, so the operation adds exactly
        // one line to the journal.
        impl.BarCode.store("123");
        impl.BarcodeType.store(0);
        impl.BarWidth.store(2);
        impl.BarcodeAlignment.store(1);
        impl.PrintBarcodeText.store(0);
        ASSERT_EQ(g.run("PrintBarcodeLine", &Impl::PrintBarcodeLine), 0) << impl.ResultCodeDescription.get();
        const auto lines = g.printed();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].kind, emu::PrintKind::BarcodeLine);
        EXPECT_EQ(lines[0].repeat, 40);
        EXPECT_EQ(lines[0].data, c.reversed ? reversed : laidOut);
        // Compared with the printed line and not with the layout, which ties the two operations to
        // each other in every mode.
        EXPECT_EQ(lines[1].data, lines[0].data);
    }
}

TEST_P(Graphics, AnUnknownSwapModeSendsNothing) {
    // Outside the modes 0, 1 and 2 used above. The line data and the barcode are filled in, so the
    // mode is what both operations must name.
    impl.SwapBytesMode.store(4);
    impl.LineData.store("\x01");
    impl.BarCode.store("123");
    impl.BarWidth.store(1);
    g.expectRefused("PrintLine", &Impl::PrintLine, "SwapBytesMode");
    g.expectRefused("PrintBarcodeLine", &Impl::PrintBarcodeLine, "SwapBytesMode");
}

// Runs every test of the suite once per framing, with the framing's name at the end of the test's
// name, as in LoadGraphics512RefusesWhatTheBufferCannotHold/V1.
INSTANTIATE_TEST_SUITE_P(Framings, Graphics, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);

}  // namespace
}  // namespace orvanta::test
