/*
 * Checks the JSON of a correction in a fixed order and keeps only its items, which go through the
 * same reader as a receipt's. The items divide the rules into two tables because they are the one
 * member that is stored.
 */
#include "dapi/correction_document.hpp"

#include "dapi/json_readers.hpp"

namespace orvanta::dapi {

namespace {

using enum json_kind;

constexpr member_rule kReasonMembers[] = {{"date", string, true}, {"reason_document_number", string}};

// The members before "items", in reading order.
const member_rule kBeforeItems[] = {
    customer_info,
    {"cashier", string},
    {"cashier_inn", string},
    {"correction_type", integer, true},
    {"operation_type", integer, true},
    {"correction_reason_document", object, true, kReasonMembers},
    {"automate_number", string},
    {"calculation_address", string},
    {"calculation_place", string},
    {"contact", string},
};

// The members after "items", in reading order.
const member_rule kAfterItems[] = {
    {"total_cash", number},
    {"total_cashless", number},
    {"total_prepay", number},
    {"total_postpay", number},
    {"total_counter_grant", number},
    {"vat1_sum", number},
    {"vat2_sum", number},
    {"vat3_sum", number},
    {"vat4_sum", number},
    {"vat5Sum", number},
    {"vat6Sum", number},
    {"sender_email", string},
    {"fts_site", string},
    operation_property,
    {"additional_property", string},
    additional_user_property,
    industry_property,
    {"tax_system_type", integer, true},
    document_meta,
};

}  // namespace

// A wrong member before "items" is reported ahead of a bad item, and a bad item ahead of anything
// in kAfterItems, "tax_system_type" included. Nothing but the items reaches the caller, so sending
// another member means adding it to correction_document and reading it here.
correction_document readCorrectionDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    correction_document correction;
    validateMembers(o, kBeforeItems);
    for (const auto& item : required<readArray>(o, "items")) correction.items.push_back(readCheckItem(item));
    validateMembers(o, kAfterItems);
    return correction;
}

}  // namespace orvanta::dapi
