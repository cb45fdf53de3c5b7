#pragma once
// The register's command set as data: one row per command code, with who may run it and the
// body that carries it out. Each command group adds its rows (addStatusCommands, ...).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "emulator/model/register_state.hpp"
#include "emulator/model/result_codes.hpp"
#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

// Who may run a command: nobody's password (none is sent), any operator, the administrator or
// the system administrator, the system administrator alone, or whoever sends the current
// service-centre password (table 1, row 1, field 6).
enum class Access { NoPassword, Operator, Admin, SysAdmin, ServiceCentre };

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
