#pragma once
// Command-specific exchange timeouts, read from ORVANTA_CMD_TIMEOUTS
// ("0A:30000,0B:15000,FF45:333444": hexadecimal command code, colon, milliseconds).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace orvanta {

using CommandTimeouts = std::unordered_map<std::uint16_t, std::chrono::milliseconds>;

// The map a value of ORVANTA_CMD_TIMEOUTS describes, or nothing when any item is malformed.
std::optional<CommandTimeouts> parseCommandTimeouts(std::string_view value);

// Reads ORVANTA_CMD_TIMEOUTS; a missing, blank or malformed value gives an empty map (the
// malformed one with an error line), so every command falls back to the protocol timeout.
CommandTimeouts getCommandsTimeoutsFromENV();

}  // namespace orvanta
