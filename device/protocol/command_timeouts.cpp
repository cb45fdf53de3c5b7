#include "device/protocol/command_timeouts.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The standard `stoul` where unsigned long has 32 bits: leading white space, one optional
// sign (a minus negates modulo 2^32), digits up to the first other character, at least one
// digit, and a magnitude that fits in 32 bits.
std::optional<std::uint32_t> readUnsigned32(std::string_view text, int base) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
        (base == 10 && !std::isdigit(static_cast<unsigned char>(text[i]))))
        return std::nullopt;
    const std::string digits(text.substr(i));
    char* end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), &end, base);
    if (end == digits.c_str() || errno == ERANGE || magnitude > 0xFFFFFFFFull) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

// Splits like a line reader with `delimiter`: an empty piece before a delimiter counts, a
// delimiter at the very end adds none.
std::vector<std::string_view> splitItems(std::string_view text, char delimiter) {
    std::vector<std::string_view> items;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto at = text.find(delimiter, from);
        if (at == std::string_view::npos) {
            items.push_back(text.substr(from));
            break;
        }
        items.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return items;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<CommandTimeouts> parseCommandTimeouts(std::string_view value) {
    CommandTimeouts timeouts;
    for (auto item : splitItems(trimmed(value), ',')) {
        const auto parts = splitItems(item, ':');
        if (parts.size() < 2) return std::nullopt;
        const auto code = readUnsigned32(parts[0], 16);
        const auto ms = readUnsigned32(parts[1], 10);
        if (!code || !ms) return std::nullopt;
        timeouts[static_cast<std::uint16_t>(*code)] = std::chrono::milliseconds(*ms);
    }
    return timeouts;
}

CommandTimeouts getCommandsTimeoutsFromENV() {
    static const auto logger = ventrix::getLogger("orvanta::getCommandsTimeoutsFromENV");
    ventrix::applyDiagnosticLevel(*logger);
    const char* value = std::getenv("ORVANTA_CMD_TIMEOUTS");
    if (value == nullptr) return {};
    if (auto timeouts = parseCommandTimeouts(value)) return std::move(*timeouts);
    logger->error(
        "invalid ORVANTA_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol "
        "timeout for all commands");
    return {};
}

}  // namespace orvanta
