#include "emulator/model/error_texts.hpp"

#include <array>
#include <utility>

namespace orvanta::emulator {

namespace {

constexpr std::array<std::pair<std::uint8_t, std::string_view>, 14> TEXTS{{
    {0, "No errors"},
    {51, "Incorrect command parameters"},
    {55, "Command is not supported"},
    {60, "Shift is opened. Command is invalid"},
    {61, "Shift is closed. Command is invalid"},
    {69, "All payment types sum is less than receipt sum"},
    {73, "Command is invalid in opened receipt of this type"},
    {74, "Receipt is opened. Command is invalid"},
    {78, "24 hours over"},
    {79, "Invalid password"},
    {85, "Receipt is closed. Command is invalid"},
    {114, "Command is not supported in this submode"},
    {115, "Command is not supported in this mode"},
    {126, "Invalid command length"},
}};

}  // namespace

std::string_view errorText(std::uint8_t code) {
    for (auto& [c, text] : TEXTS)
        if (c == code) return text;
    return "Unknown error";
}

}  // namespace orvanta::emulator
