#pragma once
// The command list of one receipt on a register with a fiscal storage: the opening, the
// receipt's text requisites as TLV records, every position with its marking codes, and the
// closing with the payments and tax sums.
#include <cstdint>

#include "dapi/check_document.hpp"

namespace orvanta::dapi {

struct document;

// Appends the receipt's commands to the document and returns 0. A value no command can carry
// fails with an exception before the builder returns: -9 "Invalid property <name>" for
// amounts, quantities, bytes, names and marking codes, "invalid vat_type", the base64 failure.
std::int32_t buildCheckCommands(document& doc, const check_document& check);

// Reads the document's input as a check and builds its commands.
std::int32_t buildCheck(document& doc);

}  // namespace orvanta::dapi
