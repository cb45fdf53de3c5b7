#pragma once
// Receipt documents for the tests: a valid receipt to start from, and parsing one.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "tests/dapi/documents/open_document.hpp"

namespace orvanta::dapi::test {

inline constexpr const char* kCheckPath = "/api/v2.0/operation/check";

// A sale of one item for 10 rubles, paid in cash.
boost::json::object simpleCheck();

// What parse made of a receipt: its code, the error description when it failed, and every
// command's bytes when it did not.
struct ParsedCheck {
    std::int32_t code = -1;
    std::string description;
    std::vector<Bytes> commands;
};
ParsedCheck parseCheck(const boost::json::value& check, const char* config = nullptr);
ParsedCheck parseCheckText(const std::string& text, const char* config = nullptr);

// "Invalid property <name>" in the process language.
std::string invalidProperty(const std::string& name);

}  // namespace orvanta::dapi::test
