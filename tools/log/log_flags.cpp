#include "tools/log/log_flags.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/log/logger.hpp"

namespace ventrix {

std::uint64_t parseLogFlags(const char* value, bool* valid) {
    if (valid) *valid = true;
    if (!value) return kAllLogFlags;
    try {
        return std::stoull(value, nullptr, 10);
    } catch (const std::exception&) {
        if (valid) *valid = false;
        return kAllLogFlags;
    }
}

std::uint64_t getLogFlags() {
    bool valid = true;
    const auto flags = parseLogFlags(std::getenv("ORVANTA_LOG_FLAGS"), &valid);
    if (!valid) getLogger("getLogFlags")->error("invalid ORVANTA_LOG_FLAGS value, only numbers allowed");
    return flags;
}

std::uint64_t logFlags() {
    static const std::uint64_t cached = getLogFlags();
    return cached;
}

void applyDiagnosticLevel(spdlog::logger& logger) {
    logger.set_level(logFlags() & log_flag::diagnosticLoggers ? spdlog::level::debug : spdlog::level::off);
}

// The library's only work of its own at load time. It lives in this file, beside the
// functions every logging component calls, so a static link that uses the flags keeps it.
const std::uint64_t logFlagsAtLoad = getLogFlags();

}  // namespace ventrix
