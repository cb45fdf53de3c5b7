// Printing and graphics methods: each row's request bytes and decoded answer.
#include "tests/device/facade/register_link.hpp"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using PlainMethod = BaseOperatorNumberResponse (NativeFiscalPrinter::*)();

// "Итог" in Windows-1251.
constexpr const char* kTotal = "C8 F2 EE E3";

// Every expected answer begins with the command code and a result byte of 00. In most rows an
// operator byte follows: 1E is 30. Row names end up in the test names through rowName, so they
// must be unique and made of characters GoogleTest accepts there.
std::vector<MethodRow> printRows() {
    std::vector<MethodRow> rows;
    const std::tuple<const char*, const char*, PlainMethod> plain[] = {
        {"printCliche", "52", &NativeFiscalPrinter::printCliche},
        {"printTrailer", "54", &NativeFiscalPrinter::printTrailer}};
    for (const auto& [name, code, method] : plain) {
        // The method pointer is captured by value because the lambda runs from runRow, after this
        // function has returned and the local table is gone.
        rows.push_back({name, withPassword(code), std::string(code) + " 00 1E", [method](NativeFiscalPrinter& p) {
                            EXPECT_EQ((p.*method)().operatorNumber, 30);
                        }});
    }
    // The text field is 20 bytes wide: 4 bytes of text and 16 zeros. The text goes in as the
    // source literal and must come out in Windows-1251.
    rows.push_back({"printBoldLine", withPassword("12", std::string("02 ") + kTotal + zerosHex(16)), "12 00 1E",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.printBoldLine(2, "Итог");
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 30);
                    }});
    // Same layout as the row above, but the text field is 40 bytes: 4 of text and 36 zeros.
    rows.push_back({"printBasicLine", withPassword("17", std::string("02 ") + kTotal + zerosHex(36)), "17 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.printBasicLine(2, "Итог").operatorNumber, 30); }});
    // The 9 text bytes and 21 zeros fill a 30-byte field. The number 7 follows as two bytes, low
    // byte first, and the answer's 08 00 decodes the same way to document number 8.
    rows.push_back({"printDocumentHeader",
                    // "Накладная"
                    withPassword("18", "CD E0 EA EB E0 E4 ED E0 FF" + zerosHex(21) + " 07 00"), "18 00 1E 08 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.printDocumentHeader("Накладная", 7);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.documentNumber, 8);
                    }});
    rows.push_back({"cutCheck", withPassword("25", "01"), "25 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.cutCheck(1).result, 0); }});
    rows.push_back({"feedDocument", withPassword("29", "02 05"), "29 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.feedDocument(2, 5).result, 0); }});
    // The two leading bytes 02 and 03 follow the argument order, so swapping them in the facade
    // would fail this row.
    rows.push_back({"printBasicLineWithFont", withPassword("2F", std::string("02 03 ") + kTotal + zerosHex(36)),
                    "2F 00 1E", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.printBasicLineWithFont(2, 3, "Итог").operatorNumber, 30);
                    }});
    // The argument is already in Windows-1251 and the expected request equals that of the row
    // above, so this method has to send the bytes without converting them.
    rows.push_back({"printBasicLineWithFontRaw", withPassword("2F", std::string("02 03 ") + kTotal + zerosHex(36)),
                    "2F 00 1E", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.printBasicLineWithFontRaw(2, 3, "\xC8\xF2\xEE\xE3").operatorNumber, 30);
                    }});
    // The first two arguments take two bytes each, low byte first (200 is C8 00), and the last
    // three take one byte each.
    rows.push_back({"printGraphics512", withPassword("4D", "01 00 C8 00 01 02 0F"), "4D 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.printGraphics512(1, 200, 1, 2, 0x0F).result, 0); }});
    // Widths here are one byte for 3, two bytes each for 1 and 2, then one byte for the last 1.
    // The six data bytes follow directly, with no length in front.
    rows.push_back({"loadGraphics512", withPassword("4E", "03 01 00 02 00 01 AA BB CC DD EE FF"), "4E 00 1E",
                    [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.loadGraphics512(3, 1, 2, 1, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}).result, 0);
                    }});
    // The code travels as a five-byte number, low byte first: 123456789012 is 0x1CBE991A14, sent
    // as 14 1A 99 BE 1C.
    rows.push_back({"printBarcode", withPassword("C2", "14 1A 99 BE 1C"), "C2 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.printBarcode(amount(123456789012)).result, 0); }});
    rows.push_back({"printGraphicsEx", withPassword("C3", "01 00 64 00 01"), "C3 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.printGraphicsEx(1, 100, 1).result, 0); }});
    rows.push_back({"loadGraphicsEx", withPassword("C4", "05 00 01 02"), "C4 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.loadGraphicsEx(5, {0x01, 0x02}).result, 0); }});
    // The zero in the middle of the data must reach the wire, so the data cannot be treated as
    // zero-terminated text.
    rows.push_back({"printBarcodeLine", withPassword("C5", "03 00 01 FF 00 FF"), "C5 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.printBarcodeLine(3, 1, {0xFF, 0x00, 0xFF}).result, 0); }});
    rows.push_back({"uploadData", withPassword("DD", "00 01 01 02 03"), "DD 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.uploadData(0, 1, {1, 2, 3}).result, 0); }});
    // 0x0100 is sent as 00 01, which pins the byte order of the only two-byte argument. The answer
    // stops after the operator byte, so no block may be reported.
    rows.push_back({"print2DBarcode", withPassword("DE", "03 00 01 00 01 02 03 04 05 01"), "DE 00 1E",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.print2DBarcode(3, 0x0100, 0, 1, 2, 3, 4, 5, 1);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_FALSE(answer.hasBlock);
                    }});
    // Same request as the row above, with nine more answer bytes. The first five are kept as they
    // are; the last four form two low-byte-first numbers, 06 07 giving 0x0706 and 08 09 giving
    // 0x0908.
    rows.push_back({"print2DBarcodeWithBlock", withPassword("DE", "03 00 01 00 01 02 03 04 05 01"),
                    "DE 00 1E 01 02 03 04 05 06 07 08 09", [](NativeFiscalPrinter& p) {
                        const auto answer = p.print2DBarcode(3, 0x0100, 0, 1, 2, 3, 4, 5, 1);
                        EXPECT_TRUE(answer.hasBlock);
                        EXPECT_EQ(answer.blockBytes, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
                        EXPECT_EQ(answer.blockValues, (std::array<std::uint16_t, 2>{0x0706, 0x0908}));
                    }});
    return rows;
}

// The fixture holds no state: runRow builds a fresh link for each row, so rows do not depend on
// one another.
class PrintMethods : public ::testing::TestWithParam<MethodRow> {};

TEST_P(PrintMethods, SendTheirRequestAndDecodeTheAnswer) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Facade, PrintMethods, ::testing::ValuesIn(printRows()), rowName);

}  // namespace
