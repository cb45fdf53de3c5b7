/*
 * Reads a registration report, keeping its type and only checking the rest. The type is converted
 * first, then the table's members are checked in order, and the common meta block comes last; the
 * first failure ends the reading by exception.
 */
#include "dapi/registration_document.hpp"

#include <fmt/format.h>

#include "dapi/check_document.hpp"
#include "dapi/enums.hpp"
#include "dapi/json_readers.hpp"

namespace orvanta::dapi {

namespace {

using enum json_kind;

// The members after "type", in reading order.
constexpr member_rule kMembers[] = {
    {"ffd_version", integer},
    {"user_name", string, true},
    {"user_inn", string, true},
    {"tax_systems", integer, true},
    {"rnm", string, true},
    {"encryption_flag", boolean},
    {"autonomous_flag", boolean},
    {"automate_flag", boolean},
    {"service_flag", boolean},
    {"bso_flag", boolean},
    {"internet_flag", boolean},
    {"excise_tax_flag", boolean},
    {"gambling_flag", boolean},
    {"lottery_flag", boolean},
    {"marking_flag", boolean},
    {"pawnshop_flag", boolean},
    {"insurance_flag", boolean},
    {"automate_number", string},
    {"cashier", string, true},
    {"cashier_inn", string},
    {"calculation_address", string},
    {"calculation_place", string},
    {"fts_site", string},
    {"sender_email", string},
    {"ofd_inn", string, true},
    {"ofd_name", string},
    {"reason_codes", integer},
    {"additional_key", string},
    {"additional_value", string},
};

// The position in the name table is the enumeration's value, so both must keep the same order:
// "reg_report_new_fs" is found at 1 and becomes value 1. The match is exact, so a different letter
// case fails.
registration_document_type registrationType(const std::string& text) {
    const std::size_t index = swagger::enums::findEnumName(kRegistrationTypeNames, text);
    // The table's size, 3 here, means not found; casting it would produce a value outside the
    // enumeration.
    if (index == kRegistrationTypeNames.size()) {
        throw swagger::enums::invalid_enum_value(fmt::format("unable to convert {} to registration_document_type", text));
    }
    return static_cast<registration_document_type>(index);
}

}  // namespace

registration_document readRegistrationDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    registration_document reg;
    // A missing "type" fails as "out of range". An unknown one is reported even when required
    // members such as "user_name" are missing too, because they are not checked yet.
    reg.type = registrationType(required<readString>(o, "type"));
    validateMembers(o, kMembers);
    validateMember(o, document_meta);
    return reg;
}

}  // namespace orvanta::dapi
