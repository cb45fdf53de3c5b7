// The register's books driven with raw requests over the byte framing.
#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "tests/emulator/core/raw_host.hpp"

namespace emutest {
namespace {

namespace emu = orvanta::emulator;

// Requests, written out field by field as the register reads them.
struct Request {
    Bytes bytes;

    // Any request opens with its code and a four-byte password; 30 is the default because reports,
    // shift closing and clearing need more than an operator's password.
    explicit Request(std::uint8_t code, std::uint32_t password = 30) {
        bytes.push_back(code);
        number(password, 4);
    }
    // Appends the low n bytes of v, lowest first, and drops the rest: 1500 in five bytes becomes
    // DC 05 00 00 00. Returning the request itself lets the fields be chained in wire order.
    Request& number(std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Pads with zeros up to the width but never cuts, so a longer text makes the request longer.
    Request& text(const std::string& s, std::size_t width = 40) {
        Bytes t(s.begin(), s.end());
        t.resize(std::max(width, t.size()), 0);
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
};

// Quantity is in thousandths and price in hundredths: 1500 at 8000 is 1.5 at 80.00, a sum of 1500
// * 8000 / 1000 = 12000.
Bytes item(std::uint8_t code, std::uint64_t quantity, std::uint64_t price, std::uint8_t department,
           const std::string& text, std::uint32_t password = 30) {
    return Request(code, password).number(quantity, 5).number(price, 5).number(department, 1).number(0, 4).text(text).bytes;
}

// Four payments of five bytes each, cash first, card second and the last two left at zero. The
// discount is in hundredths of a percent, so 1000 means 10 %.
Bytes close(std::uint64_t cash, std::uint64_t card = 0, std::uint16_t discount = 0) {
    return Request(0x85).number(cash, 5).number(card, 5).number(0, 5).number(0, 5).number(discount, 2).number(0, 4).text("").bytes;
}

Bytes adjust(std::uint8_t code, std::uint64_t amount) {
    return Request(code).number(amount, 5).number(0, 4).text("").bytes;
}

Bytes cash(std::uint8_t code, std::uint64_t amount) { return Request(code).number(amount, 5).bytes; }
Bytes plain(std::uint8_t code, std::uint32_t password = 30) { return Request(code, password).bytes; }
Bytes cashRegister(std::uint16_t n) {
    // The number's width is part of the request: up to 255 it goes as one byte, above that as two.
    return n > 255 ? Request(0x1A).number(n, 2).bytes : Request(0x1A).number(n, 1).bytes;
}

// Windows-1251: "Молоко" and "Хлеб".
const std::string MILK = "\xCC\xEE\xEB\xEE\xEA\xEE";
const std::string BREAD = "\xD5\xEB\xE5\xE1";

// Reads n bytes from the given offset, lowest first. The access is checked, so an answer cut short
// by a refusal throws and fails the test instead of yielding a stray number. Widening before the
// shift matters for amounts of more than four bytes.
std::uint64_t amountOf(const Bytes& answer, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(answer.at(at + i)) << (8 * i);
    return v;
}

class Books : public testing::Test {
protected:
    // Must stay declared before the host, whose initialiser takes the port from it. Googletest
    // builds a new fixture for each test, so books never carry over from one test to the next.
    emu::Emulator emulator;
    RawHost host = RawHost::tcp("127.0.0.1", emulator.listenTcp().port);

    // Code, result, operator and two flag bytes come before the mode. The low half of the byte is
    // the mode and the high half its status.
    std::uint8_t mode() { return host.v1Exchange(plain(0x10)).at(5); }
    // The amount is six bytes wide and follows code, result and operator; an operation register's
    // count, at the same offset, has two.
    std::uint64_t cashRegisterValue(std::uint16_t n) { return amountOf(host.v1Exchange(cashRegister(n)), 3, 6); }
    std::uint16_t operationRegister(std::uint8_t n) {
        return static_cast<std::uint16_t>(amountOf(host.v1Exchange(Request(0x1B).number(n, 1).bytes), 3, 2));
    }
};

TEST_F(Books, SaleOfTwoItemsClosesWithChange) {
    EXPECT_EQ(mode(), 0x04);
    EXPECT_EQ(host.v1Exchange(plain(0xE0)), hex("E0 00 1E"));
    EXPECT_EQ(mode(), 0x02);
    // 1.5 of milk at 80.00 and 2 of bread at 35.50.
    EXPECT_EQ(host.v1Exchange(item(0x80, 1500, 8000, 1, MILK)), hex("80 00 1E"));
    EXPECT_EQ(mode(), 0x08);
    EXPECT_EQ(host.v1Exchange(item(0x80, 2000, 3550, 2, BREAD)), hex("80 00 1E"));
    Bytes sub = host.v1Exchange(plain(0x89));
    // 1500 * 8000 / 1000 + 2000 * 3550 / 1000 = 12000 + 7100 = 19100, and the 20000 paid below
    // gives 900 back.
    EXPECT_EQ(amountOf(sub, 3, 5), 19100u);
    Bytes closed = host.v1Exchange(close(20000));
    ASSERT_EQ(closed.size(), 8u);
    EXPECT_EQ(Bytes(closed.begin(), closed.begin() + 3), hex("85 00 1E"));
    EXPECT_EQ(amountOf(closed, 3, 5), 900u);
    EXPECT_EQ(mode(), 0x02);

    // The drawer and the shift's cash payments grow by the total, not by the 20000 handed over,
    // since the change goes back out. The same total for departments 1 and 2 lies four registers
    // apart, 121 and 125.
    EXPECT_EQ(cashRegisterValue(241), 19100u);   // the drawer
    EXPECT_EQ(cashRegisterValue(121), 12000u);   // shift sales, department 1
    EXPECT_EQ(cashRegisterValue(125), 7100u);    // shift sales, department 2
    EXPECT_EQ(cashRegisterValue(193), 19100u);   // shift cash payments of sales
    EXPECT_EQ(cashRegisterValue(0), 12000u);     // the receipt's own stay until the next one
    EXPECT_EQ(operationRegister(144), 1);        // sale receipts in the shift
    EXPECT_EQ(operationRegister(72), 1);         // sales in department 1

    emulator.model().with([&](emu::RegisterState& s) {
        // A fatal failure in here leaves just the lambda, which is enough to keep the element
        // accesses below from running on an empty list.
        ASSERT_EQ(s.books.closedReceipts.size(), 1u);
        const auto& r = s.books.closedReceipts[0];
        ASSERT_EQ(r.receipt.lines.size(), 2u);
        EXPECT_EQ(r.receipt.lines[0].text, MILK);
        EXPECT_EQ(r.receipt.lines[1].text, BREAD);
        EXPECT_EQ(r.receipt.lines[1].sum, 7100u);
        EXPECT_EQ(r.total, 19100u);
        // The closed receipt keeps the cash as it was handed over, with the change beside it, so
        // 20000 - 900 gives the total.
        EXPECT_EQ(r.payments[0], 20000u);
        EXPECT_EQ(r.change, 900u);
    });
}

TEST_F(Books, DiscountsChargesCardsAndTheReceiptDiscountMakeTheTotal) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(item(0x80, 1000, 10000, 1, "A"));
    EXPECT_EQ(host.v1Exchange(adjust(0x86, 1000)), hex("86 00 1E"));
    EXPECT_EQ(host.v1Exchange(adjust(0x87, 500)), hex("87 00 1E"));
    EXPECT_EQ(host.v1Exchange(adjust(0x8B, 500)), hex("8B 00 1E"));
    // The discount takes 1000 off 10000, and the two adjustments of 500 cancel each other out,
    // which leaves 9000.
    EXPECT_EQ(amountOf(host.v1Exchange(plain(0x89)), 3, 5), 9000u);
    // 10 % off the 90.00 leaves 81.00: 50.00 by card, 40.00 cash, 9.00 back.
    Bytes closed = host.v1Exchange(close(4000, 5000, 1000));
    EXPECT_EQ(amountOf(closed, 3, 5), 900u);
    // Of the 8100 due, 5000 went by card, so the drawer gains 4000 - 900 = 3100.
    EXPECT_EQ(cashRegisterValue(241), 3100u);
    EXPECT_EQ(cashRegisterValue(197), 5000u);  // shift payments of type 2 for sales
}

TEST_F(Books, CommandsInTheWrongStateAnswerTheRegistersError) {
    struct Row {
        const char* what;
        Bytes request;
        std::uint8_t result;
    };
    // These requests are all refused, so the shift stays closed and no receipt opens from one row
    // to the next.
    const Row beforeShift[] = {
        {"sale with the shift closed", item(0x80, 1000, 100, 1, "A"), 61},
        {"cash in with the shift closed", cash(0x50, 100), 61},
        {"closing a closed shift", plain(0x41), 61},
        {"closing without a receipt", close(100), 85},
        {"subtotal without a receipt", plain(0x89), 85},
        {"cancel without a receipt", plain(0x88), 85},
        {"discount without a receipt", adjust(0x86, 1), 85},
        {"dump of an unknown device", Request(0x01).number(11, 1).bytes, 51},
        {"next dump block without a dump", plain(0x02), 115},
        {"X report by an operator", plain(0x40, 1), 79},
        {"repeating with nothing to repeat", plain(0x8C), 86},
        {"drawer 2", Request(0x28).number(2, 1).bytes, 51},
    };
    for (const auto& row : beforeShift) EXPECT_EQ(host.v1Exchange(row.request).at(1), row.result) << row.what;

    host.v1Exchange(plain(0xE0));
    // Order matters here. Rows before "sale" need an open shift without a receipt; the sale then
    // opens one of 1000 * 100 / 1000 = 100, and the later limits are set just past it: a discount
    // of 101, cash of 99, a card payment of 101. A receipt discount of 10000, which is 100.00 %,
    // is already refused.
    const Row inShift[] = {
        {"opening an open shift", plain(0xE0), 60},
        {"department 0", item(0x80, 1000, 100, 0, "A"), 99},
        {"department 17", item(0x80, 1000, 100, 17, "A"), 99},
        {"storno without a receipt", item(0x84, 1000, 100, 1, "A"), 85},
        {"cash out beyond the drawer", cash(0x51, 1), 46},
        {"receipt type 4", Request(0x8D).number(4, 1).bytes, 51},
        {"sale", item(0x80, 1000, 100, 1, "A"), 0},
        {"buy in a sale receipt", item(0x81, 1000, 100, 1, "A"), 73},
        {"another operator's item", item(0x80, 1000, 100, 1, "A", 1), 89},
        {"storno beyond the department", item(0x84, 2000, 100, 1, "A"), 45},
        {"discount beyond the total", adjust(0x86, 101), 90},
        {"shift closing in a receipt", plain(0x41), 74},
        {"cash in in a receipt", cash(0x50, 1), 74},
        {"report in a receipt", plain(0x40), 74},
        {"second receipt", Request(0x8D).number(0, 1).bytes, 74},
        {"payments short of the total", close(99), 69},
        {"card beyond the total", close(0, 101), 77},
        {"discount over 100 %", close(100, 0, 10000), 51},
        {"overflowing price", item(0x80, 0xFFFFFFFFFFull, 0xFFFFFFFFFFull, 1, "A"), 96},
    };
    for (const auto& row : inShift) EXPECT_EQ(host.v1Exchange(row.request).at(1), row.result) << row.what;
    // Paying exactly 100 closes with no change, which shows that none of the refused requests
    // altered the receipt.
    EXPECT_EQ(host.v1Exchange(close(100)), hex("85 00 1E 00 00 00 00 00"));
}

TEST_F(Books, ShiftClosingEndsTheShiftAndLaterSalesFail) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(item(0x80, 1000, 500, 1, "A"));
    host.v1Exchange(close(500));
    EXPECT_EQ(host.v1Exchange(cash(0x50, 1000)), hex("50 00 1E 03 00"));  // document 3
    EXPECT_EQ(host.v1Exchange(cash(0x51, 300)), hex("51 00 1E 04 00"));
    // 500 from the sale plus 1000 in minus 300 out.
    EXPECT_EQ(cashRegisterValue(241), 1200u);
    EXPECT_EQ(cashRegisterValue(242), 1000u);
    EXPECT_EQ(cashRegisterValue(243), 300u);
    EXPECT_EQ(host.v1Exchange(plain(0x41)), hex("41 00 1E"));
    EXPECT_EQ(mode(), 0x04);
    // 3D is 61, the shift being closed. A refusal answers with just the code and the result,
    // without the operator.
    EXPECT_EQ(host.v1Exchange(item(0x80, 1000, 500, 1, "A")), hex("80 3D"));
    EXPECT_EQ(cashRegisterValue(241), 1200u);  // the drawer keeps its cash
    EXPECT_EQ(cashRegisterValue(121), 0u);     // the shift's totals start again
    EXPECT_EQ(cashRegisterValue(242), 0u);

    Bytes status = host.v1Exchange(plain(0x11));
    EXPECT_EQ(amountOf(status, 11, 2), 5u);  // document number
    EXPECT_EQ(amountOf(status, 36, 2), 1u);  // last closed shift
    // The fiscal memory holds the shift.
    Bytes range = host.v1Exchange(plain(0x64));
    // The first and the last shift held, two bytes each; with one shift closed both are 1.
    EXPECT_EQ(Bytes(range.begin() + 8, range.end()), hex("01 00 01 00"));
    Bytes sums = host.v1Exchange(Request(0x62).number(0, 1).bytes);
    // The sum holds the sale of 500 and leaves out the cash put in and taken out.
    EXPECT_EQ(amountOf(sums, 3, 8), 500u);
    // Shifts 2 to 9 lie past the single closed one, so the range is refused with 0x34.
    EXPECT_EQ(host.v1Exchange(Request(0x67).number(0, 1).number(2, 2).number(9, 2).bytes), hex("67 34"));

    EXPECT_EQ(host.v1Exchange(plain(0xE0)), hex("E0 00 1E"));
    // Opening the next shift does not move the last closed number; that changes at a closing.
    EXPECT_EQ(amountOf(host.v1Exchange(plain(0x11)), 36, 2), 1u);
}

TEST_F(Books, DrawerRepeatAndBufferedShiftClosing) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(item(0x80, 1000, 500, 1, "A"));
    host.v1Exchange(close(500));
    EXPECT_EQ(host.v1Exchange(Request(0x28).number(0, 1).bytes), hex("28 00 1E"));
    EXPECT_EQ(host.v1Exchange(plain(0x8C)), hex("8C 00 1E"));
    EXPECT_EQ(host.v1Exchange(plain(0xB0)), hex("B0 00 1E"));
    // C6 alone closes the shift, as the mode check after it shows, and C7 is still accepted once
    // the shift is closed.
    EXPECT_EQ(host.v1Exchange(plain(0xC6)), hex("C6 00 1E"));
    EXPECT_EQ(mode(), 0x04);
    EXPECT_EQ(host.v1Exchange(plain(0xC7)), hex("C7 00 1E"));
}

TEST_F(Books, NonFiscalDocumentKeepsReceiptsOut) {
    host.v1Exchange(plain(0xE0));
    EXPECT_EQ(host.v1Exchange(plain(0xE2)), hex("E2 00 1E"));
    // Mode 8 with status 4 marks the non-fiscal document; a sale receipt shows as 08 and a sale
    // return as 28.
    EXPECT_EQ(mode(), 0x48);
    EXPECT_EQ(host.v1Exchange(item(0x80, 1000, 100, 1, "A")).at(1), 74);
    EXPECT_EQ(host.v1Exchange(plain(0xE2)).at(1), 74);
    EXPECT_EQ(host.v1Exchange(plain(0x41)).at(1), 74);
    EXPECT_EQ(host.v1Exchange(plain(0xE3)), hex("E3 00 1E"));
    EXPECT_EQ(mode(), 0x02);
    // With nothing left to end, the answer is 85, the same as for closing without a receipt.
    EXPECT_EQ(host.v1Exchange(plain(0xE3)).at(1), 85);
    host.v1Exchange(plain(0xE2));
    // A document left open is also ended by 0x53, so the mode falls back to the open shift without
    // an E3.
    EXPECT_EQ(host.v1Exchange(Request(0x53).number(1, 1).bytes), hex("53 00 1E"));
    EXPECT_EQ(mode(), 0x02);
}

TEST_F(Books, GeneralClearingOnlyBetweenShifts) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(cash(0x50, 700));
    // 3C is 60, the result that opening an already open shift gives.
    EXPECT_EQ(host.v1Exchange(plain(0x27)), hex("27 3C"));
    host.v1Exchange(plain(0x41));
    EXPECT_EQ(host.v1Exchange(plain(0x27, 1)), hex("27 4F"));
    EXPECT_EQ(host.v1Exchange(plain(0x27)), hex("27 00"));
    // Closing the shift leaves the 700 in the drawer, so the zero here comes from the clearing.
    EXPECT_EQ(cashRegisterValue(241), 0u);
}

TEST_F(Books, CancelledReceiptLeavesNoTrace) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(item(0x80, 1000, 500, 1, "A"));
    EXPECT_EQ(host.v1Exchange(plain(0x88)), hex("88 00 1E"));
    EXPECT_EQ(mode(), 0x02);
    EXPECT_EQ(cashRegisterValue(121), 0u);
    // The cancelled receipt is counted, though its sums are gone and it is not among the closed
    // receipts.
    EXPECT_EQ(operationRegister(157), 1);
    emulator.model().with([](emu::RegisterState& s) { EXPECT_TRUE(s.books.closedReceipts.empty()); });
}

TEST_F(Books, RegistersAnswerOneAndTwoByteNumbers) {
    // The two-byte numbers from 4096 are answered up to 4225. Both 4226 and 256 are refused with
    // 51 (33), while a request with no number at all counts as cut and gives 126 (7E).
    EXPECT_EQ(host.v1Exchange(cashRegister(4096)), hex("1A 00 1E 00 00 00 00 00 00"));
    EXPECT_EQ(host.v1Exchange(cashRegister(4225)).at(1), 0x00);
    EXPECT_EQ(host.v1Exchange(cashRegister(4226)), hex("1A 33"));
    EXPECT_EQ(host.v1Exchange(cashRegister(256)), hex("1A 33"));
    EXPECT_EQ(host.v1Exchange(Request(0x1A).bytes), hex("1A 7E"));
}

TEST_F(Books, ReturnsTakeCashOutOfTheDrawer) {
    host.v1Exchange(plain(0xE0));
    host.v1Exchange(item(0x82, 1000, 500, 1, "A"));
    EXPECT_EQ(mode(), 0x28);
    // The refused closing leaves the receipt open, and cash cannot be put in during a receipt, so
    // the test cancels it, adds 1000 and enters the return again.
    EXPECT_EQ(host.v1Exchange(close(500)).at(1), 70);  // the drawer is empty
    host.v1Exchange(plain(0x88));
    host.v1Exchange(cash(0x50, 1000));
    host.v1Exchange(item(0x82, 1000, 500, 1, "A"));
    EXPECT_EQ(host.v1Exchange(close(500)).at(1), 0);
    // 1000 put in minus the 500 paid back.
    EXPECT_EQ(cashRegisterValue(241), 500u);
    EXPECT_EQ(cashRegisterValue(123), 500u);  // shift sale returns, department 1
}

TEST_F(Books, ShiftOlderThanADayRefusesSales) {
    host.v1Exchange(plain(0xE0));
    // Moving the opening time back 25 hours stands in for a day's wait.
    emulator.model().with([](emu::RegisterState& s) { s.books.shift.openedAt -= std::chrono::hours(25); });
    // 4E is 78. The refused sale opens no receipt, so the shift can still be closed below.
    EXPECT_EQ(host.v1Exchange(item(0x80, 1000, 500, 1, "A")), hex("80 4E"));
    EXPECT_EQ(mode(), 0x02);  // the stored mode follows the next change of state
    EXPECT_EQ(host.v1Exchange(plain(0x41)), hex("41 00 1E"));
}

TEST_F(Books, DumpHandsOutItsBlocksThenEnds) {
    // The answer ends in the number of blocks, 04 00, and so fixes how often the loop below may
    // ask.
    EXPECT_EQ(host.v1Exchange(Request(0x01).number(4, 1).bytes), hex("01 00 04 00"));
    EXPECT_EQ(mode(), 0x01);
    for (std::uint16_t block = 0; block < 4; ++block) {
        Bytes b = host.v1Exchange(plain(0x02));
        // Five bytes of header, the block's number being the last two, and 32 of data. Blocks
        // count from 0.
        ASSERT_EQ(b.size(), 37u);
        EXPECT_EQ(b[2], 4);
        EXPECT_EQ(amountOf(b, 3, 2), block);
    }
    // Asking once more after the fourth block gives 115 (73), as if no dump had been started, and
    // the mode is back to the closed shift.
    EXPECT_EQ(host.v1Exchange(plain(0x02)), hex("02 73"));
    EXPECT_EQ(mode(), 0x04);
    // A dump can also be stopped early: none of its blocks is fetched before 03 ends it.
    host.v1Exchange(Request(0x01).number(1, 1).bytes);
    EXPECT_EQ(host.v1Exchange(plain(0x03)), hex("03 00"));
    EXPECT_EQ(mode(), 0x04);
}

TEST_F(Books, FiscalizationAddsARecord) {
    // Record 1 is there from the start, so the one made below becomes number 2 and asking for
    // number 3 is refused.
    Bytes first = host.v1Exchange(Request(0x69).number(1, 1).bytes);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 2), hex("69 00"));
    EXPECT_EQ(amountOf(first, 6, 5), 1234567890u);
    Bytes made = host.v1Exchange(Request(0x65).number(7, 4).number(1122334455, 5).number(500100732259ull, 6).bytes);
    EXPECT_EQ(Bytes(made.begin(), made.begin() + 6), hex("65 00 02 0E 00 00"));
    Bytes second = host.v1Exchange(Request(0x69).number(2, 1).bytes);
    // The values sent in widths of 4, 5 and 6 bytes come back one after another from offset 2, so
    // the last one starts at 2 + 4 + 5 = 11.
    EXPECT_EQ(amountOf(second, 2, 4), 7u);
    EXPECT_EQ(amountOf(second, 11, 6), 500100732259ull);
    EXPECT_EQ(host.v1Exchange(Request(0x69).number(3, 1).bytes), hex("69 33"));
}

}  // namespace
}  // namespace emutest
