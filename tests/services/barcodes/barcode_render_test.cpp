// One-dimensional barcodes printed on the register emulator over both framings: the line the
// register gets against a layout computed here from zint's own row, the text lines around it,
// the passwords, and every refusal before anything is printed.
#include <zint.h>

#include <functional>

#include <gtest/gtest.h>

#include "device/services/barcodes/barcode_renderer.hpp"
#include "tests/support/ean_bars.hpp"
#include "tests/support/emulated_device.hpp"

namespace orvanta::test {
namespace {

using barcodes::Barcode1D;
using emu::PrintKind;
using emu::PrintedLine;

constexpr std::uint16_t kBarcodeLine = 0xC5;
constexpr std::uint16_t kTextLine = 0x2F;
constexpr std::uint32_t kOperatorPassword = 1;

// Pairs the driver's type number with the zint symbology whose row the print must match.
struct TypeCase {
    std::uint32_t type;
    int symbology;
    const char* data;
};
// Types 0 and 2 share one symbology; 3, 6 and 7 are missing because RefusalsPrintNothing expects
// them to be refused. The EAN has 12 digits, and zint adds the thirteenth to the bars.
const TypeCase kTypes[] = {{0, BARCODE_CODE128, "123"},
                           {1, BARCODE_CODE128B, "Ab-12"},
                           {2, BARCODE_CODE128, "4607"},
                           {4, BARCODE_CODE39, "CODE39"},
                           {5, BARCODE_EANX, "460123456789"}};

// Row 0 of zint's symbol as dots, module x of a row in bit 1 << (x mod 8) of byte x / 8.
std::vector<bool> zintRow(int symbology, const std::string& data) {
    // The caller owns the symbol, and EXPECT lets the function go on to ZBarcode_Delete after a
    // failed encoding. ASSERT would not compile in a function that returns a value.
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    EXPECT_EQ(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())), 0);
    std::vector<bool> row;
    for (int x = 0; x < symbol->width; ++x) row.push_back((symbol->encoded_data[0][x / 8] >> (x % 8)) & 1);
    ZBarcode_Delete(symbol);
    return row;
}

std::string zintRefusal(int symbology, const std::string& data) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    EXPECT_NE(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())), 0);
    // Copied before ZBarcode_Delete, since errtxt is an array inside the symbol.
    std::string text = symbol->errtxt;
    ZBarcode_Delete(symbol);
    return text;
}

// The register's line of `lineBytes`: the modules widened by `scale`, placed by `alignment`;
// the first dot in the lowest bit of a byte, or in the highest with `reverseBytes`.
std::vector<std::uint8_t> expectedLine(const std::vector<bool>& modules, std::uint32_t scale, std::uint32_t alignment,
                                       bool reverseBytes, std::size_t lineBytes) {
    const std::size_t dots = modules.size() * scale;
    // Unsigned: a row wider than the line would wrap to a huge room. The test calls this only
    // after a print that succeeded, and printing refuses such a row.
    const std::size_t room = lineBytes * 8 - dots;
    // Alignment 0 centres, 1 is left, 2 is right. When centring, an odd room leaves the spare dot
    // on the right: a room of 7 gives offset 3 and 4 dots after the row.
    const std::size_t offset = alignment == 1 ? 0 : alignment == 2 ? room : room / 2;
    std::vector<std::uint8_t> line(lineBytes, 0);
    for (std::size_t i = 0; i < dots; ++i) {
        // Integer division widens the modules: at scale 3 dots 0 to 2 come from module 0 and dots
        // 3 to 5 from module 1.
        if (!modules[i / scale]) continue;
        const std::size_t at = offset + i;
        // Dot 10 falls in byte 1 at position 2, which is 0x04 in the plain order and 0x20 in the
        // reversed one.
        line[at / 8] |= static_cast<std::uint8_t>(reverseBytes ? 0x80U >> (at % 8) : 1U << (at % 8));
    }
    return line;
}

class BarcodeOn : public testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        device->setPassword(kOperatorPassword);  // not the administrator's: the operator prints
        device->getDeviceProperties();
    }

    // Sets type and data and leaves the rest at the defaults, which print one text line after the
    // bars, as the administrator's test shows.
    std::shared_ptr<Barcode1D> barcode(std::uint32_t type, const std::string& data) {
        auto item = std::make_shared<Barcode1D>();
        item->setType(type);
        item->setData(std::vector<std::uint8_t>(data.begin(), data.end()));
        return item;
    }
    void print(const std::shared_ptr<Barcode1D>& item) {
        // A new renderer for each print, so no commands from an earlier barcode are left in it.
        barcodes::BarcodeRenderer renderer(device.get());
        device->executeCommands({item}, renderer);
    }
    std::vector<PrintedLine> journal() {
        return reg.emulator().model().with([](emu::RegisterState& s) { return s.printer.journal; });
    }
    void clearJournal() {
        reg.emulator().model().with([](emu::RegisterState& s) { s.printer.journal.clear(); });
    }
    // clearJournal() doesn't touch the request log, so a test that prints several times has to add
    // up the codes it expects.
    std::vector<std::uint16_t> printCodes() {
        std::vector<std::uint16_t> codes;
        for (const auto& r : reg.requests())
            if (r.code == kBarcodeLine || r.code == kTextLine) codes.push_back(r.code);
        return codes;
    }
    std::size_t lineBytes() { return device->properties().getMaxDrawLineWidth(); }

    // makeDevice() is called on `reg`, so it has to be declared first. Members are destroyed in
    // reverse order, so the device goes before its emulator.
    EmulatedDevice reg{GetParam().framing, GetParam().port};
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
};

// Runs 5 types * 3 scales * 3 alignments * 2 byte orders = 90 prints over one connection.
TEST_P(BarcodeOn, TheLineIsZintsRowScaledAlignedAndLaidOutInEitherByteOrder) {
    for (const TypeCase& t : kTypes) {
        const std::vector<bool> modules = zintRow(t.symbology, t.data);
        for (std::uint32_t scale = 1; scale <= 3; ++scale) {
            for (std::uint32_t alignment = 0; alignment <= 2; ++alignment) {
                for (bool reverse : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "type " << t.type << " scale " << scale << " alignment "
                                                    << alignment << " reverseBytes " << reverse);
                    clearJournal();
                    auto item = barcode(t.type, t.data);
                    item->setScale(scale);
                    item->setAlignment(alignment);
                    item->setReverseBytes(reverse);
                    item->setTextPosition(0);
                    // The height changes with the scale, from 41 to 43, so a fixed repeat count
                    // would not pass.
                    item->setLinesHeight(40 + scale);
                    ASSERT_NO_THROW(print(item));
                    const auto lines = journal();
                    ASSERT_EQ(lines.size(), 1u);
                    EXPECT_EQ(lines[0].kind, PrintKind::BarcodeLine);
                    EXPECT_EQ(lines[0].repeat, 40 + scale);
                    EXPECT_EQ(lines[0].alignment, 2);  // the print flags: the receipt
                    EXPECT_EQ(lines[0].data, expectedLine(modules, scale, alignment, reverse, lineBytes()));
                }
            }
        }
    }
    for (const auto& r : reg.requestsOf(kBarcodeLine)) EXPECT_EQ(r.password, kOperatorPassword);
}

TEST_P(BarcodeOn, TextLinesComeWhereTheTextPositionAsksCentredInTheirFont) {
    struct Case {
        std::uint32_t position;
        std::vector<std::uint16_t> codes;
    };
    const Case cases[] = {{0, {kBarcodeLine}},
                          {1, {kBarcodeLine, kTextLine}},
                          {2, {kTextLine, kBarcodeLine}},
                          {3, {kTextLine, kBarcodeLine, kTextLine}}};
    // The request log runs on through the four cases, so the expected codes are gathered too: 1 +
    // 2 + 2 + 3 = 8, compared once at the end.
    std::vector<std::uint16_t> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        clearJournal();
        auto item = barcode(0, "123");
        item->setTextPosition(c.position);
        item->setTextFont(2);
        print(item);
        all.insert(all.end(), c.codes.begin(), c.codes.end());
        for (const PrintedLine& line : journal()) {
            if (line.kind != PrintKind::LineWithFont) continue;
            EXPECT_EQ(line.font, 2);
            EXPECT_EQ(line.flags, 2);
            // Font 2 of the emulator has 576 / 24 = 24 characters a line.
            ASSERT_EQ(line.text.size(), 24u);
            const std::size_t left = line.text.find("123");
            ASSERT_NE(left, std::string::npos);
            // 24 characters less the 3 of the text leave 21 spaces. The two sides may differ by
            // one, so the text starts at 10 or 11.
            EXPECT_LE(std::max(left, 21 - left) - std::min(left, 21 - left), 1u) << '"' << line.text << '"';
            EXPECT_EQ(line.text.find_first_not_of(' '), left);
        }
    }
    EXPECT_EQ(printCodes(), all);
    const auto requests = reg.requests();
    for (const auto& r : requests)
        if (r.code == kBarcodeLine || r.code == kTextLine) {
            EXPECT_EQ(r.password, kOperatorPassword);
        }
}

TEST_P(BarcodeOn, ABarcodeOfTheSystemAdministratorCarriesHisPassword) {
    device->setPassword(kDefaultSysAdminPassword);
    print(barcode(4, "ADMIN"));
    const auto requests = reg.requests();
    for (const auto& r : requests)
        if (r.code == kBarcodeLine || r.code == kTextLine) {
            EXPECT_EQ(r.password, kDefaultSysAdminPassword);
        }
    // Also backs the loop above, which would pass if there were no print requests at all.
    EXPECT_EQ(printCodes(), (std::vector<std::uint16_t>{kBarcodeLine, kTextLine}));
}

TEST_P(BarcodeOn, RefusalsPrintNothing) {
    struct Case {
        const char* name;
        std::function<void(Barcode1D&)> set;
        std::string message;
    };
    const auto data = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // Some values would look valid if cut to a smaller type: a height of 65536 becomes 0 in 16
    // bits and font 257 becomes 1 in a byte. The thirty sevens make a Code 128 row of 17 * 11 + 13
    // = 200 modules, 600 dots at scale 3.
    const Case cases[] = {
        {"RowWiderThanTheLine", [&](Barcode1D& b) { b.setData(data(std::string(30, '7'))), b.setScale(3); },
         "Barcode data does not fit in receipt width"},
        {"ScaleFarBeyondTheLine", [](Barcode1D& b) { b.setScale(0xFFFFFFFFU); },
         "Barcode data does not fit in receipt width"},
        {"ScaleZero", [](Barcode1D& b) { b.setScale(0); }, "barcode scale <= 0"},
        {"TypeThree", [](Barcode1D& b) { b.setType(3); }, "unknown 1D barcode type"},
        {"TypeSix", [](Barcode1D& b) { b.setType(6); }, "unknown 1D barcode type"},
        {"TypeSeven", [](Barcode1D& b) { b.setType(7); }, "unknown 1D barcode type"},
        {"EanOfLetters", [&](Barcode1D& b) { b.setType(5), b.setData(data("ABC")); },
         "EAN takes digits and a '+' before an add-on only, not 'A' (character 1)"},
        {"WrongEan8CheckDigit", [&](Barcode1D& b) { b.setType(5), b.setData(data("96385075")); },
         "Error 276: Invalid check digit '5', expecting '4'"},
        {"WrongEan13CheckDigit", [&](Barcode1D& b) { b.setType(5), b.setData(data("4006381333932")); },
         "Error 275: Invalid check digit '2', expecting '1'"},
        // zint would pad these with zeros into other numbers, or into an add-on alone.
        {"EanOfThreeDigits", [&](Barcode1D& b) { b.setType(5), b.setData(data("123")); },
         "EAN takes 7 or 12 digits, or 8 or 13 with their check digit, and after a '+' 2 or 5: 123"},
        {"EanOfNineDigits", [&](Barcode1D& b) { b.setType(5), b.setData(data("963850742")); },
         "EAN takes 7 or 12 digits, or 8 or 13 with their check digit, and after a '+' 2 or 5: 963850742"},
        {"EanAddOnOfThreeDigits", [&](Barcode1D& b) { b.setType(5), b.setData(data("96385074+123")); },
         "EAN takes 7 or 12 digits, or 8 or 13 with their check digit, and after a '+' 2 or 5: 96385074+123"},
        {"Code39LowerCase", [&](Barcode1D& b) { b.setType(4), b.setData(data("abc123")); },
         "Code 39 takes digits, upper case letters, space and -.$/+% only, not 'a' (character 1)"},
        {"Code128PastAscii", [&](Barcode1D& b) { b.setType(0), b.setData(data("Цена")); },
         "Code 128 takes ASCII only, not 'Ц' (character 1)"},
        {"ZintRefusesNothing", [](Barcode1D& b) { b.setData({}); }, zintRefusal(BARCODE_CODE128, "")},
        {"AlignmentThree", [](Barcode1D& b) { b.setAlignment(3); }, "unknown barcode alignment"},
        {"LinesHeightPastTheCommand", [](Barcode1D& b) { b.setLinesHeight(65536); }, "barcode lines height > 65535"},
        {"UnknownFont", [](Barcode1D& b) { b.setTextFont(8); }, "unknown font"},
        {"FontPastAByte", [](Barcode1D& b) { b.setTextFont(257); }, "unknown font"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = barcode(0, "123");
        // Asks for text above and below the bars. The upper line would go out first, so a refusal
        // found only at the bars would leave a text request behind.
        item->setTextPosition(3);
        c.set(*item);
        try {
            print(item);
            ADD_FAILURE() << "printed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), -9);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Checked once after the cases: neither log is cleared in between, so a line printed by any of
    // them would show here.
    EXPECT_TRUE(printCodes().empty());
    EXPECT_TRUE(journal().empty());
}

// What a scanner reads from the printed bars, and the text printed under them, are the same
// digits: the data, with the check digit the bars carry when the data came without it.
TEST_P(BarcodeOn, EanBarsCarryTheDigitsTheTextUnderThemSays) {
    struct Case {
        const char* data;
        const char* carried;
    };
    // The digits of 1234567 weighted 3 and 1 in turn sum to 60, so the check digit is 0; those of
    // 400638133393 weighted 1 and 3 sum to 89, so it is 1. The other two already carry theirs and
    // come out unchanged.
    for (const Case& c : {Case{"1234567", "12345670"}, Case{"96385074", "96385074"},
                          Case{"400638133393", "4006381333931"}, Case{"4006381333931", "4006381333931"}}) {
        SCOPED_TRACE(c.data);
        clearJournal();
        auto item = barcode(5, c.data);
        // Left alignment puts the first module at the start of the line, so the data given to
        // eanDigitsOf() begins with the bars and not with blank dots.
        item->setAlignment(Barcode1D::kLeft);
        print(item);
        const auto lines = journal();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(eanDigitsOf(lines[0].data), c.carried);
        const std::string& text = lines[1].text;
        // Cuts the padding spaces off both ends, the + 1 keeping the last character. A text of
        // spaces alone would make substr throw, which fails the test too.
        EXPECT_EQ(text.substr(text.find_first_not_of(' '), text.find_last_not_of(' ') - text.find_first_not_of(' ') + 1),
                  c.carried);
    }
}

TEST_P(BarcodeOn, ALineOfExactlyTheRegistersWidthPrintsAndOneByteMoreDoesNot) {
    // "123" takes 5 * 11 + 13 = 68 modules, so 9 bytes after rounding up. The limit is counted in
    // these whole bytes times the scale: at scale 2 a width of 18 prints and 17 is refused.
    const std::size_t rowBytes = (zintRow(BARCODE_CODE128, "123").size() + 7) / 8;
    for (std::size_t width : {rowBytes * 2, rowBytes * 2 - 1}) {
        SCOPED_TRACE(width);
        // Set before the new device is made and connected; the fixture's own device has already
        // asked for its properties with the old width.
        reg.emulator().model().with([&](emu::RegisterState& s) { s.model.drawLineWidth = static_cast<std::uint8_t>(width); });
        auto fresh = reg.makeDevice();
        ASSERT_EQ(fresh->nativePrinter()->connect().result, 0);
        auto item = barcode(0, "123");
        item->setScale(2);
        barcodes::BarcodeRenderer renderer(fresh.get());
        if (width == rowBytes * 2) {
            EXPECT_NO_THROW(fresh->executeCommands({item}, renderer));
        } else {
            EXPECT_THROW(fresh->executeCommands({item}, renderer), OutOfRangeException);
            // The row is refused before a command is queued, so this renderer holds nothing that
            // could reach the register.
            EXPECT_TRUE(renderer.commands().empty());
        }
    }
}

TEST_P(BarcodeOn, LinesHeightIsTheRepeatWhateverZintsHeight) {
    auto item = barcode(0, "123");
    item->setLinesHeight(65535);
    print(item);
    EXPECT_EQ(journal().at(0).repeat, 65535);
}

// Both runs use TCP, so they differ in framing alone.
INSTANTIATE_TEST_SUITE_P(Framings, BarcodeOn,
                         testing::Values(Road{"V1", emu::Framing::V1, Port::Tcp}, Road{"V2", emu::Framing::V2, Port::Tcp}),
                         roadName);

}  // namespace
}  // namespace orvanta::test
