// The fiscal-storage receipt through the classic operations against the emulated register in
// both framings: what FNOperation sends and in which order it refuses its inputs, the marked
// goods' text mark, and what FNCloseCheckEx writes back from the register's answer.
#include <cmath>
#include <functional>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/classic/marking/fs_fixture.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

// The first value a five-byte amount cannot hold; the largest that fits is one less,
// 1099511627775.
constexpr std::int64_t kFortyBits = std::int64_t{1} << 40;
// NaN compares false with every number, so a check written as "below the minimum or above the
// maximum" would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// FF46 behind its password: type, quantity (6), price, total, tax amount (5 each), tax bit,
// department, payment type, payment item, text.
constexpr std::size_t kQuantityAt = 1;
// Each offset is the one before plus that field's size: the type takes byte 0, the quantity bytes
// 1 to 6, so the price starts at 1 + 6 = 7.
constexpr std::size_t kPriceAt = 7;
constexpr std::size_t kTotalAt = 12;
constexpr std::size_t kTaxValueAt = 17;
constexpr std::size_t kTaxBitAt = 22;
// Behind the tax bit at 22 come three more one-byte fields, at 23, 24 and 25, so the text starts
// at 26 and runs to the end of the request.
constexpr std::size_t kItemTextAt = 26;
// FF45 behind its password: sixteen sums, the rounding, six tax amounts, the tax type, text.
constexpr std::size_t kRoundingAt = 80;
constexpr std::size_t kTaxTypeAt = 111;

constexpr std::uint16_t kItem = 0xFF46;
constexpr std::uint16_t kClose = 0xFF45;
constexpr std::uint16_t kOperationTlv = 0xFF4D;
// A one-byte command code, so its arguments would start one byte earlier than kFsArguments says;
// requests with it are only counted here.
constexpr std::uint16_t kOpenDay = 0xE0;
// The TLV that holds one position in the signed document. Its value is a TLV list again, and since
// tlvsOf goes one level deep it has to be called a second time on that value.
constexpr std::uint16_t kItemTag = 1059;

// Kept in UTF-8 with its closing space; what the register received is converted back from
// Windows-1251 before it is compared with this.
const std::string kMark = "[М] ";

// A range that runs past the end gives an empty result, so a request that was short or never sent
// fails the comparison instead of being read out of bounds.
Bytes slice(const Bytes& bytes, std::size_t at, std::size_t size) {
    if (at + size > bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// An offset equal to the size is allowed and gives an empty result, as for an item sent without
// text.
Bytes from(const Bytes& bytes, std::size_t at) {
    if (at > bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
}

// A position the emulated storage takes.
void position(Impl& impl, double quantity, std::int64_t price, const std::string& text) {
    // Only the properties below are set. The measure unit, the fraction flag and the optional
    // amounts with their flags keep what an earlier case left, so a loop that changes them must
    // reset them itself.
    impl.CheckType.store(1);
    impl.Quantity.store(quantity);
    impl.Price.store(price);
    impl.Tax1.store(1);
    impl.Department.store(1);
    impl.PaymentTypeSign.store(4);
    impl.PaymentItemSign.store(1);
    impl.StringForPrinting.store(text);
}

// GoogleTest builds a new fixture for every test and framing, so an open day or a stored property
// never reaches another test.
class FsReceipt : public ::testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return r.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return r.run(name, operation); }
    // A fatal assertion in a helper leaves only the helper: after a refused position the calling
    // test still runs on to its own checks.
    void registerPosition(double quantity, std::int64_t price, const std::string& text) {
        position(impl(), quantity, price, text);
        ASSERT_EQ(run("FNOperation", &Impl::FNOperation), 0) << impl().ResultCodeDescription.get();
    }

    // GoogleTest sets the parameter before it constructs the fixture, which is why GetParam() can
    // be used in a member initializer.
    FsClassic r{GetParam()};
    CallbackRecorder recorder;
};

TEST_P(FsReceipt, ThreePositionsAndTheClosingComeBackAsTheRegisterSignedThem) {
    r.openDay();
    registerPosition(1, 10000, "Молоко");
    registerPosition(2, 2550, "Хлеб");
    registerPosition(0.5, 3000, "Сыр");
    // The first of the sixteen sums of the closing. The same property serves as a position's total
    // when Summ1Enabled is set.
    impl().Summ1.store(20000);
    impl().StringForPrinting.store("Спасибо");
    ASSERT_EQ(run("FNCloseCheckEx", &Impl::FNCloseCheckEx), 0) << impl().ResultCodeDescription.get();

    // The last document in the storage is the receipt just closed. The lambda returns it by value,
    // so the checks below work on a copy after the access to the model has ended.
    const auto doc = r.state([](emu::RegisterState& s) { return s.fs.documents.rbegin()->second; });
    const auto items = valuesOf(tlvsOf(doc.tlv), kItemTag);
    ASSERT_EQ(items.size(), 3U);
    // The second position; its name is stored in Windows-1251, so the expected text is converted
    // first. at(0) throws if the tag is missing, which fails the test instead of reading an empty
    // vector.
    EXPECT_EQ(valuesOf(tlvsOf(items[1]), 1030).at(0), bytesOf(ventrix::utf8ToCp1251("Хлеб")));
    // The positions come to 1 * 10000, 2 * 2550 = 5100 and 0.5 * 3000 = 1500, together 16600,
    // which leaves 3400 of the 20000 paid.
    EXPECT_EQ(impl().Change.get(), 20000 - 10000 - 5100 - 1500);
    EXPECT_EQ(impl().DocumentNumber.get(), static_cast<std::int32_t>(doc.number));
    EXPECT_EQ(impl().FiscalSign.get(), static_cast<std::int32_t>(doc.fiscalSign));
    EXPECT_EQ(impl().FiscalSignAsString.get(), std::to_string(doc.fiscalSign));
}

// A sign with its top bit set is negative in FiscalSign and unsigned in its text.
TEST_P(FsReceipt, TheClosingWritesTheAnswerFieldsInFull) {
    // The prepared answer takes the place of the register's own, so the closing succeeds although
    // neither a day nor a receipt was opened.
    r.classic.control("fault answer code=FF45 bytes=FF450010000000010700000080F2F3F4");
    impl().Summ1.store(1);
    ASSERT_EQ(run("FNCloseCheckEx", &Impl::FNCloseCheckEx), 0) << impl().ResultCodeDescription.get();
    // The change is read as five bytes, low byte first: 10 00 00 00 01 gives 0x0100000010. Reading
    // only four of them would lose the leading 1 and give 0x10.
    EXPECT_EQ(impl().Change.get(), 0x0100000010);
    EXPECT_EQ(impl().DocumentNumber.get(), 7);
    EXPECT_EQ(impl().FiscalSign.get(), static_cast<std::int32_t>(0xF4F3F280U));
    EXPECT_LT(impl().FiscalSign.get(), 0);
    EXPECT_EQ(impl().FiscalSignAsString.get(), "4109628032");
}

// Every sum and tax amount gets a value of its own, 1 to 16 for the sums and 0x20 to 0x25 for the
// taxes, so two swapped fields would show in the comparison.
TEST_P(FsReceipt, TheClosingSendsItsFieldsInTheCommandsOrder) {
    // Pointers to members in the order of the command: the index gives both the value stored and
    // the place where it is expected.
    Property<std::int64_t> Impl::*const sums[] = {&Impl::Summ1,  &Impl::Summ2,  &Impl::Summ3,  &Impl::Summ4,
                                                  &Impl::Summ5,  &Impl::Summ6,  &Impl::Summ7,  &Impl::Summ8,
                                                  &Impl::Summ9,  &Impl::Summ10, &Impl::Summ11, &Impl::Summ12,
                                                  &Impl::Summ13, &Impl::Summ14, &Impl::Summ15, &Impl::Summ16};
    Property<std::int64_t> Impl::*const taxes[] = {&Impl::TaxValue1, &Impl::TaxValue2, &Impl::TaxValue3,
                                                   &Impl::TaxValue4, &Impl::TaxValue5, &Impl::TaxValue6};
    Bytes expected;
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        (impl().*sums[i]).store(static_cast<std::int64_t>(i + 1));
        // An amount is five bytes with the low byte first, so a value below 256 is that byte and
        // four zeros.
        expected.insert(expected.end(), {static_cast<std::uint8_t>(i + 1), 0, 0, 0, 0});
    }
    impl().RoundingSumm.store(9);
    expected.push_back(9);
    for (std::size_t i = 0; i < std::size(taxes); ++i) {
        (impl().*taxes[i]).store(static_cast<std::int64_t>(0x20 + i));
        expected.insert(expected.end(), {static_cast<std::uint8_t>(0x20 + i), 0, 0, 0, 0});
    }
    impl().TaxType.store(2);
    expected.push_back(2);
    impl().StringForPrinting.store("ok");
    expected.insert(expected.end(), {'o', 'k'});
    run("FNCloseCheckEx", &Impl::FNCloseCheckEx);  // no receipt is open: the register refuses it
    // The emulator records a request even when it refuses it. The whole argument block is
    // compared, 80 + 1 + 30 + 1 + 2 = 114 bytes, which also shows that the text goes without a
    // length or padding.
    EXPECT_EQ(r.lastArguments(kClose), expected);
}

TEST_P(FsReceipt, TheClosingChecksItsValuesBeforeSendingAndNamesTheFirstBadOne) {
    // Where a case spoils two properties, the name in the failure tells which was checked first.
    // The pairs show the checks running against the order of sending: the tax type before the
    // rounding, a tax amount before a sum, and the higher number before the lower.
    const Refusal cases[] = {
        {"rounding", [](Impl& i) { i.RoundingSumm.store(256); }, "RoundingSumm"},
        {"tax type before rounding", [](Impl& i) { i.RoundingSumm.store(256), i.TaxType.store(-1); }, "TaxType"},
        {"a tax amount before a sum", [](Impl& i) { i.TaxValue3.store(kFortyBits), i.Summ2.store(-1); }, "TaxValue3"},
        {"the highest tax amount first", [](Impl& i) { i.TaxValue1.store(-1), i.TaxValue6.store(kFortyBits); }, "TaxValue6"},
        {"the highest sum first", [](Impl& i) { i.Summ1.store(-1), i.Summ16.store(kFortyBits); }, "Summ16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new register for each case keeps one case's bad values out of the next and lets the
        // request list be compared with empty.
        FsClassic fresh(GetParam());
        c.spoil(fresh.impl());
        // The facade's own result for a property out of range; its description must be the text
        // that throwInvalidProperty gives for the same name.
        EXPECT_EQ(fresh.run("FNCloseCheckEx", &Impl::FNCloseCheckEx), -9);
        EXPECT_EQ(fresh.impl().ResultCodeDescription.get(), invalidProperty(c.named));
        EXPECT_TRUE(fresh.requests().empty());
    }
}

// Every value is checked before the day is opened and before a tag or the position goes, so
// a refused position leaves nothing behind, on a platform register as on the others.
TEST_P(FsReceipt, ARefusedPositionSendsNothingAtAll) {
    // Most cases spoil one property with a value just outside its range, such as 256 for a
    // one-byte field. TaxValue and Summ1 are switched on first, since a disabled amount is not
    // taken from its property. The last two pairs fix which of two bad values is reported.
    const Refusal cases[] = {
        {"CheckType 0", [](Impl& i) { i.CheckType.store(0); }, "CheckType"},
        {"CheckType 5", [](Impl& i) { i.CheckType.store(5); }, "CheckType"},
        {"Price 2^40", [](Impl& i) { i.Price.store(kFortyBits); }, "Price"},
        {"Department 256", [](Impl& i) { i.Department.store(256); }, "Department"},
        {"MeasureUnit 256", [](Impl& i) { i.MeasureUnit.store(256); }, "MeasureUnit"},
        {"MeasureUnit -1", [](Impl& i) { i.MeasureUnit.store(-1); }, "MeasureUnit"},
        {"Quantity 1000000", [](Impl& i) { i.Quantity.store(1000000); }, "Quantity"},
        {"Quantity NaN", [](Impl& i) { i.Quantity.store(kNaN); }, "Quantity"},
        {"Quantity -0.5", [](Impl& i) { i.Quantity.store(-0.5); }, "Quantity"},
        {"Tax1 7", [](Impl& i) { i.Tax1.store(7); }, "Tax1"},
        {"Tax1 -1", [](Impl& i) { i.Tax1.store(-1); }, "Tax1"},
        {"PaymentItemSign 256", [](Impl& i) { i.PaymentItemSign.store(256); }, "PaymentItemSign"},
        {"PaymentTypeSign -1", [](Impl& i) { i.PaymentTypeSign.store(-1); }, "PaymentTypeSign"},
        {"TaxValue 2^40", [](Impl& i) { i.TaxValueEnabled.store(true), i.TaxValue.store(kFortyBits); }, "TaxValue"},
        {"Summ1 -1", [](Impl& i) { i.Summ1Enabled.store(true), i.Summ1.store(-1); }, "Summ1"},
        {"Tax1 before Quantity", [](Impl& i) { i.Tax1.store(7), i.Quantity.store(kNaN); }, "Tax1"},
        {"Department before CheckType", [](Impl& i) { i.Department.store(256), i.CheckType.store(0); }, "Department"},
    };
    const EmulatedClassic::Prepare registers[] = {platformRegister, EmulatedClassic::answersErrorTexts};
    for (const auto& prepare : registers) {
        FsClassic fresh(GetParam(), prepare);
        // With this set an accepted position would open the day by itself, so the closed day found
        // after the loop shows that the refusals came before that step.
        fresh.impl().AutoOpenSession.store(true);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            position(fresh.impl(), 1, 100, "x");
            // One register serves all the cases and position() does not touch these four
            // properties. Without the reset, the MeasureUnit of 256 could stay behind and be
            // reported in a later case in place of the property meant there.
            fresh.impl().MeasureUnit.store(5);
            fresh.impl().DivisionalQuantity.store(false);
            fresh.impl().TaxValueEnabled.store(false);
            fresh.impl().Summ1Enabled.store(false);
            c.spoil(fresh.impl());
            EXPECT_EQ(fresh.run("FNOperation", &Impl::FNOperation), -9);
            EXPECT_EQ(fresh.impl().ResultCodeDescription.get(), invalidProperty(c.named));
        }
        // Counted once after the loop: the register is the same for all the cases, so a single
        // request sent by one of them would show here.
        EXPECT_EQ(fresh.countOf(kOpenDay), 0U);
        EXPECT_EQ(fresh.countOf(kOperationTlv), 0U);
        EXPECT_EQ(fresh.countOf(kItem), 0U);
        EXPECT_EQ(fresh.state([](emu::RegisterState& s) { return s.fs.sessionOpen; }), false);
    }
}

// Tax1 shows the tax bit while the position goes and reads its own value afterwards.
TEST_P(FsReceipt, TheTaxGroupTravelsAsItsBit) {
    // Group n travels as the bit 1 << (n - 1): 3 goes as 4 and 6 as 32, while 0 sets no bit. Group
    // 3 is changed to 4 and back, which makes two notifications; group 1 equals its bit and makes
    // none.
    struct Case {
        std::int32_t group;
        std::uint8_t bit;
        std::vector<std::string> changes;
    } cases[] = {{0, 0, {}}, {1, 1, {}}, {3, 4, {"Tax1", "Tax1"}}, {6, 32, {"Tax1", "Tax1"}}};
    r.openDay();
    recorder.attach(impl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        position(impl(), 1, 100, "x");
        impl().Tax1.store(c.group);
        // Cleared after the properties are stored, so that only the changes made by FNOperation
        // itself are counted.
        recorder.clear();
        ASSERT_EQ(run("FNOperation", &Impl::FNOperation), 0) << impl().ResultCodeDescription.get();
        EXPECT_EQ(r.lastArguments(kItem).at(kTaxBitAt), c.bit);
        EXPECT_EQ(impl().Tax1.get(), c.group);
        std::vector<std::string> tax1Changes;
        for (const auto& name : recorder.names(CallbackRecorder::Kind::Changed))
            if (name == "Tax1") tax1Changes.push_back(name);
        EXPECT_EQ(tax1Changes, c.changes);
    }
}

// The quantity goes as millionths in six bytes, low byte first: 1.5 is 1500000 = 0x16E360, sent as
// 60 E3 16 00 00 00. The largest one taken, 999999.999999, becomes 999999999999 = 0xE8D4A50FFF.
TEST_P(FsReceipt, QuantityAndTheOptionalAmounts) {
    struct Case {
        double quantity;
        bool summEnabled, taxEnabled;
        Bytes quantityField, total, taxValue;
    } cases[] = {
        {1.5, false, false, {0x60, 0xE3, 0x16, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {999999.999999, true, true, {0xFF, 0x0F, 0xA5, 0xD4, 0xE8, 0}, {0x34, 0x12, 0, 0, 0}, {0x21, 0, 0, 0, 0}},
        {0, false, true, {0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x21, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        position(impl(), c.quantity, 100, "x");
        impl().Summ1Enabled.store(c.summEnabled);
        // Stored whether or not the flag is set, so the five FF bytes expected for a disabled
        // amount come from the flag and not from an empty property.
        impl().Summ1.store(0x1234);
        impl().TaxValueEnabled.store(c.taxEnabled);
        impl().TaxValue.store(0x21);
        run("FNOperation", &Impl::FNOperation);  // the day is closed: the register refuses it
        const Bytes sent = r.lastArguments(kItem);
        EXPECT_EQ(slice(sent, kQuantityAt, 6), c.quantityField);
        EXPECT_EQ(slice(sent, kPriceAt, 5), (Bytes{100, 0, 0, 0, 0}));
        EXPECT_EQ(slice(sent, kTotalAt, 5), c.total);
        EXPECT_EQ(slice(sent, kTaxValueAt, 5), c.taxValue);
    }
}

// The command layer fits a long text into the item command's 128 bytes.
TEST_P(FsReceipt, ALongTextIsFittedToTheItemCommand) {
    r.openDay();
    // The letter takes one byte in Windows-1251 as well, so 300 bytes would go if nothing
    // shortened the text.
    registerPosition(1, 100, std::string(300, 'a'));
    EXPECT_EQ(from(r.lastArguments(kItem), kItemTextAt).size(), 128U);
}

// After a marked product code a platform register with the compatibility mode marks the one
// next position's text.
TEST_P(FsReceipt, TheMarkOfMarkedGoodsGoesBeforeTheNextTextOnly) {
    // The mark needs the platform flag, the compatibility mode and a sent code together; each of
    // the last three cases takes one of them away. A text that already starts with the mark does
    // not get a second one, and a text shorter than the mark still gets it.
    struct Case {
        const char* name;
        bool platform, compatibility, codeSent;
        std::string text, sent;
    } cases[] = {
        {"marked", true, true, true, "Чай", kMark + "Чай"},
        {"already marked", true, true, true, kMark + "Чай", kMark + "Чай"},
        {"short text", true, true, true, "[", kMark + "["},
        {"no code sent", true, true, false, "Чай", "Чай"},
        {"compatibility off", true, false, true, "Чай", "Чай"},
        {"no platform flag", false, true, true, "Чай", "Чай"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FsClassic fresh(GetParam(), c.platform ? platformRegister : EmulatedClassic::answersErrorTexts);
        fresh.openDay();
        position(fresh.impl(), 1, 100, c.text);
        fresh.impl().EnableVantoriMarkCompatibility.store(c.compatibility);
        // Set directly in place of sending a product code first, which keeps the cases to the
        // position alone.
        fresh.impl().productCodeSent = c.codeSent;
        ASSERT_EQ(fresh.run("FNOperation", &Impl::FNOperation), 0) << fresh.impl().ResultCodeDescription.get();
        const Bytes text = from(fresh.lastArguments(kItem), kItemTextAt);
        EXPECT_EQ(ventrix::cp1251ToUtf8(std::string(text.begin(), text.end())), c.sent);
        // The flag is cleared by a successful position even in the cases where no mark was added.
        EXPECT_FALSE(fresh.impl().productCodeSent);
        // Nothing is stored between the two positions, so the second one also shows that the mark
        // was not written back into StringForPrinting.
        ASSERT_EQ(fresh.run("FNOperation", &Impl::FNOperation), 0);
        const Bytes next = from(fresh.lastArguments(kItem), kItemTextAt);
        EXPECT_EQ(ventrix::cp1251ToUtf8(std::string(next.begin(), next.end())), c.text);
    }
}

// A refused position leaves the marked-goods state for the retry.
TEST_P(FsReceipt, ARefusedPositionKeepsTheMarkForTheRetry) {
    FsClassic fresh(GetParam(), platformRegister);
    position(fresh.impl(), 1, 100, "Чай");
    fresh.impl().productCodeSent = true;
    // The register itself refuses here, after the request was sent; the flag may be cleared only
    // once the position has succeeded, or the retry would go without its mark.
    EXPECT_NE(fresh.run("FNOperation", &Impl::FNOperation), 0);  // the day is closed
    EXPECT_TRUE(fresh.impl().productCodeSent);
    fresh.openDay();
    // Sent again with the properties just as the refused attempt left them. The compatibility mode
    // is not stored in this test, so the mark below relies on its being on by default.
    ASSERT_EQ(fresh.run("FNOperation", &Impl::FNOperation), 0);
    const Bytes text = from(fresh.lastArguments(kItem), kItemTextAt);
    EXPECT_EQ(ventrix::cp1251ToUtf8(std::string(text.begin(), text.end())), kMark + "Чай");
}

// The framing's name becomes the suffix of each test name. GoogleTest takes only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Framings, FsReceipt, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
