/*
 * Fills a command table with the fiscal-storage commands by calling each group's add function in
 * turn.
 */
#include "emulator/model/fs_commands.hpp"

namespace orvanta::emulator {

void addFiscalStorageCommands(CommandTable& table) {
    addFsStatusCommands(table);
    addFsDocumentCommands(table);
    addFsReceiptCommands(table);
    addFsBufferCommands(table);
    addFsMarkingCommands(table);
}

}  // namespace orvanta::emulator
