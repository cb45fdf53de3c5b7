/*
 * Reads a receipt's JSON into the model the check builder works from. Members the builder sends
 * are stored; the rest are only run through their rules and dropped. The calls follow a fixed
 * reading order and the first failure is thrown, so moving a line changes which error a caller
 * sees for an input with several mistakes. The item reader and the block rules also serve
 * correction documents, so a change to them affects both kinds.
 */
#include "dapi/check_document.hpp"

#include <fmt/format.h>

#include "dapi/enums.hpp"

namespace orvanta::dapi {

namespace {

using enum json_kind;

constexpr member_rule kCustomerMembers[] = {
    {"name", string}, {"inn", string},      {"birthdate", string}, {"citizenship", string},
    {"doc_type", string}, {"doc_data", string}, {"address", string},
};
// Used in two places: nested under "agent_info" in an item, and directly among the members of the
// receipt itself.
constexpr member_rule kAgentMembers[] = {
    {"payment_transfer_operator_phones", strings},  {"payment_agent_operation", string},
    {"payment_agent_phones", strings},              {"payment_receiving_operator_phones", strings},
    {"payment_operator_name", string},              {"payment_operator_address", string},
    {"payment_operator_inn", string},
};
constexpr member_rule kSupplierMembers[] = {{"phones", strings}, {"name", string}};
constexpr member_rule kFractionMembers[] = {{"numerator", integer, true}, {"denominator", integer, true}};
constexpr member_rule kOperationPropertyMembers[] = {{"datetime", string}, {"id", integer}, {"value", string}};
constexpr member_rule kUserPropertyMembers[] = {{"name", string, true}, {"value", string, true}};
constexpr member_rule kIndustryPropertyMembers[] = {
    {"id", string}, {"based_doc_date", string}, {"based_doc_number", string}, {"value", string}};
constexpr member_rule kMetaMembers[] = {{"save_tlv", boolean}};

// The position in the name table becomes the enum value, so names and enumerators must keep the
// same order: "out" is found at 2, which is check_document_operation_type::out. An index equal to
// the table's size means the name was not found.
check_document_operation_type operationType(const std::string& text) {
    const std::size_t index = swagger::enums::findEnumName(kCheckOperationTypeNames, text);
    if (index == kCheckOperationTypeNames.size()) {
        throw swagger::enums::invalid_enum_value(
            fmt::format("unable to convert {} to check_document_operation_type", text));
    }
    return static_cast<check_document_operation_type>(index);
}

}  // namespace

// Keep the initialisers of these rules constant: correction_document.cpp copies some of them into
// its own tables during start-up, when a value computed at run time in this file might not be
// ready yet.
const member_rule customer_info{"customer", object, false, kCustomerMembers};
const member_rule agent_info{"agent_info", object, false, kAgentMembers};
const member_rule supplier_info{"supplier_info", object, false, kSupplierMembers};
const member_rule fraction{"fraction", object, false, kFractionMembers};
const member_rule operation_property{"operation_property", object, false, kOperationPropertyMembers};
const member_rule additional_user_property{"additional_user_property", object, false, kUserPropertyMembers};
const member_rule industry_property{"industry_property", object, false, kIndustryPropertyMembers};
const member_rule document_meta{"__meta__", object, false, kMetaMembers};

check_item readCheckItem(const boost::json::value& input) {
    const auto& o = readObject(input);
    check_item item;
    // The fallback is the value the model already holds, so the defaults live in check_item alone:
    // a missing member leaves 4 here and 1 for "payment_attribute_type".
    item.payment_method_type = optional<readInteger>(o, "payment_method_type").value_or(item.payment_method_type);
    item.payment_attribute_type =
        optional<readInteger>(o, "payment_attribute_type").value_or(item.payment_attribute_type);
    validateMember(o, {"agent_attribute_types", integer});
    validateMember(o, agent_info);
    validateMember(o, supplier_info);
    validateMember(o, {"supplier_inn", string});
    item.name = required<readString>(o, "name");
    validateMember(o, {"measurement", integer});
    if (const auto* itemCode = o.if_contains("item_code")) {
        // Without "item_code" the codes stay unset, and appendItem then sends the position alone.
        item.codes = optional<readStrings>(readObject(*itemCode), "codes");
    }
    validateMember(o, {"manufacturer_country_code", string});
    validateMember(o, {"customs_declaration_number", string});
    validateMember(o, {"vat_total_per_unit", number});
    // Only the JSON type matters at this point; ranges, such as the largest quantity, are checked
    // when the commands are built.
    item.price = required<readNumber>(o, "price");
    item.quantity = required<readNumber>(o, "quantity");
    validateMember(o, fraction);
    // The numerator and denominator are not kept. That the member is there at all is enough for
    // the builder to refuse the item.
    item.hasFraction = o.contains("fraction");
    validateMember(o, {"excise", number});
    item.vat_type = optional<readInteger>(o, "vat_type").value_or(item.vat_type);
    // Kept optional so that the builder can tell a missing sum from 0.
    item.vat_total = optional<readNumber>(o, "vat_total");
    item.total = optional<readNumber>(o, "total");
    validateMember(o, industry_property);
    validateMember(o, {"additional_attribute", string});
    return item;
}

check_document readCheckDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    check_document check;
    check.operation_type = operationType(required<readString>(o, "operation_type"));
    check.tax_system_type = required<readInteger>(o, "tax_system_type");
    validateMember(o, customer_info);
    check.cashier = optional<readString>(o, "cashier");
    check.cashier_inn = optional<readString>(o, "cashier_inn");
    check.calculation_address = optional<readString>(o, "calculation_address");
    check.calculation_place = optional<readString>(o, "calculation_place");
    check.contact = optional<readString>(o, "contact");
    for (const auto& item : required<readArray>(o, "items")) check.items.push_back(readCheckItem(item));
    // Checked for its type and dropped; the closing command is built from the separate totals that
    // follow.
    validateMember(o, {"total", number});
    check.total_cash = optional<readNumber>(o, "total_cash");
    check.total_cashless = optional<readNumber>(o, "total_cashless");
    check.total_prepay = optional<readNumber>(o, "total_prepay");
    check.total_postpay = optional<readNumber>(o, "total_postpay");
    check.total_counter_grant = optional<readNumber>(o, "total_counter_grant");
    for (std::size_t rate = 0; rate < check.vat_sums.size(); ++rate) {
        // Index 0 reads "vat1_sum" and index 5 "vat6_sum"; the builder puts each sum in the
        // closing command at the same index.
        check.vat_sums[rate] = optional<readNumber>(o, fmt::format("vat{}_sum", rate + 1));
    }
    validateMember(o, {"sender_email", string});
    validateMember(o, {"agent_type", integer});
    validateMembers(o, kAgentMembers);
    validateMember(o, {"supplier_phones", strings});
    validateMember(o, operation_property);
    validateMember(o, {"additional_property", string});
    validateMember(o, additional_user_property);
    validateMember(o, industry_property);
    validateMember(o, {"automate_number", string});
    validateMember(o, document_meta);
    return check;
}

}  // namespace orvanta::dapi
