#include "dapi/registration_document.hpp"

#include <fmt/format.h>

#include "dapi/check_document.hpp"
#include "dapi/document.hpp"
#include "dapi/document_kinds.hpp"
#include "dapi/enums.hpp"
#include "dapi/json_readers.hpp"

namespace orvanta::dapi {

namespace {

registration_document_type registrationType(const std::string& text) {
    const std::size_t index = swagger::enums::findEnumName(kRegistrationTypeNames, text);
    if (index == kRegistrationTypeNames.size()) {
        throw swagger::enums::invalid_enum_value(fmt::format("unable to convert {} to registration_document_type", text));
    }
    return static_cast<registration_document_type>(index);
}

}  // namespace

registration_document readRegistrationDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    registration_document reg;
    reg.type = registrationType(required<readString>(o, "type"));
    reg.ffd_version = optional<readInteger>(o, "ffd_version");
    reg.user_name = required<readString>(o, "user_name");
    reg.user_inn = required<readString>(o, "user_inn");
    reg.tax_systems = required<readInteger>(o, "tax_systems");
    reg.rnm = required<readString>(o, "rnm");
    for (std::size_t flag = 0; flag < kRegistrationFlagNames.size(); ++flag) {
        reg.flags[flag] = optional<readBool>(o, kRegistrationFlagNames[flag]);
    }
    reg.automate_number = optional<readString>(o, "automate_number");
    reg.cashier = required<readString>(o, "cashier");
    reg.cashier_inn = optional<readString>(o, "cashier_inn");
    reg.calculation_address = optional<readString>(o, "calculation_address");
    reg.calculation_place = optional<readString>(o, "calculation_place");
    reg.fts_site = optional<readString>(o, "fts_site");
    reg.sender_email = optional<readString>(o, "sender_email");
    reg.ofd_inn = required<readString>(o, "ofd_inn");
    reg.ofd_name = optional<readString>(o, "ofd_name");
    reg.reason_codes = optional<readInteger>(o, "reason_codes");
    reg.additional_key = optional<readString>(o, "additional_key");
    reg.additional_value = optional<readString>(o, "additional_value");
    validateMember(o, document_meta);
    return reg;
}

std::int32_t readRegistration(document& doc) {
    readRegistrationDocument(doc.input);
    return notImplemented(doc);
}

}  // namespace orvanta::dapi
