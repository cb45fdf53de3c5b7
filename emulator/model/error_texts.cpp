/*
 * Turns a one-byte result code into the text shown for it. The lookup walks a fixed table of the
 * register's own codes first and passes whatever it does not find to fsErrorText, which covers the
 * storage and settings tables and ends in a general text.
 */
#include "emulator/model/error_texts.hpp"

#include <array>
#include <utility>

#include "emulator/model/fs_state.hpp"

namespace orvanta::emulator {

namespace {

// Searched from the top, so the order is free (78 stands before 77). The size is written out: an
// entry more than 24 does not compile.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 24> TEXTS{{
    {0, "No errors"},
    {45, "Department receipt sum is less than void sum"},
    {46, "No enought cash in FP totalizer for the cash out operation"},
    {51, "Incorrect command parameters"},
    {52, "No data"},
    {55, "Command is not supported"},
    {60, "Shift is opened. Command is invalid"},
    {61, "Shift is closed. Command is invalid"},
    {69, "All payment types sum is less than receipt sum"},
    {70, "No cash in ECR"},
    {73, "Command is invalid in opened receipt of this type"},
    {74, "Receipt is opened. Command is invalid"},
    {78, "24 hours over"},
    {77, "Cashless sum is larger than receipt sum"},
    {79, "Invalid password"},
    {85, "Receipt is closed. Command is invalid"},
    {86, "There is no document to repeat"},
    {89, "Document is opened by another operator"},
    {90, "Discount sum is larger than receipt sum"},
    {96, "Multiplication overflow"},
    {99, "Department range overflow"},
    {114, "Command is not supported in this submode"},
    {115, "Command is not supported in this mode"},
    {126, "Invalid command length"},
}};

}  // namespace

// The view points into string literals, so it stays valid for the whole run. Code 93, for example,
// is not in TEXTS and comes back as "Table is undefined".
std::string_view errorText(std::uint8_t code) {
    for (auto& [c, text] : TEXTS)
        if (c == code) return text;
    return fsErrorText(code);
}

}  // namespace orvanta::emulator
