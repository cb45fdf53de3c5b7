// Reading a receipt document: each reading rule, each required member, the blocks, and which
// failure is reported when several members are wrong.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "dapi/check_document.hpp"
#include "dapi/enums.hpp"
#include "dapi/result_codes.hpp"
#include "tests/dapi/check/check_documents.hpp"

namespace orvanta::dapi::test {
namespace {

// A receipt: the simple one with `members` merged in (null removes a member), and the same
// for its first item.
std::string receipt(const char* members, const char* itemMembers = "{}") {
    // Removal is asked for with the text "<drop>". A JSON null stays in the document as null,
    // which the "cashier null" and "tax system null" rows rely on. Only members of the receipt and
    // of its first item are removed, not those nested deeper.
    auto check = simpleCheck();
    auto item = check["items"].as_array()[0].as_object();
    const auto itemChanges = boost::json::parse(itemMembers);
    for (const auto& [key, value] : itemChanges.as_object()) item[key] = value;
    // The changed item goes back before the receipt's members are merged, so a row may replace the
    // whole list through `members`; its item changes are then lost with the old list.
    check["items"] = boost::json::array{item};
    const auto changes = boost::json::parse(members);
    for (const auto& [key, value] : changes.as_object()) check[key] = value;
    std::vector<boost::json::object*> objects{&check};
    // Rows may have turned items into an object, a number, an empty array or "<drop>", so each
    // step is tested before the first item is touched.
    if (const auto* items = check.if_contains("items"); items && items->is_array() && !items->get_array().empty() &&
                                                       items->get_array()[0].is_object()) {
        objects.push_back(&check["items"].as_array()[0].as_object());
    }
    for (auto* object : objects) {
        for (auto it = object->begin(); it != object->end();) {
            // erase already returns the next place to look at, and advancing past it would skip a
            // member. The end is asked for again on every turn, because erasing shortens the
            // object.
            it = it->value().is_string() && it->value().as_string() == "<drop>" ? object->erase(it) : it + 1;
        }
    }
    return boost::json::serialize(check);
}

// The input is the finished document text, so a row can also hold something receipt() cannot make,
// such as a bare array. `what` becomes the test's name.
struct ReadingRow {
    const char* what;
    std::string input;
    const char* description;
};

class CheckReading : public ::testing::TestWithParam<ReadingRow> {};

// The messages do not name the member: every missing one gives "out of range". A row about order
// therefore needs two faults with different messages, or it could not tell which was found first.
TEST_P(CheckReading, FailsWithTheRulesMessageAlone) {
    const auto parsed = parseCheckText(GetParam().input);
    EXPECT_EQ(parsed.code, dapi_result::build_failed);
    EXPECT_EQ(parsed.description, GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CheckReading,
    ::testing::Values(
        ReadingRow{"not an object", "[1]", "value is not an object"},
        ReadingRow{"operation type missing", receipt(R"({"operation_type": "<drop>"})"), "out of range"},
        ReadingRow{"operation type of another case", receipt(R"({"operation_type": "In"})"),
                   "unable to convert In to check_document_operation_type"},
        ReadingRow{"operation type a number", receipt(R"({"operation_type": 0})"), "value is not a string"},
        ReadingRow{"tax system missing", receipt(R"({"tax_system_type": "<drop>"})"), "out of range"},
        ReadingRow{"tax system with a fraction", receipt(R"({"tax_system_type": 2.5})"), "not exact"},
        ReadingRow{"tax system a text", receipt(R"({"tax_system_type": "2"})"), "not a number"},
        ReadingRow{"tax system 2^63", receipt(R"({"tax_system_type": 9223372036854775808})"), "not exact"},
        ReadingRow{"tax system a double past the range", receipt(R"({"tax_system_type": 1e19})"), "not exact"},
        ReadingRow{"tax system null", receipt(R"({"tax_system_type": null})"), "not a number"},
        ReadingRow{"cashier null", receipt(R"({"cashier": null})"), "value is not a string"},
        ReadingRow{"customer not an object", receipt(R"({"customer": "Ivanov"})"), "value is not an object"},
        ReadingRow{"customer member of a wrong kind", receipt(R"({"customer": {"inn": 7}})"),
                   "value is not a string"},
        ReadingRow{"items missing", receipt(R"({"items": "<drop>"})"), "out of range"},
        ReadingRow{"items not an array", receipt(R"({"items": {}})"), "value is not an array"},
        ReadingRow{"an item not an object", receipt(R"({"items": [1]})"), "value is not an object"},
        ReadingRow{"total a text", receipt(R"({"total": "10"})"), "not a number"},
        ReadingRow{"phones not an array", receipt(R"({"supplier_phones": "1"})"), "value is not an array"},
        ReadingRow{"a phone not a text", receipt(R"({"payment_agent_phones": ["1", 2]})"),
                   "value is not a string"},
        ReadingRow{"operation property id a text", receipt(R"({"operation_property": {"id": "7"}})"),
                   "not a number"},
        ReadingRow{"industry property id a number", receipt(R"({"industry_property": {"id": 7}})"),
                   "value is not a string"},
        ReadingRow{"user property without value", receipt(R"({"additional_user_property": {"name": "a"}})"),
                   "out of range"},
        ReadingRow{"meta flag a number", receipt(R"({"__meta__": {"save_tlv": 1}})"), "value is not boolean"},
        ReadingRow{"meta not an object", receipt(R"({"__meta__": true})"), "value is not an object"},
        ReadingRow{"item name missing", receipt("{}", R"({"name": "<drop>"})"), "out of range"},
        ReadingRow{"item price missing", receipt("{}", R"({"price": "<drop>"})"), "out of range"},
        ReadingRow{"item quantity missing", receipt("{}", R"({"quantity": "<drop>"})"), "out of range"},
        ReadingRow{"item price a text", receipt("{}", R"({"price": "10"})"), "not a number"},
        ReadingRow{"item vat type true", receipt("{}", R"({"vat_type": true})"), "not a number"},
        ReadingRow{"fraction not an object", receipt("{}", R"({"fraction": [1, 2]})"), "value is not an object"},
        ReadingRow{"fraction without denominator", receipt("{}", R"({"fraction": {"numerator": 1}})"),
                   "out of range"},
        ReadingRow{"item code not an object", receipt("{}", R"({"item_code": "AQID"})"), "value is not an object"},
        ReadingRow{"codes not an array", receipt("{}", R"({"item_code": {"codes": "AQID"}})"),
                   "value is not an array"},
        ReadingRow{"a code not a text", receipt("{}", R"({"item_code": {"codes": [1]}})"), "value is not a string"},
        ReadingRow{"agent info not an object", receipt("{}", R"({"agent_info": 1})"), "value is not an object"},
        ReadingRow{"supplier name a number", receipt("{}", R"({"supplier_info": {"name": 1}})"),
                   "value is not a string"},
        // The first bad member in reading order is the one reported.
        ReadingRow{"tax system before items", receipt(R"({"tax_system_type": "<drop>", "items": 1})"),
                   "out of range"},
        ReadingRow{"cashier before items", receipt(R"({"cashier": 1, "items": 1})"), "value is not a string"},
        ReadingRow{"items before the payments", receipt(R"({"total_cash": "1"})", R"({"name": 1})"),
                   "value is not a string"},
        ReadingRow{"name before price", receipt("{}", R"({"name": "<drop>", "price": "1"})"), "out of range"},
        ReadingRow{"price before fraction", receipt("{}", R"({"price": "1", "fraction": 1})"), "not a number"}),
    [](const auto& info) {
        std::string name = info.param.what;
        // gtest names may hold only letters, digits and underscores, so "tax system 2^63" becomes
        // tax_system_2_63. Two descriptions that differ only in punctuation would collide. The
        // cast is needed because isalnum is undefined for negative char values.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(CheckReadingModel, TakesWhatTheRulesAccept) {
    // 2.0 is taken as the integer 2. Unknown members are passed over whatever their kind, and
    // names are case-sensitive: "Cashier" with a number is neither an error nor a cashier. The
    // item list here replaces the simple one.
    const auto check = readCheckDocument(boost::json::parse(receipt(
        R"({"tax_system_type": 2.0, "whatever": null, "Cashier": 5, "items": [{"name": "Tea", "price": 10, "quantity": 3,
            "unknown": [], "fraction": {"numerator": 1, "denominator": 3}}]})")));
    EXPECT_EQ(check.tax_system_type, 2);
    EXPECT_FALSE(check.cashier);
    ASSERT_EQ(check.items.size(), 1U);
    const auto& item = check.items[0];
    EXPECT_EQ(item.price, 10.0);
    EXPECT_EQ(item.quantity, 3.0);
    // The item gives none of these three members, so 1, 4 and 1 are the defaults the reader fills
    // in.
    EXPECT_EQ(item.vat_type, 1);
    EXPECT_EQ(item.payment_method_type, 4);
    EXPECT_EQ(item.payment_attribute_type, 1);
    // Reading accepts a fraction and only notes that it is there; the refusal comes later, when
    // the commands are built.
    EXPECT_TRUE(item.hasFraction);
    EXPECT_FALSE(item.codes);
    EXPECT_FALSE(item.total);
}

// Each name must be read as the enum value equal to its index, so the name table and the enum have
// to keep the same order. A name added to the table is covered without a change here.
TEST(CheckReadingModel, ReadsEveryOperationTypeByItsName) {
    for (std::size_t i = 0; i < kCheckOperationTypeNames.size(); ++i) {
        const std::string members = R"({"operation_type": ")" + std::string(kCheckOperationTypeNames[i]) + "\"}";
        EXPECT_EQ(static_cast<std::size_t>(readCheckDocument(boost::json::parse(receipt(members.c_str()))).operation_type), i);
    }
}

// An empty list is accepted, unlike a missing one, which fails with "out of range".
TEST(CheckReadingModel, AcceptsAReceiptWithoutItems) {
    EXPECT_TRUE(readCheckDocument(boost::json::parse(receipt(R"({"items": []})"))).items.empty());
}

// The id is a number in operation_property and a text in industry_property; the table above shows
// each refusing the other's kind. Only acceptance is checked here, not the values read. An empty
// phones list is allowed too.
TEST(CheckReadingModel, ReadsBothIdKindsAndEveryBlock) {
    EXPECT_NO_THROW(readCheckDocument(boost::json::parse(receipt(
        R"({"operation_property": {"id": 7, "datetime": "x", "value": "v"},
            "industry_property": {"id": "7", "value": "v"},
            "customer": {"name": "a", "inn": "b", "birthdate": "c", "citizenship": "d", "doc_type": "e",
                         "doc_data": "f", "address": "g"},
            "additional_user_property": {"name": "a", "value": "b"}, "__meta__": {"save_tlv": true}})",
        R"({"agent_info": {"payment_agent_phones": ["1"]}, "supplier_info": {"phones": [], "name": "n"},
            "industry_property": {"id": "1"}, "measurement": 0, "excise": 1.5})"))));
}

TEST(JsonReaders, IntegerRuleOverEveryKind) {
    EXPECT_EQ(readInteger(boost::json::value(std::uint64_t{5})), 5);
    // The edge of the signed range: 2^63 - 1 still fits when it arrives as an unsigned value, and
    // one more throws.
    EXPECT_EQ(readInteger(boost::json::value(std::uint64_t{9223372036854775807ULL})), INT64_MAX);
    EXPECT_THROW(readInteger(boost::json::value(std::uint64_t{9223372036854775808ULL})), reading_error);
    EXPECT_EQ(readInteger(boost::json::value(-3.0)), -3);
    // A double cannot hold 2^64 - 1 exactly. The conversion and the literal both round to 2^64, so
    // the two sides still compare equal.
    EXPECT_EQ(readNumber(boost::json::value(std::uint64_t{18446744073709551615ULL})), 18446744073709551615.0);
    EXPECT_EQ(readNumber(boost::json::value(std::int64_t{-2})), -2.0);
}

// "a" stands at 0 and at 2, and the lower index wins. A name that is not found gives 3, the size
// of the list, so a caller must compare the result with the size before using it as an index. Case
// matters, and the empty text matches nothing here.
TEST(Enums, FindsTheFirstEqualNameOrTheEnd) {
    constexpr std::string_view names[] = {"a", "b", "a"};
    EXPECT_EQ(swagger::enums::findEnumName(names, "a"), 0U);
    EXPECT_EQ(swagger::enums::findEnumName(names, "b"), 1U);
    EXPECT_EQ(swagger::enums::findEnumName(names, "A"), 3U);
    EXPECT_EQ(swagger::enums::findEnumName(names, ""), 3U);
}

}  // namespace
}  // namespace orvanta::dapi::test
