// The operation tags of a position and of a product code against the emulated register in
// both framings: the measure unit and the fraction of FNOperation, before the position on a
// platform register and after it elsewhere, and the product-code tag 1162 of every kind of
// code with the text mark it leaves for the next position.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/tlv/tlv_values.hpp"
#include "tests/classic/marking/fs_fixture.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

// Builds positions and product codes through the properties of the classic object, runs the
// operations and compares what the emulated register received with byte strings assembled here. A
// position is prepared by storing its properties and sent by FNOperation, which also sends the
// measure tags in an order that depends on the kind of register. A product code goes out through
// FNSendItemCodeData and may leave a mark that the next FNOperation uses up. Expected tags are
// built apart from the operations, so both the journal and the stored receipt can be held against
// them.
constexpr std::uint16_t kItem = 0xFF46;
constexpr std::uint16_t kOperationTlv = 0xFF4D;
constexpr std::uint16_t kItemTag = 1059;
constexpr std::size_t kQuantityAt = 1;
// The text is the last field of the position's arguments and runs from here to their end, so it
// needs no length.
constexpr std::size_t kItemTextAt = 26;

// The GTIN as a number in six bytes, high byte first.
const Bytes kGtin{0x04, 0x2F, 0x4E, 0xF3, 0xB2, 0xD2};  // 4601234567890

// A unit of 0 means that no unit tag is sent. The numerator and denominator count only when
// divisional is set, so the 1 and 1 of a plain measure never reach the register.
struct Measure {
    std::int32_t unit;
    bool divisional;
    std::int64_t numerator, denominator;
};

// Only fills the properties; nothing is sent until the caller runs FNOperation. The properties
// keep their values afterwards, so a second run repeats the same position.
void position(Impl& impl, const std::string& text, const Measure& measure) {
    impl.CheckType.store(1);
    impl.Quantity.store(2);
    impl.Price.store(1000);
    impl.Tax1.store(3);
    impl.Department.store(1);
    impl.StringForPrinting.store(text);
    impl.MeasureUnit.store(measure.unit);
    impl.DivisionalQuantity.store(measure.divisional);
    impl.Numerator.store(measure.numerator);
    impl.Denominator.store(measure.denominator);
}

// The tags a position of `measure` carries in the signed receipt, in the order sent.
Bytes tagsOf(const Measure& measure) {
    Bytes tags;
    // The measure {7, true, 2, 5} gives three tags in this order: 2108 with 7, 1293 with 2 and
    // 1294 with 5. One byte per value is enough for the small numbers used here.
    if (measure.unit != 0) tags = tlvBytes(2108, {static_cast<std::uint8_t>(measure.unit)});
    if (measure.divisional) {
        tags = concat(tags, tlvBytes(1293, {static_cast<std::uint8_t>(measure.numerator)}));
        tags = concat(tags, tlvBytes(1294, {static_cast<std::uint8_t>(measure.denominator)}));
    }
    return tags;
}

std::string textOf(const Bytes& args) {
    // Arguments too short to hold a text give an empty string, since an iterator moved beyond the
    // end would be invalid. The rest is turned from code page 1251 into UTF-8 to compare with the
    // literals.
    if (args.size() < kItemTextAt) return {};
    return ventrix::cp1251ToUtf8(std::string(args.begin() + kItemTextAt, args.end()));
}

// A unit alone, a fraction alone, and both together. The last one gives the full set of three
// tags, and its denominator 5 is the value left in the tag properties.
const Measure kMeasures[] = {{5, false, 1, 1}, {0, true, 1, 3}, {7, true, 2, 5}};

// The fixture holds nothing because the tests choose the kind of register themselves and build
// their own FsClassic.
class Tags : public ::testing::TestWithParam<emu::Framing> {};

// Over both kinds of register the signed receipt holds each position with its own tags.
TEST_P(Tags, ThreePositionsCarryTheirMeasureAndFraction) {
    const EmulatedClassic::Prepare registers[] = {EmulatedClassic::answersErrorTexts, platformRegister};
    for (const auto& prepare : registers) {
        FsClassic r(GetParam(), prepare);
        r.openDay();
        for (const auto& measure : kMeasures) {
            position(r.impl(), "Товар", measure);
            ASSERT_EQ(r.run("FNOperation", &Impl::FNOperation), 0) << r.impl().ResultCodeDescription.get();
        }
        // The last tag sent stays in the tag properties; Tax1 reads its own value again.
        EXPECT_EQ(r.impl().TagNumber.get(), 1294);
        EXPECT_EQ(r.impl().TagType.get(), 3);
        EXPECT_EQ(r.impl().TagValueInt.get(), 5);
        EXPECT_EQ(r.impl().Tax1.get(), 3);
        r.impl().Summ1.store(10000);
        ASSERT_EQ(r.run("FNCloseCheckEx", &Impl::FNCloseCheckEx), 0) << r.impl().ResultCodeDescription.get();
        // The last entry of the documents is the receipt just closed. It is returned by value, so
        // it can be examined after the access to the register's state has ended.
        const auto doc = r.state([](emu::RegisterState& s) { return s.fs.documents.rbegin()->second; });
        const auto items = valuesOf(tlvsOf(doc.tlv), kItemTag);
        ASSERT_EQ(items.size(), 3U);
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            const Bytes tags = tagsOf(kMeasures[i]);
            ASSERT_GE(items[i].size(), tags.size());
            // The measure tags must be the tail of the position's value, so this checks their
            // order and that nothing follows them. The size check above keeps the subtraction
            // inside the buffer.
            EXPECT_EQ(Bytes(items[i].end() - static_cast<std::ptrdiff_t>(tags.size()), items[i].end()), tags);
        }
        EXPECT_EQ(r.impl().DocumentNumber.get(), static_cast<std::int32_t>(doc.number));
        EXPECT_EQ(r.impl().FiscalSignAsString.get(), std::to_string(doc.fiscalSign));
    }
}

// A platform register takes the tags before the position; every other one after it.
TEST_P(Tags, WhereTheTagsGoInTheJournal) {
    const std::vector<std::uint16_t> before{kOperationTlv, kOperationTlv, kOperationTlv, kItem};
    const std::vector<std::uint16_t> after{kItem, kOperationTlv, kOperationTlv, kOperationTlv};
    for (const bool platform : {true, false}) {
        SCOPED_TRACE(platform);
        FsClassic r(GetParam(), platform ? platformRegister : EmulatedClassic::answersErrorTexts);
        r.openDay();
        r.classic.device().startAt(r.classic.journal());
        position(r.impl(), "x", kMeasures[2]);
        ASSERT_EQ(r.run("FNOperation", &Impl::FNOperation), 0) << r.impl().ResultCodeDescription.get();
        std::vector<std::uint16_t> sent;
        // Other requests are skipped, so only the relative order of the position and its tags
        // matters.
        for (const auto code : r.codes())
            if (code == kItem || code == kOperationTlv) sent.push_back(code);
        EXPECT_EQ(sent, platform ? before : after);
        // A fractional quantity travels as one whole of its fraction.
        const Bytes item = r.lastArguments(kItem);
        ASSERT_GE(item.size(), kQuantityAt + 6);
        // The bytes are 1000000 with the low byte first. The Quantity property holds 2, so these
        // bytes also show that it is not what a fractional position sends.
        EXPECT_EQ(Bytes(item.begin() + kQuantityAt, item.begin() + kQuantityAt + 6), (Bytes{0x40, 0x42, 0x0F, 0, 0, 0}));
    }
}

// A refused tag ends the position's operation with the storage's code: on a platform register
// before the position went, elsewhere after it.
TEST_P(Tags, ARefusedTagEndsTheOperation) {
    for (const bool platform : {true, false}) {
        SCOPED_TRACE(platform);
        FsClassic r(GetParam(), platform ? platformRegister : EmulatedClassic::answersErrorTexts);
        r.openDay();
        r.classic.control("fault answer code=FF4D bytes=FF4D10");
        // This measure has a unit only, so one tag is sent and the first refusal decides the whole
        // operation.
        position(r.impl(), "x", kMeasures[0]);
        EXPECT_EQ(r.run("FNOperation", &Impl::FNOperation), 0x10);
        EXPECT_EQ(r.countOf(kItem), platform ? 0U : 1U);
        // The failed operation, too, must leave Tax1 as the caller stored it, although sending a
        // tag works through the tag properties.
        EXPECT_EQ(r.impl().Tax1.get(), 3);
    }
}

// The value of tag 1162 for every row of the kind table, worked out by hand.
TEST_P(Tags, TheProductCodeTagOfEveryKind) {
    const auto text = [](const std::string& s) { return bytesOf(s); };
    const auto zeros = [](std::size_t n) { return Bytes(n, 0); };
    const auto spaces = [](std::size_t n) { return Bytes(n, ' '); };
    struct Case {
        const char* name;
        // The whole number selects the row, but only its low 16 bits are written. So 0x10005
        // writes 00 05 and still takes its text from BarCode, unlike kind 5, which uses the GTIN
        // and serial number.
        std::int32_t markingType;
        std::string gtin, serial, barCode;
        // Two bytes of kind, high byte first, then the GTIN where the kind has one, then the text.
        // Filling counts the text alone: for kind 5, "ABC" gets 21 zeros to reach 24, while kind 3
        // is filled with spaces to 13. The letter of the 0x1520 row becomes one byte of code page
        // 866.
        Bytes value;
        // Whether the next position is to carry the text mark.
        bool marked;
    } cases[] = {
        {"0x444D", 0x444D, "4601234567890", "ABC", "", concat(concat({0x44, 0x4D}, kGtin), text("ABC")), true},
        {"0x444D without GTIN", 0x444D, "0", "ABC", "", concat({0x44, 0x4D}, text("ABC")), true},
        {"GTIN after blanks", 0x444D, " 12", "A", "", concat(Bytes{0x44, 0x4D, 0, 0, 0, 0, 0, 12}, text("A")), true},
        {"GTIN with a sign", 0x444D, "+12", "A", "", concat(Bytes{0x44, 0x4D, 0, 0, 0, 0, 0, 12}, text("A")), true},
        {"GTIN up to its first other character", 0x444D, "12x3", "A", "",
         concat(Bytes{0x44, 0x4D, 0, 0, 0, 0, 0, 12}, text("A")), true},
        {"3 filled to 13", 3, "4601234567890", "1234567", "",
         concat(concat(concat({0x44, 0x4D}, kGtin), text("1234567")), spaces(6)), true},
        {"3 never cut", 3, "4601234567890", std::string(20, 'S'), "",
         concat(concat({0x44, 0x4D}, kGtin), text(std::string(20, 'S'))), true},
        {"5 filled to 24", 5, "4601234567890", "ABC", "",
         concat(concat(concat({0x44, 0x4D}, kGtin), text("ABC")), zeros(21)), true},
        {"5 cut to 24", 5, "4601234567890", std::string(30, 'S'), "",
         concat(concat({0x44, 0x4D}, kGtin), text(std::string(24, 'S'))), true},
        {"0x1520", 0x1520, "4601234567890", "Ж", "", concat(concat({0x44, 0x4D}, kGtin), Bytes{0x86}), true},
        {"2", 2, "", "XYZ", "", concat(concat({0x52, 0x46}, text("XYZ")), spaces(17)), true},
        {"0 filled to 30", 0, "", "", "abc", concat(concat({0, 0}, text("abc")), zeros(27)), false},
        {"0 cut to 30", 0, "", "", std::string(40, 'b'), concat({0, 0}, text(std::string(30, 'b'))), false},
        {"0x450D", 0x450D, "", "", "4601234567890", concat({0x45, 0x0D}, kGtin), false},
        {"0x4508 of 0", 0x4508, "", "", "0", concat({0x45, 0x08}, zeros(6)), false},
        {"0x490E of 2^48 - 1", 0x490E, "", "", "281474976710655",
         concat({0x49, 0x0E}, Bytes(6, 0xFF)), false},
        {"another kind", 0xC514, "", "", "Жx", concat({0xC5, 0x14}, text("Жx")), true},
        {"a kind wider than 16 bits", 0x10005, "", "", "q", concat({0x00, 0x05}, text("q")), false},
    };
    // One object serves all rows, so each row stores all four properties again and nothing is left
    // over from the row before.
    FsClassic r(GetParam(), platformRegister);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.impl().MarkingType.store(c.markingType);
        r.impl().GTIN.store(c.gtin);
        r.impl().SerialNumber.store(c.serial);
        r.impl().BarCode.store(c.barCode);
        // Starts a structured tag by hand so that the checks below can see it dropped. The levels
        // point into the object owned here, so both must be cleared together or the pointers would
        // dangle.
        r.impl().stlvUnderConstruction = std::make_unique<tlv::Stlv>(1084);
        r.impl().stlvLevels = {r.impl().stlvUnderConstruction.get()};
        ASSERT_EQ(r.run("FNSendItemCodeData", &Impl::FNSendItemCodeData), 0) << r.impl().ResultCodeDescription.get();
        const Bytes tag = tlvBytes(1162, c.value);
        EXPECT_EQ(r.impl().TLVData.get(), tag);
        EXPECT_EQ(r.lastArguments(kOperationTlv), tag);
        EXPECT_EQ(r.impl().productCodeSent, c.marked);
        EXPECT_EQ(r.impl().stlvUnderConstruction, nullptr);
        EXPECT_TRUE(r.impl().stlvLevels.empty());
    }
    // The last row left no structured tag open, so sending one is refused with the hint to begin
    // it first.
    EXPECT_EQ(r.run("FNSendSTLVTag", &Impl::FNSendSTLVTag), -8);
    EXPECT_EQ(r.impl().ResultCodeDescription.get(), "Call FNBeginSTLVTag first");
}

// After a marked product code the one next position on a platform register carries the mark.
TEST_P(Tags, TheMarkFollowsAMarkedProductCode) {
    FsClassic r(GetParam(), platformRegister);
    r.openDay();
    r.impl().MarkingType.store(0x444D);
    r.impl().GTIN.store("4601234567890");
    r.impl().SerialNumber.store("ABC");
    ASSERT_EQ(r.run("FNSendItemCodeData", &Impl::FNSendItemCodeData), 0) << r.impl().ResultCodeDescription.get();
    position(r.impl(), "Чай", {0, false, 1, 1});
    ASSERT_EQ(r.run("FNOperation", &Impl::FNOperation), 0) << r.impl().ResultCodeDescription.get();
    EXPECT_EQ(textOf(r.lastArguments(kItem)), "[М] Чай");
    // Run again with unchanged properties: the missing mark shows that the first position used it
    // up and that the mark was not written back into StringForPrinting.
    ASSERT_EQ(r.run("FNOperation", &Impl::FNOperation), 0);
    EXPECT_EQ(textOf(r.lastArguments(kItem)), "Чай");
    const auto items = r.state([](emu::RegisterState& s) { return s.fs.receipt->items; });
    ASSERT_EQ(items.size(), 2U);
    // The product code was sent ahead of the positions and must be attached to the first one.
    EXPECT_EQ(items[0].operationTlv, tlvBytes(1162, concat(concat({0x44, 0x4D}, kGtin), bytesOf("ABC"))));
}

INSTANTIATE_TEST_SUITE_P(Framings, Tags, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
