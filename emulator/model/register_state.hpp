#pragma once
// Everything the emulated register remembers. Command groups add their own parts here.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "emulator/model/receipt_state.hpp"
#include "emulator/model/fs_state.hpp"
#include "emulator/model/print_state.hpp"
#include "emulator/model/settings_state.hpp"
#include "emulator/model/status_script.hpp"

namespace orvanta::emulator {

// The factory passwords of a fresh register: operator 1 has password 1, the administrator
// (operator 29) 29 and the system administrator (operator 30) 30.
inline constexpr std::uint32_t DEFAULT_OPERATOR_PASSWORD = 1;
inline constexpr std::uint32_t DEFAULT_SYS_ADMIN_PASSWORD = 30;
inline constexpr std::uint8_t ADMIN_OPERATOR = 29;
inline constexpr std::uint8_t SYS_ADMIN_OPERATOR = 30;

// What 0xFC reports.
struct DeviceIdentity {
    std::uint8_t type = 0;
    std::uint8_t subtype = 0;
    std::uint8_t protocolMajor = 1;
    std::uint8_t protocolMinor = 14;
    std::uint8_t model = 0;
    std::uint8_t codePage = 0;
    std::string description = "ORVANTA EMULATOR";  // Windows-1251 on the wire
};

// What 0xF7 reports: the flag word (bit n is model parameter n) and parameters 64 to 83.
struct ModelParameters {
    std::uint64_t flags = 0x00006C200740A05AULL;
    std::uint8_t font1Width = 12;
    std::uint8_t font2Width = 24;
    std::uint8_t firstDrawLine = 1;
    std::uint8_t innDigits = 12;
    std::uint8_t rnmDigits = 16;
    std::uint8_t longRnmDigits = 0;
    std::uint8_t longSerialDigits = 0;
    std::uint32_t taxPassword = 0;
    std::uint32_t adminPassword = DEFAULT_SYS_ADMIN_PASSWORD;
    std::uint8_t bluetoothTable = 0;
    std::uint8_t taxField = 6;
    std::uint16_t maxCommandLength = 255;
    std::uint8_t drawLineWidth = 64;
    std::uint8_t drawLineWidth512 = 64;
    std::uint16_t drawLineCount512 = 950;
    // Parameters 79 to 83: FS table, OFD table, embedded table, FFD version table and field.
    std::array<std::uint8_t, 5> tables{18, 19, 0, 0, 0};
    // How many of parameters 79 to 83 the answer carries (older models send fewer).
    std::size_t tablesSent = 5;

    // Model parameter 23: texts may take the whole remaining command length.
    static constexpr std::uint64_t PLATFORM_FLAG = std::uint64_t{1} << 23;
    // The platform model whose commands may be 300 bytes long.
    static ModelParameters widePlatform() {
        ModelParameters m;
        m.flags |= PLATFORM_FLAG;
        m.maxCommandLength = 300;
        return m;
    }
};

// Software of the register and of its fiscal memory, as 0x11 reports it.
struct Firmware {
    std::array<char, 2> version{'A', '1'};
    std::uint16_t build = 1;
    std::array<std::uint8_t, 3> date{1, 1, 24};  // day, month, year - 2000
};

// The state words of 0x10 and 0x11.
struct RegisterStatus {
    std::uint16_t flags = 0x0280;
    std::uint8_t mode = 4;  // shift closed
    std::uint8_t submode = 0;
    std::uint16_t operationCount = 0;
    std::uint8_t batteryRaw = 0xF0;
    std::uint8_t supplyRaw = 0xC8;
    std::uint8_t fmError = 0;
    std::uint8_t eklzError = 0;
    std::uint8_t logicalNumber = 1;
    std::uint8_t portNumber = 0;
    std::uint8_t fmFlags = 0;
    std::uint64_t serialNumber = 12345678;
    std::uint16_t freeFmRecords = 2100;
    std::uint8_t registrations = 1;
    std::uint8_t registrationsLeft = 15;
    std::uint64_t inn = 0;  // 6 bytes on the wire
};

// Passwords: operators 1 to 28, the administrator (29) and the system administrator (30).
struct Passwords {
    std::array<std::uint32_t, 30> operators{};  // index n - 1 is operator n

    Passwords(std::uint32_t operatorPassword = DEFAULT_OPERATOR_PASSWORD,
              std::uint32_t sysAdminPassword = DEFAULT_SYS_ADMIN_PASSWORD);
    // The operator a password belongs to, or 0: the system administrator first, then the
    // lowest operator number sharing it.
    std::uint8_t operatorOf(std::uint32_t password) const;
};

struct RegisterState {
    DeviceIdentity identity;
    ModelParameters model;
    Firmware firmware;
    Firmware fmFirmware;
    // What the loader version query FE EC reports.
    std::uint32_t loaderVersion = 105;
    RegisterStatus status;
    // While active, the mode, submode and printer state of 0x10 and 0xD1 come from it.
    StatusScript statusScript;
    Passwords passwords;
    // Added to the host's clock to give the register's date and time.
    std::chrono::seconds clockOffset{0};
    // The result of the last command, for the error text without an argument.
    std::uint8_t lastResult = 0;
    // Texts 0x6B gives for these codes instead of the built-in ones, in UTF-8 (sent in
    // Windows-1251): set by a test or the control line "error-text CODE TEXT".
    std::map<std::uint8_t, std::string> errorTexts;
    // Codes this model does not know: answered 55 without being carried out (a model
    // profile sets them).
    std::set<std::uint16_t> unsupported;
    // Shifts, receipts, cash and counters.
    Books books;
    FiscalStorage fs;
    PrinterState printer;
    SettingsState settings;
};

// The mode byte that follows from the books: data output (1: a dump under way or a
// fiscal-storage document not yet handed out whole), a date waiting for confirmation (6), a
// self-test running (10), an open receipt (8, its kind in the high nibble), an open
// non-fiscal document (0x48), an open shift (2, or 3 once it is older than 24 hours), or a
// closed one (4).
std::uint8_t modeOf(const RegisterState& state);
void syncMode(RegisterState& state);

// The register's clock: the host's, moved by the offset that setting the clock left.
std::chrono::system_clock::time_point registerNow(const RegisterState& state);
// Day, month, year - 2000 and hour, minute, second of the register's clock, in local time.
std::array<std::uint8_t, 3> registerDate(const RegisterState& state);
std::array<std::uint8_t, 3> registerTime(const RegisterState& state);

}  // namespace orvanta::emulator
