#pragma once
// The "operation/correction" document: a correction receipt. It is read, and so validated, in
// full, but not carried out: a well-formed one fails with 9 (not implemented), a malformed one
// with its reading error. Its items are read as a receipt's; its operation type is a number,
// and its last two tax sums are spelled "vat5Sum" and "vat6Sum" (with underscores they are
// members no rule names, and so ignored). As no command is built from it, the model keeps only
// the items; the other members are read by their rules and forgotten.
#include <vector>

#include <boost/json/value.hpp>

#include "dapi/check_document.hpp"

namespace orvanta::dapi {

struct correction_document {
    std::vector<check_item> items;
};

// Reads the members in their order and stops at the first failure (`reading_error`).
correction_document readCorrectionDocument(const boost::json::value& input);

}  // namespace orvanta::dapi
