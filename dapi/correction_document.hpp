#pragma once
// The "operation/correction" document: a correction receipt. It is read, and so validated, in
// full, but not carried out: a well-formed one fails with 9 (not implemented), a malformed one
// with its reading error. Its items are read as a receipt's; its operation type is a number,
// and its last two tax sums are spelled "vat5Sum" and "vat6Sum" (with underscores they are
// members no rule names, and so ignored).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "dapi/check_document.hpp"

namespace orvanta::dapi {

struct document;

struct correction_reason_document {
    std::string date;
    std::optional<std::string> reason_document_number;
};

struct correction_document {
    std::optional<std::string> cashier;
    std::optional<std::string> cashier_inn;
    std::int64_t correction_type = 0;
    std::int64_t operation_type = 0;
    correction_reason_document reason;
    std::optional<std::string> automate_number;
    std::optional<std::string> calculation_address;
    std::optional<std::string> calculation_place;
    std::optional<std::string> contact;
    std::vector<check_item> items;
    std::optional<double> total_cash;
    std::optional<double> total_cashless;
    std::optional<double> total_prepay;
    std::optional<double> total_postpay;
    std::optional<double> total_counter_grant;
    // "vat1_sum" to "vat4_sum", "vat5Sum", "vat6Sum".
    std::array<std::optional<double>, 6> vat_sums;
    std::optional<std::string> sender_email;
    std::optional<std::string> fts_site;
    std::int64_t tax_system_type = 0;
};

// Reads the members in their order and stops at the first failure (`reading_error`).
correction_document readCorrectionDocument(const boost::json::value& input);

// Reads the document's input as a correction document, then answers not implemented.
std::int32_t readCorrection(document& doc);

}  // namespace orvanta::dapi
