// Receipt and cash methods: each row's request bytes and decoded answer.
#include "tests/device/facade/register_link.hpp"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using ItemMethod = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(Amount5, Amount5, std::uint8_t, std::uint8_t,
                                                                     std::uint8_t, std::uint8_t, std::uint8_t,
                                                                     const std::string&);
using AdjustmentMethod = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(Amount5, std::uint8_t, std::uint8_t,
                                                                           std::uint8_t, std::uint8_t,
                                                                           const std::string&);
using PlainMethod = BaseOperatorNumberResponse (NativeFiscalPrinter::*)();

// "Молоко" in Windows-1251.
const std::string kMilk = "CC EE EB EE EA EE";

// Amounts are five bytes, low byte first, and the text fields here are padded with zeros to 40
// bytes. Operator numbers differ between groups of rows (29, 3, 2, 30), so a decoder returning a
// constant would not pass them all.
std::vector<MethodRow> receiptRows() {
    std::vector<MethodRow> rows;
    // These five methods share one signature and one request layout; the command code is the only
    // byte of the request data that differs.
    const std::pair<const char*, ItemMethod> items[] = {{"80", &NativeFiscalPrinter::sale},
                                                        {"81", &NativeFiscalPrinter::buy},
                                                        {"82", &NativeFiscalPrinter::returnSale},
                                                        {"83", &NativeFiscalPrinter::returnBuy},
                                                        {"84", &NativeFiscalPrinter::storno}};
    // Matched to the table above by index, so both arrays must keep the same order and length. The
    // loop takes its bound from the table, not from this list.
    const char* itemNames[] = {"sale", "buy", "returnSale", "returnBuy", "storno"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const auto [code, method] = items[i];
        // 1000 is 0x03E8 and goes out as E8 03 00 00 00; 12345 is 0x3039 and goes out as 39 30 00
        // 00 00. The arguments 1, 2, 0, 0, 4 follow as single bytes in call order, then 6 text
        // bytes and 34 zeros.
        rows.push_back({itemNames[i],
                        withPassword(code, "E8 03 00 00 00  39 30 00 00 00  01  02 00 00 04 " + kMilk + zerosHex(34)),
                        std::string(code) + " 00 1D", [method](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)(amount(1000), amount(12345), 1, 2, 0, 0, 4, "Молоко");
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.operatorNumber, 29);
                        }});
    }

    // This group takes one amount instead of two and four single bytes instead of five, hence its
    // own pointer type and loop.
    const std::pair<const char*, AdjustmentMethod> adjustments[] = {
        {"86", &NativeFiscalPrinter::discount},
        {"87", &NativeFiscalPrinter::extraCharge},
        {"8A", &NativeFiscalPrinter::discountStorno},
        {"8B", &NativeFiscalPrinter::extraChargeStorno}};
    // Paired by index with the table above, so a new entry has to be added at the same position in
    // both.
    const char* adjustmentNames[] = {"discount", "extraCharge", "discountStorno", "extraChargeStorno"};
    for (std::size_t i = 0; i < std::size(adjustments); ++i) {
        // 500 is 0x01F4, so the request opens with F4 01 00 00 00. The bytes 01 00 00 00 after it
        // are the four separate one-byte arguments, not one number.
        const auto [code, method] = adjustments[i];
        // "Скидка"
        rows.push_back({adjustmentNames[i], withPassword(code, "F4 01 00 00 00  01 00 00 00  D1 EA E8 E4 EA E0" + zerosHex(34)),
                        std::string(code) + " 00 03", [method](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)(amount(500), 1, 0, 0, 0, "Скидка");
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.operatorNumber, 3);
                        }});
    }

    // These commands carry nothing but the code and the password, so the expected request is built
    // from the code alone.
    const std::tuple<const char*, const char*, PlainMethod> plain[] = {
        {"cancelCheck", "88", &NativeFiscalPrinter::cancelCheck},
        {"repeatDocument", "8C", &NativeFiscalPrinter::repeatDocument},
        {"continuePrint", "B0", &NativeFiscalPrinter::continuePrint},
        {"beginDocument", "E2", &NativeFiscalPrinter::beginDocument},
        {"endDocument", "E3", &NativeFiscalPrinter::endDocument}};
    for (const auto& [name, code, method] : plain) {
        rows.push_back({name, withPassword(code), std::string(code) + " 00 02", [method](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)();
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.operatorNumber, 2);
                        }});
    }

    // The four amounts come first, with 100000 (0x0186A0) as A0 86 01 00 00 and 500 as F4 01 00 00
    // 00. Then 0x0102 goes out low byte first as 02 01, followed by four single bytes and 7 text
    // bytes with 33 zeros. In the answer, 10 27 00 00 00 is 0x2710, a change of 10000.
    rows.push_back({"closeCheck",
                    // "Спасибо"
                    withPassword("85", "A0 86 01 00 00  00 00 00 00 00  00 00 00 00 00  F4 01 00 00 00  02 01  01 02 03 04 "
                                       "D1 EF E0 F1 E8 E1 EE" + zerosHex(33)),
                    "85 00 1E 10 27 00 00 00", [](NativeFiscalPrinter& p) {
                        const auto answer = p.closeCheck(amount(100000), amount(0), amount(0), amount(500), 0x0102, 1, 2,
                                                         3, 4, "Спасибо");
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.change, amount(10000));
                    }});
    // The sums are addressed by byte, not by amount. Index 0 holds 100 (64 hex), and index 75
    // lands after 5 + 70 bytes, at the start of the sixteenth five-byte group.
    rows.push_back({"closeCheckExtended",
                    withPassword("8E", "64 00 00 00 00 " + zerosHex(70) + " 01 00 00 00 00  00 00  00 00 00 00" +
                                           zerosHex(40)),
                    "8E 00 06 05 00 00 00 00", [](NativeFiscalPrinter& p) {
                        // The braces zero the whole array; the request expects zeros everywhere
                        // but at the two positions set below.
                        NativeFiscalPrinter::CloseSums sums{};
                        sums[0] = 100;
                        sums[75] = 1;
                        const auto answer = p.closeCheckExtended(sums, 0, 0, 0, 0, 0, "");
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 6);
                        EXPECT_EQ(answer.change, amount(5));
                    }});
    // The five bytes after the operator are the subtotal: 40 42 0F 00 00 is 0x0F4240, or 1000000.
    rows.push_back({"subTotal", withPassword("89"), "89 00 03 40 42 0F 00 00", [](NativeFiscalPrinter& p) {
                        const auto answer = p.subTotal();
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 3);
                        EXPECT_EQ(answer.subtotal, amount(1000000));
                    }});
    rows.push_back({"openCheck", withPassword("8D", "02"), "8D 00 05", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.openCheck(2).operatorNumber, 5);
                    }});
    // 250000 is 0x03D090, sent as 90 D0 03 00 00. The document number 34 12 reads as 0x1234; its
    // two different bytes would expose a swapped order.
    rows.push_back({"cashIn", withPassword("50", "90 D0 03 00 00"), "50 00 1E 34 12", [](NativeFiscalPrinter& p) {
                        const auto answer = p.cashIn(amount(250000));
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.documentNumber, 0x1234);
                    }});
    // This amount is above the 32-bit range: its fifth byte is 01, so cutting the value to four
    // bytes anywhere on the way would fail the row.
    rows.push_back({"cashOut", withPassword("51", "01 00 00 00 01"), "51 00 1E 35 12", [](NativeFiscalPrinter& p) {
                        const auto answer = p.cashOut(amount(0x0100000001));
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.documentNumber, 0x1235);
                    }});
    rows.push_back({"openCashDrawer", withPassword("28", "01"), "28 00 1E", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.openCashDrawer(1).operatorNumber, 30);
                    }});
    rows.push_back({"finishDocument", withPassword("53", "01"), "53 00 1E", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.finishDocument(1).result, 0);
                    }});
    return rows;
}

// An empty fixture of its own gives these rows their own suite name; the link is created inside
// runRow.
class ReceiptMethods : public ::testing::TestWithParam<MethodRow> {};

TEST_P(ReceiptMethods, SendTheirRequestAndDecodeTheAnswer) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Facade, ReceiptMethods, ::testing::ValuesIn(receiptRows()), rowName);

}  // namespace
