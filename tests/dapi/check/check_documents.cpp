/*
 * Parses a receipt and gathers either its commands or its error description for the tests to
 * compare. A JSON value is serialized first, so both ways in go through the same text parser, and
 * only the text form can carry input that is not valid JSON.
 */
#include "tests/dapi/check/check_documents.hpp"

#include <gtest/gtest.h>

#include "texts/language.hpp"
#include "texts/message_formats.hpp"

namespace orvanta::dapi::test {

boost::json::object simpleCheck() {
    return boost::json::parse(R"({"operation_type": "in", "tax_system_type": 1,
                                  "items": [{"name": "Milk", "price": 10, "quantity": 1}],
                                  "total_cash": 10})")
        .as_object();
}

ParsedCheck parseCheckText(const std::string& text, const char* config) {
    OpenDocument d(kCheckPath, text.c_str(), config);
    ParsedCheck parsed;
    parsed.code = d.parse(1 << 20);
    if (parsed.code != 0) {
        // On failure d.text holds a JSON object with the description; the command list stays
        // empty.
        parsed.description = std::string(boost::json::parse(d.text).at("description").as_string());
        return parsed;
    }
    for (std::uint32_t i = 0; i < d.count; ++i) {
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one.
        EXPECT_EQ(d.output(i, 1 << 20), 0);
        // Copied out at once, because the next output call reuses d.text.
        parsed.commands.emplace_back(d.text.begin(), d.text.end());
    }
    return parsed;
}

ParsedCheck parseCheck(const boost::json::value& check, const char* config) {
    return parseCheckText(boost::json::serialize(check), config);
}

std::string invalidProperty(const std::string& name) { return formatMessage(10, currentLanguage(), name); }

}  // namespace orvanta::dapi::test
