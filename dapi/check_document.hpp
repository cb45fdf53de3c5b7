#pragma once
// The receipt a "operation/check" document describes. The model keeps what the check builder
// sends; the other members (customer, agent and supplier data, the property blocks and the
// like) are read by their rules, so a wrong one fails the document, and then forgotten.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "dapi/json_readers.hpp"

namespace orvanta::dapi {

enum class check_document_operation_type : std::uint8_t { in = 0, in_return = 1, out = 2, out_return = 3 };

inline constexpr std::array<std::string_view, 4> kCheckOperationTypeNames{"in", "in_return", "out", "out_return"};

struct check_item {
    std::int64_t payment_method_type = 4;
    std::int64_t payment_attribute_type = 1;
    std::string name;
    // "item_code"."codes": each marking code in base64.
    std::optional<std::vector<std::string>> codes;
    double price = 0;
    double quantity = 0;
    bool hasFraction = false;
    std::int64_t vat_type = 1;
    std::optional<double> vat_total;
    std::optional<double> total;
};

struct check_document {
    check_document_operation_type operation_type = check_document_operation_type::in;
    std::int64_t tax_system_type = 0;
    std::optional<std::string> cashier;
    std::optional<std::string> cashier_inn;
    std::optional<std::string> calculation_address;
    std::optional<std::string> calculation_place;
    std::optional<std::string> contact;
    std::vector<check_item> items;
    std::optional<double> total_cash;
    std::optional<double> total_cashless;
    std::optional<double> total_prepay;
    std::optional<double> total_postpay;
    std::optional<double> total_counter_grant;
    // "vat1_sum" to "vat6_sum".
    std::array<std::optional<double>, 6> vat_sums;
};

// The blocks documents carry, as their reading rules (members in reading order).
extern const member_rule customer_info;
extern const member_rule agent_info;
extern const member_rule supplier_info;
extern const member_rule fraction;
extern const member_rule operation_property;
extern const member_rule additional_user_property;
extern const member_rule industry_property;
extern const member_rule document_meta;

// Reads members in the tables' order and stops at the first failure: `reading_error`, or
// `invalid_enum_value` for an operation type that is not one of the names.
check_document readCheckDocument(const boost::json::value& input);
check_item readCheckItem(const boost::json::value& input);

}  // namespace orvanta::dapi
