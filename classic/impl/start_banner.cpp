#include "classic/impl/start_banner.hpp"

#include <spdlog/logger.h>

#include "catalogue/settings.hpp"
#include "tools/log/logger.hpp"

// Set by the build (UTC, from SOURCE_DATE_EPOCH when set, so that a rebuild of the same
// sources gives the same library).
#ifndef ORVANTA_BUILD_DATE
#error "ORVANTA_BUILD_DATE must be defined by the build"
#endif

void writeStartBanner() {
    static const bool written = [] {
        const auto log = ventrix::getLogger("classic_orvanta");
        log->set_level(spdlog::level::info);
        log->info("classic_orvanta log start!");
        log->info("classic_orvanta version: {}", orvanta::settings::kDriverVersion);
        log->info("build date: {}", ORVANTA_BUILD_DATE);
        return true;
    }();
    (void)written;
}
