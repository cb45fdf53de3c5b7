#include "dapi/correction_document.hpp"

#include "dapi/document.hpp"
#include "dapi/document_kinds.hpp"
#include "dapi/json_readers.hpp"

namespace orvanta::dapi {

namespace {

constexpr std::array<std::string_view, 6> kVatSumNames{"vat1_sum", "vat2_sum", "vat3_sum",
                                                       "vat4_sum", "vat5Sum",  "vat6Sum"};

correction_reason_document readReason(const boost::json::value& input) {
    const auto& o = readObject(input);
    return {required<readString>(o, "date"), optional<readString>(o, "reason_document_number")};
}

}  // namespace

correction_document readCorrectionDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    correction_document correction;
    validateMember(o, customer_info);
    correction.cashier = optional<readString>(o, "cashier");
    correction.cashier_inn = optional<readString>(o, "cashier_inn");
    correction.correction_type = required<readInteger>(o, "correction_type");
    correction.operation_type = required<readInteger>(o, "operation_type");
    correction.reason = required<readReason>(o, "correction_reason_document");
    correction.automate_number = optional<readString>(o, "automate_number");
    correction.calculation_address = optional<readString>(o, "calculation_address");
    correction.calculation_place = optional<readString>(o, "calculation_place");
    correction.contact = optional<readString>(o, "contact");
    for (const auto& item : required<readArray>(o, "items")) correction.items.push_back(readCheckItem(item));
    correction.total_cash = optional<readNumber>(o, "total_cash");
    correction.total_cashless = optional<readNumber>(o, "total_cashless");
    correction.total_prepay = optional<readNumber>(o, "total_prepay");
    correction.total_postpay = optional<readNumber>(o, "total_postpay");
    correction.total_counter_grant = optional<readNumber>(o, "total_counter_grant");
    for (std::size_t rate = 0; rate < kVatSumNames.size(); ++rate) {
        correction.vat_sums[rate] = optional<readNumber>(o, kVatSumNames[rate]);
    }
    correction.sender_email = optional<readString>(o, "sender_email");
    correction.fts_site = optional<readString>(o, "fts_site");
    validateMember(o, operation_property);
    validateMember(o, {"additional_property", json_kind::string});
    validateMember(o, additional_user_property);
    validateMember(o, industry_property);
    correction.tax_system_type = required<readInteger>(o, "tax_system_type");
    validateMember(o, document_meta);
    return correction;
}

std::int32_t readCorrection(document& doc) {
    readCorrectionDocument(doc.input);
    return notImplemented(doc);
}

}  // namespace orvanta::dapi
