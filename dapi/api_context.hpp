#pragma once
// The configuration of a declarative-document context and the context itself: a copy of the
// configuration and a logger of its own. It holds no device: documents only turn JSON into
// command bytes and answers back into JSON.
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/logger.h>

#include "catalogue/settings.hpp"

namespace orvanta::dapi {

struct api_config {
    // Kept for the caller; no document kind sends it.
    std::int32_t user_password = settings::kDefaultOperatorPassword;
    // The password of every command a document builds.
    std::int32_t admin_password = settings::kDefaultSysAdminPassword;
    std::uint32_t fs_table = 18;
    // The most bytes one command may have ("largest_command"): what the caller's framing
    // carries in one frame. A document with a longer command is refused whole when it is
    // built, before any of its commands is handed out. 0: no limit.
    std::uint32_t largest_command = 0;
};

// The configuration a config text asks for. Null, text that is not a JSON object, and
// members that are missing or not signed 64-bit integers leave the defaults; an integer
// gives its low 32 bits.
api_config readConfig(const char* config);

// The config text as it may be logged: the two passwords' values as "**", a text that is not
// a JSON object by its length only, "NULL" for none.
std::string configLogText(const char* config);

struct api_context {
    explicit api_context(const api_config& settings);

    api_config config;
    std::shared_ptr<spdlog::logger> logger;  // "dapi_fr_context_<address>"
};

}  // namespace orvanta::dapi
