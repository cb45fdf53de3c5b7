// The receipt's commands: their exact bytes written from the command layouts, the two
// mappings, amounts at their bounds, and the failures in the order they are checked.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "dapi/result_codes.hpp"
#include "tests/dapi/check/check_documents.hpp"
#include "tests/support/case_name.hpp"

namespace orvanta::dapi::test {
namespace {

// The JSON number in kConfig is this same value in decimal (0x01020304 = 16909060), so the two
// constants must change together. Its four bytes all differ, so a password written in the wrong
// byte order would fail the comparison.
constexpr std::uint32_t kPassword = 0x01020304;
constexpr const char* kConfig = R"({"admin_password": 16909060})";

// A command written field by field, little-endian.
class Layout {
public:
    // The code goes high byte first, unlike the fields after it, and takes one byte when it fits
    // in one: 0x8D is written as 8D, 0xFF0C as FF 0C. The password follows at once, so the first
    // field stands at offset 5 after a one-byte code and at offset 6 after a two-byte one.
    explicit Layout(std::uint16_t code) {
        if (code > 0xFF) bytes_.push_back(static_cast<std::uint8_t>(code >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(code));
        le(kPassword, 4);
    }
    // Writes the low `width` bytes of the value, lowest first: le(1250, 5) gives E2 04 00 00 00.
    // Bits above that width are dropped without notice, and the width must not pass 8, because
    // shifting a 64-bit value by 64 is undefined.
    Layout& le(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Adds the bytes with no length in front; where a command carries a length, the caller writes
    // it first with le.
    Layout& raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Stands for a run of equal fields: repeat(0, 5, 14) writes the fourteen unused payment sums,
    // 70 bytes in all.
    Layout& repeat(std::uint64_t value, int width, int times) {
        for (int i = 0; i < times; ++i) le(value, width);
        return *this;
    }
    Bytes take() const { return bytes_; }

private:
    Bytes bytes_;
};

// Five bytes of FF, expected in an item's position sum and tax sum when the receipt leaves out
// total or vat_total. A given zero is a different thing and travels as 0.
constexpr std::uint64_t kNotGiven = 0xFFFFFFFFFFULL;

// Replaces the whole item list and leaves the rest of the simple receipt as it is, including its
// total_cash of 10.
boost::json::object withItems(const std::string& items) {
    auto check = simpleCheck();
    check["items"] = boost::json::parse(items);
    return check;
}

// Compares the complete command list, so a missing, extra or misplaced command fails as well as a
// wrong byte. The order is the opening, the cashier, each item with its marking code right behind
// it, then the closing. Sums travel in hundredths (12.5 becomes 1250) and quantities in millionths
// (1.5 becomes 1500000). The cashier is expected in CP866 but the item name in CP1251, which is
// why the same Cyrillic letters have different bytes in the two commands.
TEST(CheckBuilder, ASaleWithCashierTwoItemsAndACodeInTheWorkedOrder) {
    const auto parsed = parseCheck(boost::json::parse(R"({
        "operation_type": "in", "tax_system_type": 1, "cashier": "Иванов",
        "items": [
            {"name": "Молоко", "price": 12.5, "quantity": 2, "vat_type": 2, "item_code": {"codes": ["AQID"]}},
            {"name": "Bread", "price": 3, "quantity": 1.5, "total": 4.5, "vat_total": 0.75,
             "payment_method_type": 1, "payment_attribute_type": 4}],
        "total_cash": 30, "total_cashless": 4, "vat2_sum": 4.17})"),
                                   kConfig);
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    std::vector<Bytes> expected{
        Layout(0x8D).le(0, 1).take(),
        Layout(0xFF0C).le(1021, 2).le(6, 2).raw({0x88, 0xA2, 0xA0, 0xAD, 0xAE, 0xA2}).take(),
        Layout(0xFF46)
            .le(1, 1).le(2000000, 6).le(1250, 5).le(kNotGiven, 5).le(kNotGiven, 5)
            .le(2, 1).le(1, 1).le(4, 1).le(1, 1).raw({0xCC, 0xEE, 0xEB, 0xEE, 0xEA, 0xEE}).take(),
        Layout(0xFF67).le(3, 1).raw({1, 2, 3}).take(),
        Layout(0xFF46)
            .le(1, 1).le(1500000, 6).le(300, 5).le(450, 5).le(75, 5)
            .le(1, 1).le(1, 1).le(1, 1).le(4, 1).raw({'B', 'r', 'e', 'a', 'd'}).take(),
        Layout(0xFF45)
            .le(3000, 5).le(400, 5).repeat(0, 5, 14)
            .le(0, 1)
            .le(0, 5).le(417, 5).repeat(0, 5, 4)
            .le(1, 1).take(),
    };
    EXPECT_EQ(parsed.commands, expected);
}

TEST(CheckBuilder, NoItemsNorRequisitesGiveOpeningAndClosingOnly) {
    auto check = withItems("[]");
    // The simple receipt pays 10 in cash; left in, it would put 1000 in the first payment field,
    // where this test expects zero.
    check.erase("total_cash");
    const auto parsed = parseCheck(check, kConfig);
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    EXPECT_EQ(parsed.commands, (std::vector<Bytes>{Layout(0x8D).le(0, 1).take(),
                                                   Layout(0xFF45).repeat(0, 5, 16).le(0, 1).repeat(0, 5, 6).le(1, 1).take()}));
}

// Offsets in the commands' bytes (code and password first).
constexpr std::size_t kCheckType = 5;
// Each offset is the one before plus that field's width: type at 6 (1 byte), quantity at 7 (6
// bytes), then price, position sum and tax sum of 5 bytes each, so the tax byte stands at 13 + 3 *
// 5 = 28. Four single bytes run from there, the payment method being the third, and the name takes
// the rest of the command from 32.
constexpr std::size_t kItemType = 6, kQuantity = 7, kPrice = 13, kSum = 18, kTax = 23, kTaxByte = 28, kName = 32;
// Sixteen payment sums of 5 bytes start at 6, which puts the rounding byte at 6 + 80 = 86. Six tax
// sums of 5 bytes start at 87 and end before the tax system byte at 87 + 30 = 117.
constexpr std::size_t kPayment = 6, kRounding = 86, kTaxSum = 87, kTaxSystem = 117;

// Reverses Layout::le by going from the highest byte down: 39 30 00 00 00 reads as 0x3039, which
// is 12345. A command too short for the field makes at() throw, so the test fails instead of
// reading past the end.
std::uint64_t field(const Bytes& command, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | command.at(offset + i);
    return value;
}

// The check type and the item type are numbered separately, so each row needs both: "out" opens a
// check of type 1 but sells items of type 3. The simple receipt has no requisites, which is what
// puts its item in commands[1]; adding one to it would shift the index here and in the other tests
// that use it.
TEST(CheckBuilder, OperationTypesMapToCheckAndItemTypes) {
    const std::pair<const char*, std::pair<int, int>> rows[] = {
        {"in", {0, 1}}, {"in_return", {2, 2}}, {"out", {1, 3}}, {"out_return", {3, 4}}};
    for (const auto& [name, types] : rows) {
        auto check = simpleCheck();
        check["operation_type"] = name;
        const auto parsed = parseCheck(check);
        ASSERT_EQ(parsed.code, 0) << name;
        EXPECT_EQ(parsed.commands[0][kCheckType], types.first) << name;
        EXPECT_EQ(parsed.commands[1][kItemType], types.second) << name;
    }
}

TEST(CheckBuilder, VatTypesMapToTaxBytes) {
    // The mapping is not a plain copy: 3 and 4 go to 5 and 6, 5 goes back to 3, and 6 becomes 0.
    // Testing only 1 and 2 would let a builder that passes the number through succeed.
    const std::pair<int, int> rows[] = {{1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 3}, {6, 0}};
    for (const auto& [vat, tax] : rows) {
        const auto parsed = parseCheck(withItems(("[{\"name\": \"a\", \"price\": 1, \"quantity\": 1, \"vat_type\": " +
                                                  std::to_string(vat) + "}]")));
        ASSERT_EQ(parsed.code, 0) << vat;
        EXPECT_EQ(parsed.commands[1][kTaxByte], tax) << vat;
    }
    // The nearest values on either side of the valid range 1 to 6. Reading accepts them as
    // integers, and building then refuses them.
    for (int vat : {0, 7}) {
        const auto parsed = parseCheck(withItems(("[{\"name\": \"a\", \"price\": 1, \"quantity\": 1, \"vat_type\": " +
                                                  std::to_string(vat) + "}]")));
        EXPECT_EQ(parsed.code, dapi_result::build_failed);
        EXPECT_EQ(parsed.description, "invalid vat_type");
    }
}

// A receipt of one item: the simple one with members merged into it and into its item.
boost::json::object oneItem(const char* members, const char* itemMembers) {
    auto check = simpleCheck();
    // The parsed value needs a name of its own: before C++23 a range-for over as_object() of a
    // temporary would walk a value already destroyed.
    const auto changes = boost::json::parse(members);
    for (const auto& [key, value] : changes.as_object()) check[key] = value;
    // Taken only after the receipt's members are merged, because inserting into a Boost.JSON
    // object can move its elements and leave earlier references dangling.
    auto& item = check["items"].as_array()[0].as_object();
    const auto itemChanges = boost::json::parse(itemMembers);
    for (const auto& [key, value] : itemChanges.as_object()) item[key] = value;
    return check;
}

// One expected number in one command: the members to merge through oneItem, then where to read the
// result. Offsets count from the start of the command, so the code and password are included.
struct FieldRow {
    const char* members;
    const char* itemMembers;
    bool closing;  // the closing command, else the item
    std::size_t offset, width;
    std::uint64_t value;
};

class CheckAmounts : public ::testing::TestWithParam<FieldRow> {};

TEST_P(CheckAmounts, TravelInTheirFields) {
    const auto& row = GetParam();
    const auto parsed = parseCheck(oneItem(row.members, row.itemMembers));
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    // The closing is taken from the end of the list, so its place does not depend on how many
    // commands the merged members add. The item is taken at index 1, so a row that reads the item
    // must not add a requisite.
    const auto& command = row.closing ? parsed.commands.back() : parsed.commands[1];
    EXPECT_EQ(field(command, row.offset, row.width), row.value);
}

// The largest sum five bytes hold, 1099511627775 hundredths or 10995116277.75. One hundredth more
// is refused, as the rows of CheckFailures show for total_cash and price.
constexpr std::uint64_t kMaxAmount = (1ULL << 40) - 1;

// Halves round up: 0.005 is half a hundredth and becomes 1, and 0.125 becomes 13. Cash and
// cashless are the first two payment sums; prepay, postpay and counter grant are the fourteenth to
// sixteenth, hence 5 * 13 to 5 * 15. The rows with total 0 and with no total at all keep zero
// apart from kNotGiven.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CheckAmounts,
    ::testing::Values(FieldRow{R"({"total_cash": 123.45})", "{}", true, kPayment, 5, 12345},
                      FieldRow{R"({"total_cash": 0.005})", "{}", true, kPayment, 5, 1},
                      FieldRow{R"({"total_cash": 10995116277.75})", "{}", true, kPayment, 5, kMaxAmount},
                      FieldRow{R"({"total_cashless": 1.5})", "{}", true, kPayment + 5, 5, 150},
                      FieldRow{R"({"total_prepay": 2})", "{}", true, kPayment + 5 * 13, 5, 200},
                      FieldRow{R"({"total_postpay": 3})", "{}", true, kPayment + 5 * 14, 5, 300},
                      FieldRow{R"({"total_counter_grant": 4})", "{}", true, kPayment + 5 * 15, 5, 400},
                      FieldRow{R"({"vat1_sum": 1})", "{}", true, kTaxSum, 5, 100},
                      FieldRow{R"({"vat6_sum": 6})", "{}", true, kTaxSum + 5 * 5, 5, 600},
                      FieldRow{"{}", "{}", true, kRounding, 1, 0},
                      FieldRow{R"({"tax_system_type": 255})", "{}", true, kTaxSystem, 1, 255},
                      FieldRow{"{}", R"({"price": 10995116277.75})", false, kPrice, 5, kMaxAmount},
                      FieldRow{"{}", R"({"price": 0.125})", false, kPrice, 5, 13},
                      FieldRow{"{}", R"({"quantity": 1.5})", false, kQuantity, 6, 1500000},
                      FieldRow{"{}", R"({"quantity": 999999.999999})", false, kQuantity, 6, 999999999999},
                      FieldRow{"{}", R"({"quantity": 0})", false, kQuantity, 6, 0},
                      FieldRow{"{}", "{}", false, kSum, 5, kNotGiven},
                      FieldRow{"{}", "{}", false, kTax, 5, kNotGiven},
                      FieldRow{"{}", R"({"total": 0, "vat_total": 0.5})", false, kSum, 5, 0},
                      FieldRow{"{}", R"({"total": 0, "vat_total": 0.5})", false, kTax, 5, 50},
                      FieldRow{"{}", R"({"payment_method_type": 255})", false, kTaxByte + 2, 1, 255}),
    [](const auto& info) {
        // The command and offset belong in the name because some rows have the same members and
        // read different fields, and gtest needs a distinct name for each row.
        const FieldRow& row = info.param;
        return testsupport::caseName(fmt::format("{} {} {} byte {}", row.members, row.itemMembers,
                                                 row.closing ? "closing" : "item", row.offset));
    });

struct FailureRow {
    const char* members;
    const char* itemMembers;
    // Held as a std::string because invalidProperty returns its text by value; a pointer into that
    // result would dangle once the row was built.
    std::string description;
};

class CheckFailures : public ::testing::TestWithParam<FailureRow> {};

TEST_P(CheckFailures, FailWhileBuilding) {
    const auto& row = GetParam();
    const auto parsed = parseCheck(oneItem(row.members, row.itemMembers));
    EXPECT_EQ(parsed.code, dapi_result::build_failed);
    EXPECT_EQ(parsed.description, row.description);
}

// Rows with one bad member check a bound: 10995116277.76 is 2^40 hundredths, one more than five
// bytes hold, and a quantity of 1000000 is one millionth past the largest accepted. Rows with two
// bad members check the order, since only the first failure is reported. So vat6_sum comes before
// vat1_sum, cashless before cash, and the tax system's range after the cash. A payment method of
// 256 does not fit its single byte and is reported only once the price has passed.
INSTANTIATE_TEST_SUITE_P(
    Refused, CheckFailures,
    ::testing::Values(
        FailureRow{R"({"total_cash": -0.01})", "{}", invalidProperty("*doc.total_cash")},
        FailureRow{R"({"total_cash": 10995116277.76})", "{}", invalidProperty("*doc.total_cash")},
        FailureRow{R"({"total_cashless": -1})", "{}", invalidProperty("*doc.total_cashless")},
        FailureRow{R"({"total_prepay": -1})", "{}", invalidProperty("*doc.total_prepay")},
        FailureRow{R"({"total_postpay": -1})", "{}", invalidProperty("*doc.total_postpay")},
        FailureRow{R"({"total_counter_grant": -1})", "{}", invalidProperty("*doc.total_counter_grant")},
        FailureRow{R"({"vat3_sum": -1})", "{}", invalidProperty("*doc.vat3_sum")},
        FailureRow{R"({"total_cash": 1e300})", "{}", invalidProperty("*doc.total_cash")},
        FailureRow{"{}", R"({"price": 10995116277.76})", invalidProperty("item.price")},
        FailureRow{"{}", R"({"price": -0.01})", invalidProperty("item.price")},
        FailureRow{"{}", R"({"quantity": 1000000})", invalidProperty("item.quantity")},
        FailureRow{"{}", R"({"quantity": -0.000001})", invalidProperty("item.quantity")},
        FailureRow{"{}", R"({"vat_total": -1})", invalidProperty("(*item.vat_total)")},
        FailureRow{"{}", R"({"total": -1})", invalidProperty("(*item.total)")},
        // Per item: tax rate, quantity, tax sum, position sum, price; the receipt after its items.
        FailureRow{"{}", R"({"vat_type": 7, "quantity": -1})", "invalid vat_type"},
        FailureRow{"{}", R"({"quantity": -1, "vat_total": -1})", invalidProperty("item.quantity")},
        FailureRow{"{}", R"({"vat_total": -1, "total": -1})", invalidProperty("(*item.vat_total)")},
        FailureRow{"{}", R"({"total": -1, "price": -1})", invalidProperty("(*item.total)")},
        FailureRow{R"({"total_cash": -1})", R"({"price": -1})", invalidProperty("item.price")},
        FailureRow{R"({"vat6_sum": -1, "vat1_sum": -1})", "{}", invalidProperty("*doc.vat6_sum")},
        FailureRow{R"({"vat1_sum": -1, "total_counter_grant": -1})", "{}", invalidProperty("*doc.vat1_sum")},
        FailureRow{R"({"total_cashless": -1, "total_cash": -1})", "{}", invalidProperty("*doc.total_cashless")},
        // The issue's own refusals, each after the checks before it.
        FailureRow{"{}", R"({"fraction": {"numerator": 1, "denominator": 2}})", invalidProperty("item.fraction")},
        FailureRow{"{}", R"({"name": "\ud83d\ude00"})", invalidProperty("item.name")},
        FailureRow{"{}", R"({"payment_method_type": 256})", invalidProperty("item.payment_method_type")},
        FailureRow{"{}", R"({"payment_method_type": 256, "price": -1})", invalidProperty("item.price")},
        FailureRow{"{}", R"({"payment_attribute_type": -1})", invalidProperty("item.payment_attribute_type")},
        FailureRow{R"({"tax_system_type": 256})", "{}", invalidProperty("*doc.tax_system_type")},
        FailureRow{R"({"tax_system_type": -1, "total_cash": -1})", "{}", invalidProperty("*doc.total_cash")},
        FailureRow{"{}", R"({"item_code": {"codes": ["===="]}})", invalidProperty("item.item_code")},
        FailureRow{"{}", R"({"item_code": {"codes": [""]}})", invalidProperty("item.item_code")},
        FailureRow{"{}", R"({"item_code": {"codes": ["AQ!D"]}})", "attempt to decode a value not in base64 char set"}),
    // Two rows differ only in the marks inside a code, which a name cannot hold: the row number tells them apart.
    [](const auto& info) {
        return testsupport::caseName(fmt::format("{} {} row {}", info.param.members, info.param.itemMembers, info.index));
    });

// `from` must not pass the end of the command, because the iterator arithmetic has no check of its
// own, unlike at() in field.
Bytes tail(const Bytes& command, std::size_t from) { return Bytes(command.begin() + static_cast<std::ptrdiff_t>(from), command.end()); }

// Every four characters decode to three bytes and each trailing "=" takes one off: "AQID" gives 1
// 2 3, "AQI=" gives 1 2 and "AQ==" gives 1. The seven commands are the opening, the item, its four
// codes and the closing. No config is passed, so the comparison starts at byte 6, behind the code
// and password, with the length byte.
TEST(CheckBuilder, MarkingCodesDropOneBytePerTrailingPad) {
    const std::string longest(340, 'A');  // 255 bytes
    const auto parsed = parseCheck(oneItem("{}", ("{\"item_code\": {\"codes\": [\"AQID\", \"AQI=\", \"AQ==\", \"" + longest +
                                                   "\"]}}").c_str()));
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    ASSERT_EQ(parsed.commands.size(), 7U);
    EXPECT_EQ(tail(parsed.commands[2], 6), (Bytes{3, 1, 2, 3}));
    EXPECT_EQ(tail(parsed.commands[3], 6), (Bytes{2, 1, 2}));
    EXPECT_EQ(tail(parsed.commands[4], 6), (Bytes{1, 1}));
    // The length byte 255 followed by 255 zero bytes, since a base64 "A" stands for six zero bits.
    Bytes zeros(256, 0);
    zeros[0] = 255;
    EXPECT_EQ(tail(parsed.commands[5], 6), zeros);

    // Four more characters make 344, or 258 bytes, which the single length byte cannot express.
    const auto tooLong = parseCheck(oneItem("{}", ("{\"item_code\": {\"codes\": [\"" + longest + "AAAA\"]}}").c_str()));
    EXPECT_EQ(tooLong.description, invalidProperty("item.item_code"));
}

// The document lists the requisites in the reverse of the expected order, so the commands cannot
// simply be following the JSON. Each holds a two-byte tag, a two-byte length and the text. The
// ten-digit INN is filled with two spaces to 12, and its length counts them.
TEST(CheckBuilder, RequisitesGoInTheirOrderInCp866) {
    const auto parsed = parseCheck(oneItem(
        R"({"contact": "+7", "calculation_place": "Зал", "calculation_address": "Ул", "cashier_inn": "1234567890",
            "cashier": "Ann"})",
        "{}"));
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    ASSERT_EQ(parsed.commands.size(), 8U);
    const std::vector<Bytes> records{
        Layout(0xFF0C).le(1021, 2).le(3, 2).raw({'A', 'n', 'n'}).take(),
        Layout(0xFF0C).le(1203, 2).le(12, 2).raw({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', ' ', ' '}).take(),
        Layout(0xFF0C).le(1009, 2).le(2, 2).raw({0x93, 0xAB}).take(),
        Layout(0xFF0C).le(1187, 2).le(3, 2).raw({0x87, 0xA0, 0xAB}).take(),
        Layout(0xFF0C).le(1008, 2).le(2, 2).raw({'+', '7'}).take(),
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(tail(parsed.commands[1 + i], 6), tail(records[i], 6)) << i;
    }
    // Twelve is a minimum and not a limit: thirteen digits go out whole, without filling or
    // cutting.
    const auto longInn = parseCheck(oneItem(R"({"cashier_inn": "1234567890123"})", "{}"));
    ASSERT_EQ(longInn.code, 0);
    EXPECT_EQ(tail(longInn.commands[1], 6), tail(Layout(0xFF0C).le(1203, 2).le(13, 2).raw({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3'}).take(), 6));
}

// U+2615 has no place in the name's encoding and becomes "?", and the receipt still builds. An
// emoji written as a surrogate pair is refused instead, as the item.name row of CheckFailures
// shows.
TEST(CheckBuilder, ANameTakesQuestionMarksForMissingCharacters) {
    const auto parsed = parseCheck(oneItem("{}", R"({"name": "Tea \u2615"})"));
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    EXPECT_EQ(tail(parsed.commands[1], kName), (Bytes{'T', 'e', 'a', ' ', '?'}));
}

// The name is cut to 128 bytes without an error. Shorter names are not filled up, so the command's
// length varies with the name.
TEST(CheckBuilder, ANameLongerThanItsFieldIsCut) {
    auto check = simpleCheck();
    check["items"].as_array()[0].as_object()["name"] = std::string(200, 'n');
    const auto parsed = parseCheck(check);
    ASSERT_EQ(parsed.code, 0) << parsed.description;
    EXPECT_EQ(tail(parsed.commands[1], kName), Bytes(128, 'n'));
}

TEST(CheckBuilder, ARequisiteNoCommandCanCarryFails) {
    auto check = simpleCheck();
    // This length still fits the record's own two-byte length, but with the code, password, tag
    // and length the command would take 6 + 4 + 65530 = 65540 bytes. At 70000 the record's length
    // is already exceeded, and the failure has a different text.
    check["cashier"] = std::string(65530, 'a');
    EXPECT_EQ(parseCheck(check).description, invalidProperty("cashier"));
    check["cashier"] = std::string(70000, 'a');
    const auto parsed = parseCheck(check);
    EXPECT_EQ(parsed.code, dapi_result::build_failed);
    EXPECT_EQ(parsed.description, "tlv 1021 value of 70000 bytes is longer than 65535");
}

}  // namespace
}  // namespace orvanta::dapi::test
