/*
 * Finds or creates a named logger and sets its level from the current log flags on each call, so a
 * changed flag takes effect at the next lookup.
 */
#include "device/services/archive/archive_log.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::archive_log {

spdlog::logger& logger(const char* name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
    spdlog::logger* found = nullptr;
    {
        const std::lock_guard lock(mutex);
        auto& slot = loggers[name];
        if (!slot) slot = ventrix::getLogger(name);
        // The map never drops an entry, so this pointer stays valid after the lock is released.
        found = slot.get();
    }
    const bool diagnostic = (ventrix::logFlags() & ventrix::log_flag::diagnosticLoggers) != 0;
    found->set_level(diagnostic ? spdlog::level::debug : spdlog::level::info);
    return *found;
}

}  // namespace orvanta::archive_log
