/*
 * Maps command codes to their rows, and converts between a code and its bytes in requests and
 * answers.
 */
#include "emulator/model/command_table.hpp"

namespace orvanta::emulator {

void CommandTable::add(CommandSpec spec) {
    auto code = spec.code;
    // A later row with the same code replaces the earlier one, so the order of the groups in
    // registerCommandSet decides which wins.
    specs_.insert_or_assign(code, std::move(spec));
}

const CommandSpec* CommandTable::find(std::uint16_t code) const {
    auto it = specs_.find(code);
    return it == specs_.end() ? nullptr : &it->second;
}

std::optional<std::uint16_t> commandCodeOf(const Bytes& request) {
    if (request.empty()) return std::nullopt;
    std::uint8_t first = request[0];
    // The bytes FF 45 give 0xFF45.
    if ((first == 0xFE || first == 0xFF) && request.size() >= 2)
        return static_cast<std::uint16_t>(first << 8 | request[1]);
    return first;
}

std::size_t codeSize(std::uint16_t code) { return code > 0xFF ? 2 : 1; }

// The code 0x10 is answered with 10, 0xFF45 with FF 45, and 0xFE12 with FE alone.
Bytes answerHead(std::uint16_t code) {
    if (code <= 0xFF) return {static_cast<std::uint8_t>(code)};
    if ((code >> 8) == 0xFF) return {0xFF, static_cast<std::uint8_t>(code)};
    return {static_cast<std::uint8_t>(code >> 8)};
}

CommandTable registerCommandSet() {
    CommandTable table;
    addStatusCommands(table);
    addServiceCommands(table);
    addReceiptCommands(table);
    addShiftCommands(table);
    addMemoryCommands(table);
    addFiscalStorageCommands(table);
    addPrintCommands(table);
    addTableCommands(table);
    addSettingsCommands(table);
    return table;
}

}  // namespace orvanta::emulator
