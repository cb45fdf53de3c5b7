// Barcodes of the classic model against the emulated register in both framings: the
// register's own EAN-13, two-dimensional codes from uploaded blocks, and one-dimensional
// codes rendered by the driver.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "tests/classic/graphics/graphics_fixture.hpp"
#include "tests/support/code_bars.hpp"
#include "tests/support/ean_bars.hpp"

namespace orvanta::test {
namespace {

class Barcodes : public ::testing::TestWithParam<emu::Framing> {
protected:
    GraphicsClassic g{GetParam()};
    Impl& impl = g.impl;

    std::map<std::uint8_t, Bytes> blocks() {
        return g.state([](emu::RegisterState& s) { return s.printer.dataBlocks; });
    }
};

std::string sampleData(std::size_t size) {
    std::string data;
    for (std::size_t i = 0; i < size; ++i) data.push_back(static_cast<char>('A' + i % 26));
    return data;
}

// The blocks go up 64 bytes at a time; the print takes the uploaded length, and the stored
// BarcodeDataLength comes back afterwards.
TEST_P(Barcodes, LoadAndPrint2DBarcodeUploadsBlocksAndPrintsTheirLength) {
    const std::string data = sampleData(150);
    impl.BarCode.store(data);
    impl.BlockNumber.store(0);
    impl.BarcodeStartBlockNumber.store(0);
    impl.BarcodeDataLength.store(7);
    impl.BarcodeType.store(3);
    ASSERT_EQ(g.run("LoadAndPrint2DBarcode", &Impl::LoadAndPrint2DBarcode), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(g.classic.device().codes(), (std::vector<std::uint16_t>{0xDD, 0xDD, 0xDD, 0xDE}));
    const auto uploaded = blocks();
    ASSERT_EQ(uploaded.size(), 3u);
    EXPECT_EQ(uploaded.at(0), GraphicsClassic::bytes(data.substr(0, 64)));
    EXPECT_EQ(uploaded.at(1), GraphicsClassic::bytes(data.substr(64, 64)));
    EXPECT_EQ(uploaded.at(2), GraphicsClassic::bytes(data.substr(128)));
    const auto printed = g.printed();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].kind, emu::PrintKind::Barcode2D);
    EXPECT_EQ(printed[0].data, GraphicsClassic::bytes(data));
    EXPECT_EQ(impl.BarcodeDataLength.get(), 7);
}

// The upload command's own refusal of a block, made before it is sent.
std::string refusedBlockText() { return BadCommandResultException(kResultInvalidCommand).what(); }

// Each block number is checked as its block goes: 128 is the upload command's own refusal,
// after block 127 went up; 256 and -1 fail before anything is sent. The register answers
// error texts, yet is not asked for the text of block 128, which it never saw.
TEST_P(Barcodes, LoadAndPrint2DBarcodeChecksEachBlockAsItGoes) {
    impl.BarCode.store(sampleData(100));
    impl.BlockNumber.store(127);
    EXPECT_EQ(g.run("LoadAndPrint2DBarcode", &Impl::LoadAndPrint2DBarcode), 51);
    EXPECT_EQ(g.classic.device().codes(), (std::vector<std::uint16_t>{0xDD}));
    EXPECT_EQ(blocks().count(127), 1u);
    EXPECT_EQ(impl.ResultCodeDescription.get(), refusedBlockText());
    for (const std::int32_t block : {256, -1}) {
        impl.BlockNumber.store(block);
        g.expectRefused("LoadAndPrint2DBarcode", &Impl::LoadAndPrint2DBarcode, "blockNumber");
    }
}

TEST_P(Barcodes, Print2DBarcodeSendsTheRegistersAlignmentCodes) {
    struct Case {
        std::int32_t alignment;
        bool delayed;
        std::uint8_t sentType, sentAlignment;
    };
    g.state([](emu::RegisterState& s) { s.printer.dataBlocks[4] = Bytes(10, 0x55); });
    impl.BarcodeStartBlockNumber.store(4);
    impl.BarcodeDataLength.store(10);
    impl.BarcodeType.store(3);
    for (const Case& c : {Case{0, false, 3, 1}, Case{1, false, 3, 0}, Case{2, true, 0x43, 2}, Case{7, true, 0x43, 1}}) {
        SCOPED_TRACE(c.alignment);
        g.state([](emu::RegisterState& s) { s.printer.journal.clear(); });
        impl.BarcodeAlignment.store(c.alignment);
        impl.DelayedPrint.store(c.delayed);
        ASSERT_EQ(g.run("Print2DBarcode", &Impl::Print2DBarcode), 0) << impl.ResultCodeDescription.get();
        const auto printed = g.printed();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].flags, c.sentType);
        EXPECT_EQ(printed[0].alignment, c.sentAlignment);
    }
    impl.BarcodeParameter3.store(256);
    g.expectRefused("Print2DBarcode", &Impl::Print2DBarcode, "BarcodeParameter3");
    impl.BarcodeParameter3.store(0);
    impl.BarcodeDataLength.store(65536);
    g.expectRefused("Print2DBarcode", &Impl::Print2DBarcode, "BarcodeDataLength");
}

// The register's barcode takes the number of the leading digits and draws its check digit
// itself: a 13th digit must be that check digit, and more digits than an EAN-13 holds are
// refused, as is text that starts with no number; nothing is sent then.
TEST_P(Barcodes, PrintBarCodeSendsTheNumberItsBarsCarryOrNothing) {
    struct Case {
        const char* barcode;
        int result;
        std::uint64_t value;
        const char* why;
    };
    for (const Case& c : {Case{"4601234567893", 0, 460123456789, ""}, Case{"4600000000015", 0, 460000000001, ""},
                          Case{"460123456789", 0, 460123456789, ""}, Case{"  460123456789", 0, 460123456789, ""},
                          Case{"4601234567893 pcs", 0, 460123456789, ""}, Case{"  42abc", 0, 42, ""},
                          Case{"4601234567890", -9, 0, "invalid check digit '0' of 4601234567890, expecting '3'"},
                          Case{" 4006381333932x", -9, 0, "invalid check digit '2' of 4006381333932, expecting '1'"},
                          Case{"46012345678930", -9, 0, "EAN-13 takes 12 digits, or 13 with their check digit: 46012345678930"},
                          Case{"abc", -8, 0, nullptr}, Case{"", -8, 0, nullptr}, Case{"-1", -8, 0, nullptr}}) {
        SCOPED_TRACE(c.barcode);
        g.state([](emu::RegisterState& s) { s.printer.journal.clear(); });
        const auto before = g.classic.device().requests().size();
        impl.BarCode.store(c.barcode);
        EXPECT_EQ(g.run("PrintBarCode", &Impl::PrintBarCode), c.result);
        const auto printed = g.printed();
        if (c.result != 0) {
            if (c.why != nullptr) {
                EXPECT_EQ(impl.ResultCodeDescription.get(), c.why);
            }
            EXPECT_EQ(g.classic.device().requests().size(), before);
            EXPECT_TRUE(printed.empty());
            continue;
        }
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].value, c.value);
    }
}

TEST_P(Barcodes, LoadBlockDataUploadsOneBlock) {
    impl.BlockType.store(0x101);  // the low byte goes
    impl.BlockNumber.store(9);
    impl.BlockData.store(Bytes{1, 2, 3});
    ASSERT_EQ(g.run("LoadBlockData", &Impl::LoadBlockData), 0) << impl.ResultCodeDescription.get();
    const Bytes request = g.classic.device().requestsOf(0xDD).at(0).request;
    EXPECT_EQ(Bytes(request.begin() + kArguments, request.end()), (Bytes{1, 9, 1, 2, 3}));
    impl.BlockNumber.store(256);
    g.expectRefused("LoadBlockData", &Impl::LoadBlockData, "BlockNumber");
}

// A block the upload command takes no such fails unsent, and the register is asked nothing.
TEST_P(Barcodes, LoadBlockDataRefusesABlockTheUploadCommandTakesNoSuch) {
    struct Case {
        std::int32_t block;
        std::size_t size;
    };
    for (const Case& c : {Case{128, 3}, Case{255, 3}, Case{0, 65}}) {
        impl.BlockNumber.store(c.block);
        impl.BlockData.store(Bytes(c.size, 7));
        EXPECT_EQ(g.run("LoadBlockData", &Impl::LoadBlockData), 51) << c.block;
        EXPECT_EQ(impl.ResultCodeDescription.get(), refusedBlockText());
    }
    EXPECT_TRUE(g.classic.device().codes().empty());
    impl.BlockNumber.store(127);
    impl.BlockData.store(Bytes(64, 7));
    EXPECT_EQ(g.run("LoadBlockData", &Impl::LoadBlockData), 0) << impl.ResultCodeDescription.get();
}

// Text above and below the bars: the text line, the dot line, the text line.
TEST_P(Barcodes, PrintBarcodeLineSendsTextBarsText) {
    impl.BarCode.store("ORV-128");
    impl.BarcodeType.store(0);
    impl.BarWidth.store(2);
    impl.LineNumber.store(50);
    impl.FontType.store(1);
    impl.PrintBarcodeText.store(3);
    ASSERT_EQ(g.run("PrintBarcodeLine", &Impl::PrintBarcodeLine), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(g.classic.device().codes(), (std::vector<std::uint16_t>{0x2F, 0xC5, 0x2F}));
    const auto printed = g.printed();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1].repeat, 50);
    EXPECT_NE(printed[0].text.find("ORV-128"), std::string::npos);
    EXPECT_EQ(printed[2].text, printed[0].text);
}

// Every accepted code reads back from the printed bars, by a reader of the test's own, as the
// data given (an EAN with its check digit), and the text under the bars says the same.
TEST_P(Barcodes, PrintBarcodeLineBarsReadBackAsTheData) {
    struct Case {
        std::int32_t type;
        const char* data;
        std::int32_t barWidth;
        const char* read;
    };
    impl.BarcodeAlignment.store(1);
    impl.PrintBarcodeText.store(1);
    impl.SwapBytesMode.store(0);  // the line goes in the register's own bit order
    for (const Case& c : {Case{0, "Price 45,50 RUB", 1, nullptr}, Case{0, "ORV-128", 2, nullptr},
                          Case{1, "Hello, World!", 1, nullptr}, Case{2, "0123456789", 3, nullptr},
                          Case{2, "a~{|}`", 1, nullptr}, Case{4, "ORV 39-$/+%.", 1, nullptr},
                          Case{4, "0123456789", 2, nullptr}, Case{5, "96385074", 1, nullptr},
                          Case{5, "4601234567893", 1, nullptr}, Case{5, "460123456789", 1, "4601234567893"},
                          Case{5, "1234567", 1, "12345670"}}) {
        SCOPED_TRACE(c.data);
        g.state([](emu::RegisterState& s) { s.printer.journal.clear(); });
        impl.BarcodeType.store(c.type);
        impl.BarCode.store(c.data);
        impl.BarWidth.store(c.barWidth);
        ASSERT_EQ(g.run("PrintBarcodeLine", &Impl::PrintBarcodeLine), 0) << impl.ResultCodeDescription.get();
        const auto printed = g.printed();
        ASSERT_EQ(printed.size(), 2u);
        const std::string expected = c.read != nullptr ? c.read : c.data;
        const Bytes& bars = printed[0].data;
        const std::optional<std::string> read = c.type == 5 ? std::optional(eanDigitsOf(bars))
                                                : c.type == 4 ? code39TextOf(bars)
                                                              : code128TextOf(bars);
        EXPECT_EQ(read, expected);
        EXPECT_NE(printed[1].text.find(expected), std::string::npos) << printed[1].text;
    }
}

// Data the bars would not carry as given fails with -9 saying why, naming the first character
// that the symbology's set does not hold, and the register gets nothing.
TEST_P(Barcodes, PrintBarcodeLineRefusesDataTheBarsWouldChange) {
    struct Case {
        std::int32_t type;
        const char* data;
        const char* why;
    };
    impl.BarWidth.store(1);
    impl.PrintBarcodeText.store(3);
    for (const Case& c : {
             Case{0, "Цена 45,50", "Code 128 takes ASCII only, not 'Ц' (character 1)"},
             Case{1, "Café №5", "Code 128 takes ASCII only, not 'é' (character 4)"},
             Case{2, "No 5 №", "Code 128 takes ASCII only, not '№' (character 6)"},
             Case{0, "Caf\xE9", "Code 128 takes ASCII only, not byte 0xE9 (character 4)"},
             Case{4, "abc123", "Code 39 takes digits, upper case letters, space and -.$/+% only, not 'a' (character 1)"},
             Case{4, "AB*C", "Code 39 takes digits, upper case letters, space and -.$/+% only, not '*' (character 3)"},
             Case{4, "A\tB", "Code 39 takes digits, upper case letters, space and -.$/+% only, not byte 0x09 (character 2)"},
             Case{4, "ЖX", "Code 39 takes digits, upper case letters, space and -.$/+% only, not 'Ж' (character 1)"},
             Case{5, "12345x7", "EAN takes digits and a '+' before an add-on only, not 'x' (character 6)"},
             Case{5, "4601234567893+1+", "EAN takes 7 or 12 digits, or 8 or 13 with their check digit, and after a '+' 2 or 5: "
                                         "4601234567893+1+"},
             Case{5, "96385075", "Invalid check digit '5', expecting '4'"},
             Case{5, "4006381333932", "Invalid check digit '2', expecting '1'"},
         }) {
        SCOPED_TRACE(c.data);
        const auto before = g.classic.device().requests().size();
        impl.BarcodeType.store(c.type);
        impl.BarCode.store(c.data);
        EXPECT_EQ(g.run("PrintBarcodeLine", &Impl::PrintBarcodeLine), -9);
        EXPECT_NE(impl.ResultCodeDescription.get().find(c.why), std::string::npos) << impl.ResultCodeDescription.get();
        EXPECT_EQ(g.classic.device().requests().size(), before);
        EXPECT_TRUE(g.printed().empty());
    }
}

TEST_P(Barcodes, PrintBarcodeLineRefusesTwoDimensionalTypesAndUnknownTextPositions) {
    impl.BarCode.store("123");
    impl.BarWidth.store(1);
    impl.BarcodeType.store(3);
    g.expectRefused("PrintBarcodeLine", &Impl::PrintBarcodeLine, "BarcodeType: PrintBarcodeLine is only for 1D barcodes");
    impl.BarcodeType.store(0);
    impl.PrintBarcodeText.store(4);
    g.expectRefused("PrintBarcodeLine", &Impl::PrintBarcodeLine, "BarcodeTextPosition");
}

INSTANTIATE_TEST_SUITE_P(Framings, Barcodes, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);

}  // namespace
}  // namespace orvanta::test
