// Registration and correction documents: read in full, then answered "not implemented" (9)
// when well formed, or failed with the first reading error (4096) when not.
#include <gtest/gtest.h>

#include <string_view>

#include <boost/json.hpp>

#include "dapi/correction_document.hpp"
#include "dapi/registration_document.hpp"
#include "dapi/result_codes.hpp"
#include "tests/dapi/documents/open_document.hpp"
#include "tests/support/case_name.hpp"
#include "tests/dapi/read_only/read_only_documents.hpp"

namespace orvanta::dapi::test {
namespace {

// Code 9 is returned by parse itself, so no command is ever offered and count stays 0. The result
// call still succeeds with 0, but the record it gives has the status "error" and a null result.
TEST(ReadOnlyDocuments, WellFormedOnesEndWithNineAndAnEmptyDescription) {
    // Both pairs must have the same type for the list to be deduced; here it is a const char* and
    // a std::string.
    for (const auto& [path, input] : {std::pair{kRegistrationPath, boost::json::serialize(completeRegistration())},
                                      std::pair{kCorrectionPath, boost::json::serialize(completeCorrection())}}) {
        OpenDocument d(path, input.c_str());
        EXPECT_EQ(d.parse(), dapi_result::not_implemented) << path;
        EXPECT_EQ(d.text, R"({"code":9,"description":""})");
        EXPECT_EQ(d.count, 0U);
        // This overwrites d.text, so the checks on what parse wrote have to come before it. ASSERT
        // stops the test here because the next step parses the text as JSON.
        ASSERT_EQ(d.result(), 0);
        const auto record = boost::json::parse(d.text);
        EXPECT_EQ(record.at("status"), "error");
        EXPECT_TRUE(record.at("result").is_null());
    }
}

// Starts from the required members and adds optional ones. "not_a_member" shows that an unknown
// name is passed over, even with a null value.
TEST(RegistrationDocument, EveryOptionalMemberOfItsKindIsAccepted) {
    const auto input = changed(completeRegistration(), R"({
        "type": "reg_report_new_parameters", "ffd_version": 4, "encryption_flag": true, "insurance_flag": false,
        "automate_number": "A-1", "cashier_inn": "500100732259", "calculation_address": "Москва",
        "calculation_place": "Зал 1", "fts_site": "nalog.gov.ru", "sender_email": "kkt@example.ru",
        "ofd_name": "ОФД", "reason_codes": 3, "additional_key": "k", "additional_value": "v",
        "__meta__": {"save_tlv": true}, "not_a_member": null})");
    // The reader is called directly because the entry points give back only a code and a text, not
    // the type that was read.
    EXPECT_EQ(readRegistrationDocument(boost::json::parse(input)).type,
              registration_document_type::reg_report_new_parameters);
    EXPECT_EQ(parseDocument(kRegistrationPath, input).code, dapi_result::not_implemented);
    // With "reg_report" from the complete document and the type above, this is the third accepted
    // spelling.
    EXPECT_EQ(readRegistrationDocument(boost::json::parse(changed(completeRegistration(),
                                                                  R"({"type": "reg_report_new_fs"})")))
                  .type,
              registration_document_type::reg_report_new_fs);
}

// The reason document is given with its date again, since changed() replaces the whole member. The
// sums mix whole numbers and a fraction (0.5), and both forms are accepted.
TEST(CorrectionDocument, EveryOptionalMemberOfItsKindIsAccepted) {
    const auto input = changed(completeCorrection(), R"({
        "customer": {"name": "Петров", "inn": "500100732259"}, "cashier": "Иванов", "cashier_inn": "500100732259",
        "correction_reason_document": {"date": "2026-12-01", "reason_document_number": "17"},
        "automate_number": "A-1", "calculation_address": "Москва", "calculation_place": "Зал 1",
        "contact": "+79990000000", "total_cash": 10, "total_cashless": 0.5, "total_prepay": 0, "total_postpay": 0,
        "total_counter_grant": 0, "vat1_sum": 1, "vat2_sum": 0, "vat3_sum": 0, "vat4_sum": 0, "vat5Sum": 0,
        "vat6Sum": 0, "sender_email": "kkt@example.ru", "fts_site": "nalog.gov.ru",
        "operation_property": {"id": 1, "value": "v", "datetime": "2026-12-01T10:00:00"},
        "additional_property": "p", "additional_user_property": {"name": "n", "value": "v"},
        "industry_property": {"id": "030", "value": "v"}, "__meta__": {"save_tlv": true}})");
    EXPECT_EQ(parseDocument(kCorrectionPath, input).code, dapi_result::not_implemented);
}

// One broken input and the exact message expected for it. `what` becomes the test's name, so it
// must be unique within its table.
struct ReadingRow {
    std::string what;
    const char* path;
    std::string input;
    std::string description;
};

class ReadOnlyReading : public testing::TestWithParam<ReadingRow> {};

// The description is compared in full, so a document that fails for another reason than the one
// intended does not pass. The raw text is printed when the code differs, because it holds the
// message actually given.
TEST_P(ReadOnlyReading, FailsWith4096AndTheReadersMessage) {
    const auto parsed = parseDocument(GetParam().path, GetParam().input);
    EXPECT_EQ(parsed.code, dapi_result::build_failed) << parsed.text;
    EXPECT_EQ(parsed.description, GetParam().description);
}

// Apart from "not an object", each row starts from the complete registration, so the change made
// in the row is the sole cause of the failure. A wrong JSON kind gives a message about that kind,
// 1.5 for a whole number gives "not exact", and a missing member gives "out of range". Type names
// are matched with regard to case, and the rejected text is repeated in the message.
std::vector<ReadingRow> registrationRows() {
    std::vector<ReadingRow> rows{
        {"not an object", kRegistrationPath, "[]", "value is not an object"},
        {"unknown type", kRegistrationPath, changed(completeRegistration(), R"({"type": "registration"})"),
         "unable to convert registration to registration_document_type"},
        {"type of another case", kRegistrationPath, changed(completeRegistration(), R"({"type": "Reg_report"})"),
         "unable to convert Reg_report to registration_document_type"},
        {"type a number", kRegistrationPath, changed(completeRegistration(), R"({"type": 0})"), "value is not a string"},
        {"tax systems a text", kRegistrationPath, changed(completeRegistration(), R"({"tax_systems": "1"})"),
         "not a number"},
        {"ffd version with a fraction", kRegistrationPath, changed(completeRegistration(), R"({"ffd_version": 1.5})"),
         "not exact"},
        {"meta save_tlv a number", kRegistrationPath,
         changed(completeRegistration(), R"({"__meta__": {"save_tlv": 1}})"), "value is not boolean"},
        // The first failure in reading order is the one reported: "rnm" comes before "ofd_inn".
        {"two members wrong", kRegistrationPath, changed(completeRegistration(), R"({"ofd_inn": 5})", {"rnm"}),
         "out of range"},
    };
    // These are exactly the members of completeRegistration(). A member that becomes required has
    // to be added there and here, or its absence goes untested.
    for (const char* member : {"type", "user_name", "user_inn", "tax_systems", "rnm", "cashier", "ofd_inn"}) {
        // "{}" sets nothing, so the row differs from the complete document only by the dropped
        // member.
        rows.push_back({std::string("without ") + member, kRegistrationPath,
                        changed(completeRegistration(), "{}", {member}), "out of range"});
    }
    // The complete registration has none of these flags and is accepted, so they may be absent.
    // Once present they must be true or false, and 1 is not taken as true.
    for (const std::string_view flag :
         {"encryption_flag", "autonomous_flag", "automate_flag", "service_flag", "bso_flag", "internet_flag",
          "excise_tax_flag", "gambling_flag", "lottery_flag", "marking_flag", "pawnshop_flag", "insurance_flag"}) {
        rows.push_back({std::string(flag) + " a number", kRegistrationPath,
                        changed(completeRegistration(), "{\"" + std::string(flag) + "\": 1}"),
                        "value is not boolean"});
    }
    return rows;
}

// Failures inside nested objects are reported with the same messages as those at the top level,
// without naming the member. A row that changes `items` writes out the whole item, because the
// array is replaced: the fraction row keeps name, price and quantity so that only the denominator
// is missing.
std::vector<ReadingRow> correctionRows() {
    std::vector<ReadingRow> rows{
        {"not an object", kCorrectionPath, R"("correction")", "value is not an object"},
        {"operation type as text", kCorrectionPath, changed(completeCorrection(), R"({"operation_type": "in"})"),
         "not a number"},
        {"reason document as text", kCorrectionPath,
         changed(completeCorrection(), R"({"correction_reason_document": "2026-12-01"})"), "value is not an object"},
        {"reason document without date", kCorrectionPath,
         changed(completeCorrection(), R"({"correction_reason_document": {"reason_document_number": "7"}})"),
         "out of range"},
        {"reason document number a number", kCorrectionPath,
         changed(completeCorrection(),
                 R"({"correction_reason_document": {"date": "2026-12-01", "reason_document_number": 7}})"),
         "value is not a string"},
        {"customer not an object", kCorrectionPath, changed(completeCorrection(), R"({"customer": "Петров"})"),
         "value is not an object"},
        {"item without name", kCorrectionPath,
         changed(completeCorrection(), R"({"items": [{"price": 10, "quantity": 1}]})"), "out of range"},
        {"item price as text", kCorrectionPath,
         changed(completeCorrection(), R"({"items": [{"name": "Milk", "price": "10", "quantity": 1}]})"),
         "not a number"},
        {"item fraction without denominator", kCorrectionPath,
         changed(completeCorrection(),
                 R"({"items": [{"name": "Milk", "price": 10, "quantity": 1, "fraction": {"numerator": 1}}]})"),
         "out of range"},
        {"items not an array", kCorrectionPath, changed(completeCorrection(), R"({"items": {}})"),
         "value is not an array"},
        {"vat5Sum as text", kCorrectionPath, changed(completeCorrection(), R"({"vat5Sum": "1"})"), "not a number"},
        {"vat6Sum as text", kCorrectionPath, changed(completeCorrection(), R"({"vat6Sum": true})"), "not a number"},
        {"additional user property without value", kCorrectionPath,
         changed(completeCorrection(), R"({"additional_user_property": {"name": "n"}})"), "out of range"},
        {"meta not an object", kCorrectionPath, changed(completeCorrection(), R"({"__meta__": true})"),
         "value is not an object"},
    };
    // Again exactly the members of the complete document, here completeCorrection().
    for (const char* member :
         {"correction_type", "operation_type", "correction_reason_document", "items", "tax_system_type"}) {
        rows.push_back({std::string("without ") + member, kCorrectionPath,
                        changed(completeCorrection(), "{}", {member}), "out of range"});
    }
    return rows;
}

// The rows are built while gtest registers the tests, outside any test body, so an exception from
// changed() would not be reported as one failed case.
INSTANTIATE_TEST_SUITE_P(Registration, ReadOnlyReading, testing::ValuesIn(registrationRows()),
                         [](const auto& info) { return testsupport::caseName(info.param.what); });
// "not an object" occurs in both tables; the Registration and Correction prefixes keep the full
// test names apart.
INSTANTIATE_TEST_SUITE_P(Correction, ReadOnlyReading, testing::ValuesIn(correctionRows()),
                         [](const auto& info) { return testsupport::caseName(info.param.what); });

// Covers the defaults of an item and which spelling of the last two tax sums is read.
TEST(CorrectionDocument, ItemsAreReadAsReceiptItemsAndTheTaxSumsByTheirOwnSpelling) {
    // "vat5_sum" holds a text and "vat6_sum" a null, neither of which would pass as a number, so
    // reading them by mistake would fail the document. 2.0 is accepted as a whole number because
    // it converts without loss, unlike the 1.5 given to ffd_version in the registration rows.
    const auto input = boost::json::parse(changed(completeCorrection(), R"({
        "items": [{"name": "Milk", "price": 10, "quantity": 1},
                  {"name": "Shoes", "price": 20.5, "quantity": 2, "vat_type": 3, "payment_method_type": 1}],
        "vat5Sum": 2, "vat6Sum": 3.25, "vat5_sum": "ignored", "vat6_sum": null, "operation_type": 2.0})"));
    const auto correction = readCorrectionDocument(input);
    // Stops the test before the items are indexed if there are fewer than two.
    ASSERT_EQ(correction.items.size(), 2U);
    EXPECT_EQ(correction.items[0].name, "Milk");
    // The first item gives neither member, so 4 and 1 are the defaults. The second sets them to 1
    // and 3, which shows that given values replace the defaults.
    EXPECT_EQ(correction.items[0].payment_method_type, 4);
    EXPECT_EQ(correction.items[0].vat_type, 1);
    EXPECT_EQ(correction.items[1].price, 20.5);
    EXPECT_EQ(correction.items[1].vat_type, 3);
    EXPECT_EQ(correction.items[1].payment_method_type, 1);
    // The same document also goes through the entry points, to show that the extra spellings do
    // not turn code 9 into a reading error.
    EXPECT_EQ(parseDocument(kCorrectionPath, boost::json::serialize(input)).code, dapi_result::not_implemented);
}

}  // namespace
}  // namespace orvanta::dapi::test
