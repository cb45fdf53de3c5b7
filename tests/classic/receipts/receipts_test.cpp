// The receipt operations against the emulated register in both framings: what each sends, in
// which order it checks its inputs, and what it writes back from the register's answers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/range_checks.hpp"
#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// 2^40 is the first value that no longer fits the five-byte amounts and prices of the commands, so
// it has to be refused.
constexpr std::int64_t kFortyBits = std::int64_t{1} << 40;
// NaN compares false with every bound, so a range check written as "below the minimum or above the
// maximum" would let it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Takes the expected text from the driver's own helper by catching what it throws, so the tests
// hold in whichever language the process runs.
std::string invalidProperty(const char* name) {
    try {
        throwInvalidProperty(name);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

constexpr std::size_t kArgs = kRequestArguments;
constexpr std::size_t kCloseDiscount = kArgs + 4 * 5;  // behind four amounts
// A line command carries five bytes of quantity, five of price, one of department and four tax
// groups, so its text begins 15 bytes behind the start of the arguments.
constexpr std::size_t kLineText = kArgs + 5 + 5 + 1 + 4;

class Receipts : public ::testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return classic.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    // Returns a copy taken inside with(), so a test can look at it at leisure while the emulator
    // goes on.
    emu::RegisterState state() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s; });
    }
    std::size_t requestCount() { return classic.device().requests().size(); }
    // The newest request with this code, so loops that repeat a command read their own round.
    // Without one it gives an empty record instead of calling back() on an empty vector.
    emu::RequestRecord last(std::uint16_t code) {
        const auto found = classic.device().requestsOf(code);
        return found.empty() ? emu::RequestRecord{} : found.back();
    }
    // A line the emulator takes: a day open, a known department and tax group.
    void prepareLine(double quantity, std::int64_t price, const std::string& text) {
        impl().Quantity.store(quantity);
        impl().Price.store(price);
        impl().Department.store(1);
        impl().Tax1.store(1);
        impl().StringForPrinting.store(text);
    }
    // Has to return void, because ASSERT_EQ leaves the function it stands in with a plain return.
    void openDay() { ASSERT_EQ(run("OpenSession", &Impl::OpenSession), 0); }

    EmulatedClassic classic{GetParam()};
    CallbackRecorder recorder;
};

TEST_P(Receipts, AReceiptReachesTheRegisterAndTheChangeComesBackAsItComputedIt) {
    openDay();
    // 2.5 at 10000 comes to 25000. The 30000 paid below leaves 5000 as the change.
    prepareLine(2.5, 10000, "Молоко");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    impl().Summ1.store(30000);
    impl().StringForPrinting.store("Спасибо");
    ASSERT_EQ(run("CloseCheck", &Impl::CloseCheck), 0);

    const auto s = state();
    ASSERT_EQ(s.books.closedReceipts.size(), 1u);
    const auto& closed = s.books.closedReceipts.back();
    ASSERT_EQ(closed.receipt.lines.size(), 1u);
    // The register counts in thousandths, so 2.5 arrives as 2500.
    EXPECT_EQ(closed.receipt.lines[0].quantity, 2500u);
    EXPECT_EQ(closed.receipt.lines[0].text, ventrix::utf8ToCp1251("Молоко"));
    EXPECT_EQ(closed.change, 5000u);
    // The property is compared with the register's own figure, so it has to hold the answer and
    // not a sum worked out in the driver.
    EXPECT_EQ(impl().Change.get(), static_cast<std::int64_t>(closed.change));
    EXPECT_EQ(impl().OperatorNumber.get(), 30);
}

// Each line operation sends its own code with the fields in the command's order.
TEST_P(Receipts, EveryLineOperationSendsItsCommand) {
    struct Case {
        const char* name;
        void (Impl::*operation)();
        std::uint16_t code;
    } cases[] = {{"Sale", &Impl::Sale, 0x80},           {"Buy", &Impl::Buy, 0x81},
                 {"ReturnSale", &Impl::ReturnSale, 0x82}, {"ReturnBuy", &Impl::ReturnBuy, 0x83},
                 {"Storno", &Impl::Storno, 0x84}};
    openDay();
    // Five different bytes in the price make their order visible: the lowest, 0x05, has to come
    // first. Tax1 and the department are both 1 from prepareLine.
    prepareLine(1, 0x0102030405, "x");
    impl().Tax2.store(2);
    impl().Tax3.store(3);
    impl().Tax4.store(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is left unchecked, since the request is recorded whether or not the register
        // accepts the line.
        run(c.name, c.operation);
        const auto request = last(c.code).request;
        // A quantity of 1 is 1000 thousandths, 0x03E8, sent as E8 03 and three zero bytes. Then
        // come the price, the department and the four tax groups in order.
        EXPECT_EQ(requestSlice(request, kArgs, kLineText - kArgs),
                  (Bytes{0xE8, 0x03, 0, 0, 0, 0x05, 0x04, 0x03, 0x02, 0x01, 1, 1, 2, 3, 4}));
    }
}

TEST_P(Receipts, QuantitiesTravelInThousandthsRoundedHalfAwayFromZero) {
    struct Case {
        // 1.0625 is exact in binary and gives 1062.5 thousandths, a true tie that goes up to 1063,
        // 0x0427. 9999999.999 is still accepted, while 9999999.9991 is among the refused inputs
        // further down.
        double quantity;
        Bytes field;
    } cases[] = {{2.5, {0xC4, 0x09, 0, 0, 0}},
                 {1.0625, {0x27, 0x04, 0, 0, 0}},
                 {9999999.999, {0xFF, 0xE3, 0x0B, 0x54, 0x02}},
                 {0, {0, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        prepareLine(c.quantity, 100, "x");
        // Storno serves here because it sends its line without a day being opened first; the
        // answer doesn't matter.
        run("Storno", &Impl::Storno);
        EXPECT_EQ(requestSlice(last(0x84).request, kArgs, 5), c.field);
    }
}

TEST_P(Receipts, DiscountOnCheckTravelsInHundredthsInTwosComplement) {
    struct Case {
        // -5.5 is -550 hundredths, and 65536 - 550 = 64986 = 0xFDDA, sent as DA FD. 12.125 gives
        // 1212.5, a tie rounded to 1213 = 0x04BD.
        double discount;
        Bytes field;
    } cases[] = {{-5.5, {0xDA, 0xFD}}, {12.125, {0xBD, 0x04}}, {99.99, {0x0F, 0x27}}, {-99.99, {0xF1, 0xD8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        impl().DiscountOnCheck.store(c.discount);
        run("CloseCheck", &Impl::CloseCheck);
        EXPECT_EQ(requestSlice(last(0x85).request, kCloseDiscount, 2), c.field);
        run("CloseCheckEx", &Impl::CloseCheckEx);
        // CloseCheckEx has sixteen amounts of five bytes before the discount, so the field lies 80
        // bytes into the arguments instead of 20.
        EXPECT_EQ(requestSlice(last(0x8E).request, kArgs + 16 * 5, 2), c.field);
    }
}

// Several bad inputs at once: the first in the operation's order of checks names the failure,
// and nothing is sent.
struct BadInput {
    const char* name;
    const char* operation;
    void (Impl::*run)();
    // Puts the bad values in place after the test has set a valid price and quantity, so a case
    // lists just what it spoils.
    std::function<void(Impl&)> spoil;
    // The name expected in the message, which need not be the first one that spoil sets.
    const char* property;
};

// The parameter is the bad input, so the framings are looped over inside the test instead of being
// a second parameter.
class FirstBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(FirstBadInput, NamesTheFailureAndSendsNothing) {
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) {
        // A new driver for each framing, or the values spoiled in the first round would carry over
        // into the second.
        EmulatedClassic classic(framing);
        auto& impl = classic.impl();
        impl.Price.store(100);
        impl.Quantity.store(1);
        GetParam().spoil(impl);
        // Counted beforehand because connecting may already have sent requests; the operation must
        // add none.
        const auto before = classic.device().requests().size();
        EXPECT_EQ(classic.run(GetParam().operation, GetParam().run), -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), invalidProperty(GetParam().property));
        EXPECT_EQ(classic.device().requests().size(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PerFamily, FirstBadInput,
    ::testing::Values(
        BadInput{"LineTaxesFirst", "Sale", &Impl::Sale,
                 [](Impl& i) {
                     // Everything is wrong at once, and Tax2 is named ahead of Tax1. The tax
                     // groups are therefore not checked from the first upwards.
                     i.Tax2.store(256);
                     i.Tax1.store(-1);
                     i.Department.store(256);
                     i.Price.store(-1);
                     i.Quantity.store(kNaN);
                 },
                 "Tax2"},
        BadInput{"LineDepartmentBeforePrice", "Buy", &Impl::Buy,
                 [](Impl& i) {
                     // With the taxes valid the department comes next, ahead of a price and a
                     // quantity that are both out of range.
                     i.Department.store(256);
                     i.Price.store(kFortyBits);
                     i.Quantity.store(-1);
                 },
                 "Department"},
        BadInput{"LinePriceBeforeQuantity", "ReturnSale", &Impl::ReturnSale,
                 [](Impl& i) {
                     // The price is checked before the quantity, though the quantity comes first
                     // in the command.
                     i.Price.store(-1);
                     i.Quantity.store(kInfinity);
                 },
                 "Price"},
        BadInput{"PriceOfFortyBits", "Sale", &Impl::Sale, [](Impl& i) { i.Price.store(kFortyBits); }, "Price"},
        BadInput{"QuantityNaN", "Sale", &Impl::Sale, [](Impl& i) { i.Quantity.store(kNaN); }, "Quantity"},
        BadInput{"QuantityInfinite", "ReturnBuy", &Impl::ReturnBuy, [](Impl& i) { i.Quantity.store(-kInfinity); },
                 "Quantity"},
        BadInput{"QuantityAboveTheField", "Storno", &Impl::Storno, [](Impl& i) { i.Quantity.store(9999999.9991); },
                 "Quantity"},
        BadInput{"DiscountTaxesBeforeTheAmount", "Discount", &Impl::Discount,
                 [](Impl& i) {
                     // Tax3 is named ahead of Tax1, as in the line operations, and the taxes come
                     // before the amount.
                     i.Tax3.store(-1);
                     i.Tax1.store(300);
                     i.Summ1.store(-1);
                 },
                 "Tax3"},
        BadInput{"ChargeAmount", "Charge", &Impl::Charge, [](Impl& i) { i.Summ1.store(kFortyBits); }, "Summ1"},
        BadInput{"StornoDiscountAmount", "StornoDiscount", &Impl::StornoDiscount, [](Impl& i) { i.Summ1.store(-1); },
                 "Summ1"},
        BadInput{"StornoChargeTax", "StornoCharge", &Impl::StornoCharge, [](Impl& i) { i.Tax4.store(256); }, "Tax4"},
        BadInput{"CashIn", "CashIncome", &Impl::CashIncome, [](Impl& i) { i.Summ1.store(-1); }, "Summ1"},
        BadInput{"CashOut", "CashOutcome", &Impl::CashOutcome, [](Impl& i) { i.Summ1.store(kFortyBits); }, "Summ1"},
        BadInput{"OpenCheckType", "OpenCheck", &Impl::OpenCheck, [](Impl& i) { i.CheckType.store(256); },
                 "CheckType"},
        BadInput{"CloseTaxesBeforeTheDiscount", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) {
                     // CloseCheck looks at the taxes before the discount and the amounts, all of
                     // which are wrong here.
                     i.DiscountOnCheck.store(kNaN);
                     i.Tax1.store(-1);
                     i.Summ1.store(-1);
                 },
                 "Tax1"},
        BadInput{"CloseDiscountNaN", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) {
                     // Next comes the discount, before any amount. The message spells its name
                     // with a small first letter, unlike the property itself.
                     i.DiscountOnCheck.store(kNaN);
                     i.Summ4.store(-1);
                 },
                 "discountOnCheck"},
        BadInput{"CloseDiscountInfinite", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) { i.DiscountOnCheck.store(-kInfinity); }, "discountOnCheck"},
        BadInput{"CloseDiscountBeyondRounding", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) { i.DiscountOnCheck.store(1e300); }, "discountOnCheck"},
        BadInput{"CloseDiscountOfAHundred", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) { i.DiscountOnCheck.store(100.0); }, "discountOnCheck"},
        BadInput{"CloseSumsFromTheFourth", "CloseCheck", &Impl::CloseCheck,
                 [](Impl& i) {
                     // The four amounts come last and Summ4 is named ahead of Summ1, the reverse
                     // of the order in CloseCheckEx.
                     i.Summ4.store(kFortyBits);
                     i.Summ1.store(-1);
                 },
                 "Summ4"},
        BadInput{"CloseExSumsBeforeEverythingElse", "CloseCheckEx", &Impl::CloseCheckEx,
                 [](Impl& i) {
                     // Here the amounts come first, so even the last of the sixteen is reported
                     // before a bad tax or discount.
                     i.Tax4.store(-1);
                     i.DiscountOnCheck.store(kNaN);
                     i.Summ16.store(kFortyBits);
                 },
                 "Summ16"},
        BadInput{"CloseExSumsInAscendingOrder", "CloseCheckEx", &Impl::CloseCheckEx,
                 [](Impl& i) {
                     // Both ends of the order are spoiled and the lower number wins, so these
                     // amounts are checked upwards.
                     i.Summ3.store(-1);
                     i.Summ16.store(kFortyBits);
                 },
                 "Summ3"},
        BadInput{"CloseExDiscount", "CloseCheckEx", &Impl::CloseCheckEx,
                 [](Impl& i) { i.DiscountOnCheck.store(kInfinity); }, "discountOnCheck"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST_P(Receipts, OpenCheckAnswered55SucceedsWithoutAskingForATextOrWritingTheOperator) {
    // Attached before the call, since the test is about a write that must not happen at all, which
    // the final value alone couldn't show.
    recorder.attach(impl());
    // The emulator answers the opening with error 55, and the driver has to turn that one into a
    // result of 0.
    classic.control("fault result code=8D value=55");
    EXPECT_EQ(run("OpenCheck", &Impl::OpenCheck), 0);
    EXPECT_TRUE(classic.device().requestsOf(0x6B).empty());
    for (const auto& name : recorder.names(CallbackRecorder::Kind::Touched)) EXPECT_NE(name, "OperatorNumber");
}

TEST_P(Receipts, OpenCheckOpensAReceiptOfItsType) {
    openDay();
    // Type 2 has to arrive as a sale return. A type other than the sale is used so that a dropped
    // argument would be noticed.
    impl().CheckType.store(2);
    EXPECT_EQ(run("OpenCheck", &Impl::OpenCheck), 0);
    const auto s = state();
    ASSERT_TRUE(s.books.receipt.has_value());
    EXPECT_EQ(s.books.receipt->kind, emu::ReceiptKind::SaleReturn);
}

TEST_P(Receipts, CheckSubTotalWritesTheOperatorBeforeTheSubtotal) {
    openDay();
    prepareLine(3, 1500, "Хлеб");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    // Attached after the sale, so the operator write of the sale's own answer isn't among the
    // recorded touches.
    recorder.attach(impl());
    ASSERT_EQ(run("CheckSubTotal", &Impl::CheckSubTotal), 0);
    // Three at 1500 each.
    EXPECT_EQ(impl().Summ1.get(), 4500);
    const auto touched = recorder.names(CallbackRecorder::Kind::Touched);
    const auto op = std::find(touched.begin(), touched.end(), "OperatorNumber");
    const auto sum = std::find(touched.begin(), touched.end(), "Summ1");
    // Both names must be found before their positions are compared: a missing Summ1 would give
    // end(), which lies behind every hit and would let the comparison pass.
    ASSERT_NE(op, touched.end());
    ASSERT_NE(sum, touched.end());
    EXPECT_LT(op, sum);
}

TEST_P(Receipts, CashInAndOutWriteTheDocumentNumber) {
    openDay();
    impl().Summ1.store(5000);
    ASSERT_EQ(run("CashIncome", &Impl::CashIncome), 0);
    // The starting number is up to the register, so the test remembers it and expects the next
    // operation to get the one after.
    const auto in = impl().OpenDocumentNumber.get();
    EXPECT_GT(in, 0);
    impl().Summ1.store(2000);
    ASSERT_EQ(run("CashOutcome", &Impl::CashOutcome), 0);
    EXPECT_EQ(impl().OpenDocumentNumber.get(), in + 1);
    // 2000 is 0x07D0, with the low byte first in a field of five.
    EXPECT_EQ(requestSlice(last(0x51).request, kArgs, 5), (Bytes{0xD0, 0x07, 0, 0, 0}));
}

TEST_P(Receipts, DiscountsAndChargesSendTheirCommands) {
    struct Case {
        const char* name;
        void (Impl::*operation)();
        std::uint16_t code;
    } cases[] = {{"Discount", &Impl::Discount, 0x86},
                 {"Charge", &Impl::Charge, 0x87},
                 {"StornoDiscount", &Impl::StornoDiscount, 0x8A},
                 {"StornoCharge", &Impl::StornoCharge, 0x8B}};
    // Again five different bytes, so a swapped or dropped byte can't go unnoticed. Just the second
    // tax group is set, which fixes the places of all four.
    impl().Summ1.store(0x0A0B0C0D0E);
    impl().Tax2.store(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.name, c.operation);
        // Five bytes of amount, lowest first, then the tax groups 0, 2, 0, 0. The commands share
        // this layout and differ in their code.
        EXPECT_EQ(requestSlice(last(c.code).request, kArgs, 9), (Bytes{0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0, 2, 0, 0}));
    }
}

TEST_P(Receipts, CancelCheckCancelsTheReceiptAndForgetsTheProductCode) {
    openDay();
    prepareLine(1, 100, "x");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    // Set by hand after the sale, so nothing but the cancellation can have cleared it when it is
    // checked.
    impl().productCodeSent = true;
    EXPECT_EQ(run("CancelCheck", &Impl::CancelCheck), 0);
    EXPECT_FALSE(state().books.receipt.has_value());
    EXPECT_FALSE(impl().productCodeSent);
}

TEST_P(Receipts, ClosingForgetsTheProductCode) {
    openDay();
    // The first round closes its receipt, so the second sale starts a new one and each way of
    // closing is tested on a receipt of its own.
    for (auto close : {&Impl::CloseCheck, &Impl::CloseCheckEx}) {
        prepareLine(1, 100, "x");
        ASSERT_EQ(run("Sale", &Impl::Sale), 0);
        // Pays the line of 100 exactly.
        impl().Summ1.store(100);
        impl().productCodeSent = true;
        EXPECT_EQ(run("Close", close), 0);
        EXPECT_FALSE(impl().productCodeSent);
    }
}

TEST_P(Receipts, ALineNameWithoutAWindows1251CharacterGoesWithAQuestionMark) {
    openDay();
    prepareLine(1, 100, "Чай 🍵 зелёный");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    // Copied, not bound by reference: state() returns a temporary that is gone at the end of this
    // statement.
    const auto line = state().books.receipt->lines.back();
    // The symbol takes four bytes in UTF-8 but leaves a single question mark, and the letters on
    // both sides of it survive.
    EXPECT_EQ(ventrix::cp1251ToUtf8(line.text), "Чай ? зелёный");
}

TEST_P(Receipts, ATenKilobyteNameIsFittedIntoTheCommand) {
    openDay();
    std::string name;
    while (name.size() < 10240) name += "Товар ";
    // More than ten kilobytes of UTF-8, far beyond what one command can hold.
    prepareLine(1, 100, name);
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    const auto line = state().books.receipt->lines.back();
    ASSERT_FALSE(line.text.empty());
    // rfind with position 0 tests for a prefix: it gives 0 when the name starts with the printed
    // text and npos otherwise.
    EXPECT_EQ(name.rfind(ventrix::cp1251ToUtf8(line.text), 0), 0u) << "the start of the name, cut";
    // The bound holds for the whole request, so the code, the password and the other fields count
    // along with the text.
    EXPECT_LE(last(0x80).request.size(), 255u);
}

TEST_P(Receipts, ALinkDroppedMidReceiptGivesMinusOneAndNotConnected) {
    openDay();
    prepareLine(1, 100, "x");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    // Set after the first sale, so the receipt is already open when the link breaks in the middle
    // of the second sale's answer.
    classic.control("fault close-mid-answer code=80");
    EXPECT_EQ(run("Sale", &Impl::Sale), -1);
    // A lost link has to show in Connected as well as in the result, so that a caller can tell it
    // from a register's refusal.
    EXPECT_FALSE(impl().Connected.get());
    // With the link gone there is nobody to ask for an error text, so 0x6B must not be sent.
    EXPECT_TRUE(classic.device().requestsOf(0x6B).empty());
}

// AutoOpenSession leaves the lines that belong to a receipt under way alone.
TEST_P(Receipts, ReturnBuyAndStornoNeverOpenTheDay) {
    impl().AutoOpenSession.store(true);
    prepareLine(1, 100, "x");
    // No day is opened beforehand, so an operation that did honour AutoOpenSession would have
    // cause to act here. The results of the calls themselves are not looked at.
    for (auto operation : {&Impl::ReturnBuy, &Impl::Storno}) {
        run("Line", operation);
        EXPECT_TRUE(classic.device().requestsOf(0x10).empty());
        EXPECT_TRUE(classic.device().requestsOf(0xE0).empty());
    }
}

TEST_P(Receipts, CutCheckFeedsAfterTheCutWithTheFeedLineCount) {
    impl().FeedAfterCut.store(true);
    // FeedLineCount and StringQuantity differ, so the byte sent tells which of them the feed used.
    impl().FeedLineCount.store(4);
    impl().StringQuantity.store(9);
    impl().CutType.store(true);
    ASSERT_EQ(run("CutCheck", &Impl::CutCheck), 0);
    EXPECT_EQ(requestSlice(last(0x25).request, kArgs, 1), Bytes{1});
    // The test sets no destination, so 0x02 is the receipt ribbon that is on by default; the 4
    // behind it is the number of lines.
    EXPECT_EQ(requestSlice(last(0x29).request, kArgs, 2), (Bytes{0x02, 4}));
    // The caller's StringQuantity must come out unchanged although the feed ran with another
    // count.
    EXPECT_EQ(impl().StringQuantity.get(), 9);
}

TEST_P(Receipts, CutCheckWithTooManyFeedLinesCutsThenFailsAndKeepsStringQuantity) {
    impl().FeedAfterCut.store(true);
    // 300 doesn't fit the one-byte line count. That comes to light in the feed, when the paper has
    // already been cut.
    impl().FeedLineCount.store(300);
    impl().StringQuantity.store(7);
    EXPECT_EQ(run("CutCheck", &Impl::CutCheck), -9);
    // The message names StringQuantity and not FeedLineCount, because the feed is refused as
    // FeedDocument would refuse it.
    EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("StringQuantity"));
    EXPECT_EQ(classic.device().requestsOf(0x25).size(), 1u);
    EXPECT_TRUE(classic.device().requestsOf(0x29).empty());
    // The old value must come back on the failing path too, not just after a successful feed.
    EXPECT_EQ(impl().StringQuantity.get(), 7);
}

TEST_P(Receipts, CutCheckWithoutFeedOnlyCuts) {
    EXPECT_EQ(run("CutCheck", &Impl::CutCheck), 0);
    // CutType is off unless set, and that goes out as 0.
    EXPECT_EQ(requestSlice(last(0x25).request, kArgs, 1), Bytes{0});
    EXPECT_TRUE(classic.device().requestsOf(0x29).empty());
}

// The flag byte of the feed after the cut is printFlags: each destination flag alone, and all.
TEST_P(Receipts, TheFeedsFlagByteFollowsEachDestinationFlag) {
    struct Flag {
        // A pointer to the property member, so one loop can set and test the flags by their place
        // in the table.
        Property<bool> Impl::*property;
        std::uint8_t bit;
    } flags[] = {{&Impl::UseJournalRibbon, 0x01}, {&Impl::UseReceiptRibbon, 0x02}, {&Impl::UseSlipDocument, 0x04},
                 {&Impl::UseSlipCheck, 0x08},     {&Impl::CarryStrings, 0x40},     {&Impl::DelayedPrint, 0x80}};
    impl().FeedAfterCut.store(true);
    // Clearing all of them first matters: UseReceiptRibbon is on by default and would add 0x02 to
    // the other bits.
    auto setAll = [&](bool on) {
        for (const auto& f : flags) (impl().*f.property).store(on);
    };
    for (const auto& alone : flags) {
        setAll(false);
        (impl().*alone.property).store(true);
        // The byte is checked twice, as printFlags computes it and as the feed really sends it.
        EXPECT_EQ(impl().printFlags(), alone.bit);
        ASSERT_EQ(run("CutCheck", &Impl::CutCheck), 0);
        EXPECT_EQ(requestSlice(last(0x29).request, kArgs, 1), Bytes{alone.bit});
    }
    setAll(true);
    // 0x01 + 0x02 + 0x04 + 0x08 + 0x40 + 0x80 = 0xCF; the bits 0x10 and 0x20 stay clear even with
    // every flag in the table on.
    EXPECT_EQ(impl().printFlags(), 0xCF);
    ASSERT_EQ(run("CutCheck", &Impl::CutCheck), 0);
    EXPECT_EQ(requestSlice(last(0x29).request, kArgs, 1), Bytes{0xCF});
}

INSTANTIATE_TEST_SUITE_P(Framings, Receipts, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
