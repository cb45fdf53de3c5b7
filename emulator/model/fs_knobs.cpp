/*
 * Reads a line of KEY=VALUE settings and applies it to the emulated storage as a whole or not at
 * all. applyFsKnobs splits the line and finds a setter for each key in a fixed table; the setter
 * checks the value and writes it. The setters work on a copy of the storage, which replaces the
 * real one only after the last item has passed. A refusal travels up as false and becomes a text
 * for the caller.
 */
#include "emulator/model/fs_knobs.hpp"

#include <charconv>
#include <functional>
#include <utility>

namespace orvanta::emulator {

namespace {

// Takes decimal or 0x numbers, so "0x1F" is 31. The whole text must be digits: an empty value, a
// sign, "12a", a bare "0x" and anything above `max` give nullopt.
std::optional<std::uint64_t> number(std::string_view s, std::uint64_t max) {
    std::uint64_t v = 0;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > max) return std::nullopt;
    return v;
}

using Setter = std::function<bool(FiscalStorage&, std::string_view)>;

template <class T>
Setter numberInto(T FiscalStorage::*part, std::uint64_t min, std::uint64_t max) {
    return [=](FiscalStorage& fs, std::string_view v) {
        auto n = number(v, max);
        if (!n || *n < min) return false;
        fs.*part = static_cast<T>(*n);
        return true;
    };
}

// A number of 0 to 65535 for how documents are read back.
Setter readingNumber(std::size_t FsTlvReading::*part) {
    return [=](FiscalStorage& fs, std::string_view v) {
        auto n = number(v, 0xFFFF);
        // The comma expression stores the value and yields true; it is reached only when the
        // number parsed.
        return n && (fs.tlvReading.*part = *n, true);
    };
}

// A plain "error" keeps the code set earlier, while "error:0x21" also sets it to 33.
bool setMarking(FiscalStorage& fs, std::string_view v) {
    FsMarking& m = fs.marking;
    if (v == "none") m.serverAnswer = MarkingServerAnswer::NoBlock;
    else if (v == "ok") m.serverAnswer = MarkingServerAnswer::Ok;
    else if (v == "20") m.serverAnswer = MarkingServerAnswer::Code20;
    else if (v == "error") m.serverAnswer = MarkingServerAnswer::OtherError;
    else if (v.substr(0, 6) == "error:") {
        auto code = number(v.substr(6), 0xFF);
        if (!code) return false;
        m.serverAnswer = MarkingServerAnswer::OtherError;
        m.otherError = static_cast<std::uint8_t>(*code);
    } else {
        return false;
    }
    return true;
}

bool setPhase(FiscalStorage& fs, std::string_view v) {
    auto n = number(v, 0xFF);
    // Tested before the cast, so no other number can reach the enum. The value 0x0F is accepted
    // too, as 15.
    if (!n || (*n != 1 && *n != 3 && *n != 7 && *n != 15)) return false;
    fs.phase = static_cast<FsPhase>(*n);
    return true;
}

// Stands for an unknown key: its empty function tests false in applyFsKnobs. It is static because
// a reference to it is returned.
const std::pair<std::string_view, Setter>& nothing() {
    static const std::pair<std::string_view, Setter> none{};
    return none;
}

const std::pair<std::string_view, Setter>& setterOf(std::string_view key) {
    static const std::pair<std::string_view, Setter> SETTERS[] = {
        {"marking", setMarking},
        {"phase", setPhase},
        {"read-block",
         [](FiscalStorage& fs, std::string_view v) {
             auto n = number(v, 0xFF);
             // Zero is refused, since bufferBlock would then turn down every size asked for. The
             // same holds for write-block and writeBlock.
             return n && *n > 0 && (fs.buffer.readBlockSize = static_cast<std::uint8_t>(*n), true);
         }},
        {"write-block",
         [](FiscalStorage& fs, std::string_view v) {
             auto n = number(v, 0xFF);
             return n && *n > 0 && (fs.buffer.writeBlockSize = static_cast<std::uint8_t>(*n), true);
         }},
        {"message-length",
         [](FiscalStorage& fs, std::string_view v) {
             auto n = number(v, 0xFFFF);
             // Zero is allowed and means no padding.
             return n && (fs.buffer.messageLength = *n, true);
         }},
        {"notification-block",
         [](FiscalStorage& fs, std::string_view v) {
             auto n = number(v, 0xFFFF);
             return n && *n > 0 && (fs.notifications.blockSize = static_cast<std::uint16_t>(*n), true);
         }},
        {"tlv-block", readingNumber(&FsTlvReading::blockSize)},
        {"tlv-surplus", readingNumber(&FsTlvReading::surplus)},
        {"tlv-end",
         [](FiscalStorage& fs, std::string_view v) {
             if (v != "refuse" && v != "empty") return false;
             // Decides whether nextTlvBlock ends a transfer with an empty OK answer or a refusal.
             fs.tlvReading.emptyAtEnd = v == "empty";
             return true;
         }},
        {"tlv-refuse-block", readingNumber(&FsTlvReading::refuseBlock)},
        {"registration-results",
         [](FiscalStorage& fs, std::string_view v) {
             if (v != "short" && v != "long") return false;
             fs.longRegistrationResults = v == "long";
             return true;
         }},
        {"osu-support",
         [](FiscalStorage& fs, std::string_view v) {
             if (v == "none") {
                 // No value differs from 0 here: 0 is still a data byte.
                 fs.osuSupport.reset();
                 return true;
             }
             auto n = number(v, 0xFF);
             return n && (fs.osuSupport = static_cast<std::uint8_t>(*n), true);
         }},
        {"assign-answer",
         [](FiscalStorage& fs, std::string_view v) {
             static const std::pair<std::string_view, AssignAnswer> FORMS[] = {
                 {"asked", AssignAnswer::AsAsked}, {"extended", AssignAnswer::Extended}, {"short", AssignAnswer::Short}};
             for (const auto& [name, form] : FORMS)
                 if (v == name) return fs.marking.assignAnswer = form, true;
             return false;
         }},
        {"marking-storage",
         [](FiscalStorage& fs, std::string_view v) {
             auto n = number(v, 0xFF);
             return n && (fs.marking.storageSize = *n, true);
         }},
    };
    for (const auto& s : SETTERS)
        if (s.first == key) return s;
    return nothing();
}

}  // namespace

std::optional<std::string> applyFsKnobs(FiscalStorage& fs, std::string_view line) {
    // With "read-block=32 phase=9" the second item fails, and the block size in `fs` stays as it
    // was.
    FiscalStorage changed = fs;
    bool any = false;
    while (!line.empty()) {
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        // Without a further blank, find gives npos and the item is the rest of the line. Only
        // blanks separate items, not tabs.
        std::string_view item = line.substr(0, line.find(' '));
        line.remove_prefix(item.size());
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) return "expected KEY=VALUE: " + std::string(item);
        const auto& setter = setterOf(item.substr(0, eq));
        if (!setter.second) return "unknown setting: " + std::string(item.substr(0, eq));
        // Items apply from left to right, so the last of two equal keys wins.
        if (!setter.second(changed, item.substr(eq + 1))) return "bad value: " + std::string(item);
        any = true;
    }
    // An empty or blank line is reported as an error, not taken as success.
    if (!any) return std::string("nothing to set");
    fs = std::move(changed);
    return std::nullopt;
}

}  // namespace orvanta::emulator
