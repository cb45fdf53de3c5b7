/*
 * Parses fixed JSON texts into a fresh object on each call, so a test can alter its own copy, and
 * turns an altered copy back into input text.
 */
#include "tests/dapi/read_only/read_only_documents.hpp"

namespace orvanta::dapi::test {

boost::json::object completeRegistration() {
    return boost::json::parse(R"({"type": "reg_report", "user_name": "ООО Ромашка", "user_inn": "7700000000",
                                  "tax_systems": 1, "rnm": "0000000001012345", "cashier": "Иванов",
                                  "ofd_inn": "7704211201"})")
        .as_object();
}

boost::json::object completeCorrection() {
    return boost::json::parse(R"({"correction_type": 0, "operation_type": 1,
                                  "correction_reason_document": {"date": "2026-12-01"},
                                  "items": [{"name": "Milk", "price": 10, "quantity": 1}],
                                  "tax_system_type": 1})")
        .as_object();
}

std::string changed(boost::json::object document, std::string_view changes,
                    std::initializer_list<std::string_view> dropped) {
    // Kept in a variable because the loop below refers into it.
    const auto parsed = boost::json::parse(changes);
    // Members are replaced whole, not merged: a new correction_reason_document without a date
    // loses the old date.
    for (const auto& [key, value] : parsed.as_object()) document[key] = value;
    // Dropping comes last, so a name also set by `changes` still ends up absent.
    for (const auto name : dropped) document.erase(name);
    return boost::json::serialize(document);
}

}  // namespace orvanta::dapi::test
