/*
 * Keeps the list of faults waiting to be applied and turns each into a line of text and back.
 * Knobs are appended by one caller and taken by another under one mutex, and the oldest that fits
 * wins. A single name table serves both directions of the text form, so parsing and formatting
 * agree on the names.
 */
#include "emulator/session/faults.hpp"

#include <array>
#include <charconv>
#include <sstream>
#include <utility>

namespace orvanta::emulator {

namespace {

// The rows follow the order of the enumeration, which faultNames passes on. A new fault needs a
// row and a larger size here; without the row it is shown as "?" and cannot be parsed.
constexpr std::array<std::pair<Fault, std::string_view>, 18> FAULT_NAMES{{
    {Fault::Result, "result"},
    {Fault::Answer, "answer"},
    {Fault::WrongCode, "wrong-code"},
    {Fault::Truncate, "truncate"},
    {Fault::Delay, "delay"},
    {Fault::NoAnswer, "no-answer"},
    {Fault::CloseMidAnswer, "close-mid-answer"},
    {Fault::CloseAfterAnswer, "close-after-answer"},
    {Fault::HangUpMidAnswer, "hang-up-mid-answer"},
    {Fault::Dribble, "dribble"},
    {Fault::V1BadLrc, "v1-bad-lrc"},
    {Fault::V1GarbageFirstByte, "v1-garbage-first-byte"},
    {Fault::V1NoAck, "v1-no-ack"},
    {Fault::V1StalePending, "v1-stale-pending"},
    {Fault::V1AckAsEnq, "v1-ack-as-enq"},
    {Fault::V2BadCrc, "v2-bad-crc"},
    {Fault::V2StaleSequence, "v2-stale-sequence"},
    {Fault::V2Noise, "v2-noise"},
}};

// Succeeds only when the whole text is a number: 12x stops at the x and is refused. Base 16 takes
// bare digits, without 0x.
bool parseNumber(std::string_view text, std::int64_t& out, int base) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string_view faultName(Fault fault) {
    for (auto& [f, name] : FAULT_NAMES)
        if (f == fault) return name;
    return "?";
}

std::optional<Fault> faultFromName(std::string_view name) {
    for (auto& [f, n] : FAULT_NAMES)
        if (n == name) return f;
    return std::nullopt;
}

std::vector<std::string_view> faultNames() {
    std::vector<std::string_view> names;
    for (auto& [f, name] : FAULT_NAMES) names.push_back(name);
    return names;
}

void Faults::add(Knob knob) {
    std::lock_guard lock(mutex_);
    knobs_.push_back(std::move(knob));
}

void Faults::clear() {
    std::lock_guard lock(mutex_);
    knobs_.clear();
}

// Returns a copy, so the caller can walk it while other threads add or take knobs.
std::vector<Knob> Faults::list() const {
    std::lock_guard lock(mutex_);
    return knobs_;
}

// Finding and removing happen under one lock, so two connections cannot both use the same one-shot
// knob. A sticky knob hides later ones of its fault: after "delay sticky", a "delay once code=11"
// is not reached for code 0x11 until the list is cleared.
std::optional<Knob> Faults::take(Fault fault, std::optional<std::uint16_t> code) {
    std::lock_guard lock(mutex_);
    for (auto it = knobs_.begin(); it != knobs_.end(); ++it) {
        if (it->fault != fault) continue;
        // A knob with a code does not fit a caller that passes none, since a set optional never
        // equals an empty one.
        if (it->code && it->code != code) continue;
        // Copied first, because erase destroys the element.
        Knob knob = *it;
        if (!knob.sticky) knobs_.erase(it);
        return knob;
    }
    return std::nullopt;
}

std::optional<Knob> parseKnob(std::string_view line, std::string& error) {
    std::istringstream in{std::string(line)};
    std::string word;
    if (!(in >> word)) {
        error = "missing fault name";
        return std::nullopt;
    }
    auto fault = faultFromName(word);
    if (!fault) {
        error = "unknown fault: " + word;
        return std::nullopt;
    }
    Knob knob;
    knob.fault = *fault;
    while (in >> word) {
        auto eq = word.find('=');
        std::string_view key = std::string_view(word).substr(0, eq);
        // A word without an equals sign becomes a key with an empty value, so a bare "value" fails
        // as a bad argument.
        std::string_view val = eq == std::string::npos ? std::string_view() : std::string_view(word).substr(eq + 1);
        std::int64_t number = 0;
        if (word == "once") {
            knob.sticky = false;
        } else if (word == "sticky") {
            knob.sticky = true;
        } else if (key == "code" && val == "all") {
            knob.code.reset();
        } else if (key == "code" && val.size() <= 4 && parseNumber(val, number, 16)) {
            knob.code = static_cast<std::uint16_t>(number);
        } else if (key == "value" && parseNumber(val, number, 10)) {
            knob.value = number;
            // Keeps an explicit value=0 apart from no value, for which valueOr gives the fault's
            // default.
            knob.hasValue = true;
        } else if (key == "bytes" && fromHex(val, knob.bytes)) {
        } else {
            error = "bad argument: " + word;
            return std::nullopt;
        }
    }
    return knob;
}

// Writes the words parseKnob reads, defaults spelled out: a one-shot delay of 500 for every
// command gives "delay code=all once value=500".
std::string formatKnob(const Knob& knob) {
    std::ostringstream out;
    out << faultName(knob.fault) << " code=";
    if (knob.code) {
        out << codeHex(*knob.code);
    } else {
        out << "all";
    }
    out << (knob.sticky ? " sticky" : " once");
    if (knob.hasValue) out << " value=" << knob.value;
    if (!knob.bytes.empty()) out << " bytes=" << toHex(knob.bytes, 0);
    return out.str();
}

}  // namespace orvanta::emulator
