/*
 * Splits a status script at blanks, cuts each word at its commas and range-checks the numbers.
 * Parsing stops at the first bad word and drops the steps already read. Text that is empty or all
 * blanks gives an empty list, not a failure, and a StatusScript set to that list is inactive.
 */
#include "emulator/model/status_script.hpp"

#include <charconv>

namespace orvanta::emulator {

namespace {

// The whole text must be digits: from_chars takes no sign or blank here, and the end check refuses
// leftovers such as "4x". 255 passes, 256 does not.
std::optional<std::uint8_t> byteOf(std::string_view digits) {
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() || value > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<StatusStep> stepOf(std::string_view word) {
    const auto comma = word.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view rest = word.substr(comma + 1);
    const auto second = rest.find(',');
    const auto mode = byteOf(word.substr(0, comma));
    // With no second comma, second is npos and substr takes all of rest.
    const auto submode = byteOf(rest.substr(0, second));
    if (!mode || !submode) return std::nullopt;
    StatusStep step{*mode, *submode, false};
    if (second != std::string_view::npos) {
        if (rest.substr(second + 1) != "busy") return std::nullopt;
        step.printerBusy = true;
    }
    return step;
}

}  // namespace

std::optional<std::vector<StatusStep>> parseStatusSteps(std::string_view text, std::string& error) {
    std::vector<StatusStep> steps;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        if (word.empty()) continue;
        const auto step = stepOf(word);
        if (!step) {
            error = "status-script takes steps MODE,SUBMODE[,busy] of numbers 0-255, not " + std::string(word);
            return std::nullopt;
        }
        steps.push_back(*step);
    }
    return steps;
}

}  // namespace orvanta::emulator
