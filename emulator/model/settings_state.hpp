#pragma once
// The register's settings: its tables, the exchange settings of its ports, a date waiting for
// confirmation, and what the service commands leave behind.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model/table_schema.hpp"

namespace orvanta::emulator {

// Exchange settings of one port, as the raw codes the register was given.
struct PortSettings {
    std::uint8_t baudCode = 6;
    std::uint8_t timeoutCode = 100;
};

struct SettingsState {
    TableStore tables = TableStore::builtIn();
    std::vector<PortSettings> ports = std::vector<PortSettings>(3);
    // Set by 0x22, taken by a 0x23 that repeats it: day, month, year - 2000.
    std::optional<std::array<std::uint8_t, 3>> pendingDate;
    std::size_t reboots = 0;
};

}  // namespace orvanta::emulator
