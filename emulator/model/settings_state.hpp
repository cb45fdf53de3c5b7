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
    // Where the register keeps the service-centre password: table 1, row 1, field 6.
    static constexpr std::uint8_t SC_PASSWORD_TABLE = 1, SC_PASSWORD_ROW = 1, SC_PASSWORD_FIELD = 6;

    // The password 0xF3 must come with; 0 when the tables have no such field.
    std::uint32_t serviceCentrePassword() const;

    TableStore tables = TableStore::builtIn();
    std::vector<PortSettings> ports = std::vector<PortSettings>(3);
    // Set by 0x22, taken by a 0x23 that repeats it: day, month, year - 2000.
    std::optional<std::array<std::uint8_t, 3>> pendingDate;
    std::size_t reboots = 0;
    // 0x20: 0 for no decimal point in amounts, 1 for two digits after it.
    std::uint8_t pointPosition = 0;
    // FE 07 starts the blocking mode, FE 08 ends it.
    bool blockingMode = false;
    // 0x19: the minutes of the self-test running, 0 when none runs (0x2B ends it).
    std::uint8_t selfTestMinutes = 0;
};

}  // namespace orvanta::emulator
