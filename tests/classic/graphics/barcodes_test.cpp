// Barcodes of the classic model against the emulated register in both framings: the
// register's own EAN-13, two-dimensional codes from uploaded blocks, and one-dimensional
// codes rendered by the driver.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "tests/classic/graphics/graphics_fixture.hpp"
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

// The register's barcode takes the number of the first 12 characters; text that starts with
// no number is refused before anything is sent.
TEST_P(Barcodes, PrintBarCodeSendsTheFirstTwelveDigits) {
    struct Case {
        const char* barcode;
        int result;
        std::uint64_t value;
    };
    for (const Case& c : {Case{"4600000000019", 0, 460000000001}, Case{"  42abc", 0, 42}, Case{"abc", -8, 0},
                          Case{"", -8, 0}, Case{"-1", -8, 0}}) {
        SCOPED_TRACE(c.barcode);
        g.state([](emu::RegisterState& s) { s.printer.journal.clear(); });
        impl.BarCode.store(c.barcode);
        EXPECT_EQ(g.run("PrintBarCode", &Impl::PrintBarCode), c.result);
        const auto printed = g.printed();
        if (c.result != 0) {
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

// Eight digits give EAN-8, its last digit the check digit: the bars read back as those digits,
// under a text of the same.
TEST_P(Barcodes, PrintBarcodeLineOfEightDigitsPrintsEan8) {
    impl.BarCode.store("96385074");
    impl.BarcodeType.store(5);
    impl.BarWidth.store(1);
    impl.BarcodeAlignment.store(1);
    impl.PrintBarcodeText.store(1);
    impl.SwapBytesMode.store(0);  // the line goes in the register's own bit order
    ASSERT_EQ(g.run("PrintBarcodeLine", &Impl::PrintBarcodeLine), 0) << impl.ResultCodeDescription.get();
    const auto printed = g.printed();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(eanDigitsOf(printed[0].data), "96385074");
    EXPECT_NE(printed[1].text.find("96385074"), std::string::npos);
}

// Data the bars would not carry as given fails with -9 saying why, and the register gets nothing.
TEST_P(Barcodes, PrintBarcodeLineRefusesDataTheBarsWouldChange) {
    struct Case {
        std::int32_t type;
        const char* data;
        const char* why;
    };
    impl.BarWidth.store(1);
    impl.PrintBarcodeText.store(3);
    for (const Case& c : {Case{5, "96385075", "Invalid check digit '5', expecting '4'"},
                          Case{5, "4006381333932", "Invalid check digit '2', expecting '1'"},
                          Case{4, "abc123", "Code 39 has no lower case letters: abc123"}}) {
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
