#pragma once
// The register's command set as data: one row per command code, with who may run it and the
// body that carries it out. Each command group adds its rows (addStatusCommands, ...).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "emulator/model/register_state.hpp"
#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

// Register result codes the emulator answers with.
namespace result {
inline constexpr std::uint8_t OK = 0;
inline constexpr std::uint8_t DEPARTMENT_VOID_TOO_BIG = 45;
inline constexpr std::uint8_t NOT_ENOUGH_CASH = 46;
inline constexpr std::uint8_t BAD_PARAMETERS = 51;     // 0x33
inline constexpr std::uint8_t NOT_SUPPORTED = 55;      // 0x37
inline constexpr std::uint8_t SHIFT_OPENED = 60;
inline constexpr std::uint8_t SHIFT_CLOSED = 61;
inline constexpr std::uint8_t PAYMENTS_TOO_SMALL = 69;
inline constexpr std::uint8_t NO_CASH = 70;
inline constexpr std::uint8_t WRONG_RECEIPT_KIND = 73;
inline constexpr std::uint8_t RECEIPT_OPEN = 74;
inline constexpr std::uint8_t CASHLESS_TOO_BIG = 77;
inline constexpr std::uint8_t SHIFT_OVER_24_HOURS = 78;
inline constexpr std::uint8_t INVALID_PASSWORD = 79;   // 0x4F
inline constexpr std::uint8_t RECEIPT_CLOSED = 85;
inline constexpr std::uint8_t NOTHING_TO_REPEAT = 86;
inline constexpr std::uint8_t OTHER_OPERATOR = 89;
inline constexpr std::uint8_t DISCOUNT_TOO_BIG = 90;
inline constexpr std::uint8_t MULTIPLICATION_OVERFLOW = 96;
inline constexpr std::uint8_t DEPARTMENT_OUT_OF_RANGE = 99;
inline constexpr std::uint8_t WRONG_SUBMODE = 114;     // 0x72
inline constexpr std::uint8_t WRONG_MODE = 115;        // 0x73
inline constexpr std::uint8_t BAD_LENGTH = 126;        // 0x7E
}  // namespace result

// Who may run a command: nobody's password (none is sent), any operator, the administrator or
// the system administrator, or the system administrator alone.
enum class Access { NoPassword, Operator, Admin, SysAdmin };

// The connection a request came in on, as far as commands care.
struct ConnectionTraits {
    bool network = false;  // TCP or TLS: plain transfer is possible
    bool framedV1 = true;  // the byte framing (plain transfer belongs to it)
};

// One command being carried out.
struct CommandCall {
    RegisterState& reg;
    ByteReader& args;     // after the code and password
    ByteWriter& answer;   // the fields after the result byte
    std::uint8_t operatorNumber;  // 0 for commands without a password
    const ConnectionTraits& connection;
    // Set by the plain-transfer commands: the mode the byte framing takes after this answer.
    std::optional<bool> plainTransfer;
    // Set by commands after which the register goes away (a reboot).
    bool dropConnection = false;
};

// A body returns the result byte; a non-zero result drops whatever it wrote to the answer.
using CommandBody = std::function<std::uint8_t(CommandCall&)>;

struct CommandSpec {
    std::uint16_t code;  // 0x00-0xFD; 0xFE00 + sub-code; 0xFF00 + low byte
    std::string name;
    Access access;
    CommandBody body;
};

class CommandTable {
public:
    void add(CommandSpec spec);
    const CommandSpec* find(std::uint16_t code) const;

private:
    std::map<std::uint16_t, CommandSpec> specs_;
};

// The code a request carries: its first byte, or for 0xFE and 0xFF that byte and the next.
// A lone 0xFE or 0xFF gives that byte alone; an empty request gives nothing.
std::optional<std::uint16_t> commandCodeOf(const Bytes& request);
// How many bytes the code takes in a request.
std::size_t codeSize(std::uint16_t code);
// The echoed code that heads the answer: one byte, FF and the low byte for the extended
// commands, and FE alone for the service commands.
Bytes answerHead(std::uint16_t code);

void addStatusCommands(CommandTable& table);
void addServiceCommands(CommandTable& table);
void addReceiptCommands(CommandTable& table);
void addShiftCommands(CommandTable& table);
void addMemoryCommands(CommandTable& table);
void addFiscalStorageCommands(CommandTable& table);
void addPrintCommands(CommandTable& table);
void addTableCommands(CommandTable& table);
void addSettingsCommands(CommandTable& table);
// The whole command set of this emulator.
CommandTable registerCommandSet();

}  // namespace orvanta::emulator
