#pragma once
// The "service/registration" document: a registration or re-registration report of the
// register. It is read, and so validated, in full, but not carried out: a well-formed one
// fails with 9 (not implemented), a malformed one with its reading error.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace orvanta::dapi {

struct document;

enum class registration_document_type : std::uint8_t { reg_report = 0, reg_report_new_fs = 1, reg_report_new_parameters = 2 };

inline constexpr std::array<std::string_view, 3> kRegistrationTypeNames{"reg_report", "reg_report_new_fs",
                                                                        "reg_report_new_parameters"};

// The mode flags in their reading order.
inline constexpr std::array<std::string_view, 12> kRegistrationFlagNames{
    "encryption_flag", "autonomous_flag", "automate_flag", "service_flag",  "bso_flag",      "internet_flag",
    "excise_tax_flag", "gambling_flag",   "lottery_flag",  "marking_flag",  "pawnshop_flag", "insurance_flag"};

struct registration_document {
    registration_document_type type = registration_document_type::reg_report;
    std::optional<std::int64_t> ffd_version;
    std::string user_name;
    std::string user_inn;
    std::int64_t tax_systems = 0;
    std::string rnm;
    // By kRegistrationFlagNames.
    std::array<std::optional<bool>, kRegistrationFlagNames.size()> flags;
    std::optional<std::string> automate_number;
    std::string cashier;
    std::optional<std::string> cashier_inn;
    std::optional<std::string> calculation_address;
    std::optional<std::string> calculation_place;
    std::optional<std::string> fts_site;
    std::optional<std::string> sender_email;
    std::string ofd_inn;
    std::optional<std::string> ofd_name;
    std::optional<std::int64_t> reason_codes;
    std::optional<std::string> additional_key;
    std::optional<std::string> additional_value;
};

// Reads the members in their order and stops at the first failure: `reading_error`, or
// `invalid_enum_value` for a "type" that is none of the names.
registration_document readRegistrationDocument(const boost::json::value& input);

// Reads the document's input as a registration document, then answers not implemented.
std::int32_t readRegistration(document& doc);

}  // namespace orvanta::dapi
