#pragma once
// The "service/registration" document: a registration or re-registration report of the
// register. It is read, and so validated, in full, but not carried out: a well-formed one
// fails with 9 (not implemented), a malformed one with its reading error. As no command is
// built from it, the model keeps only the report's type; the other members are read by their
// rules and forgotten.
#include <array>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

namespace orvanta::dapi {

enum class registration_document_type : std::uint8_t { reg_report = 0, reg_report_new_fs = 1, reg_report_new_parameters = 2 };

inline constexpr std::array<std::string_view, 3> kRegistrationTypeNames{"reg_report", "reg_report_new_fs",
                                                                        "reg_report_new_parameters"};

struct registration_document {
    registration_document_type type = registration_document_type::reg_report;
};

// Reads the members in their order and stops at the first failure: `reading_error`, or
// `invalid_enum_value` for a "type" that is none of the names.
registration_document readRegistrationDocument(const boost::json::value& input);

}  // namespace orvanta::dapi
