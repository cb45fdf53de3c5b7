#pragma once
// The fiscal-storage command groups and the small pieces of answer layout they share.
#include "emulator/model/command_table.hpp"
#include "emulator/model/fs_state.hpp"

namespace orvanta::emulator {

void addFsStatusCommands(CommandTable& table);
void addFsDocumentCommands(CommandTable& table);
void addFsReceiptCommands(CommandTable& table);
void addFsBufferCommands(CommandTable& table);
void addFsMarkingCommands(CommandTable& table);

// The TLV data of the document being built so far.
std::size_t openReceiptTlvSize(const FiscalStorage& fs);

// Starts handing out the TLV data of a stored document (FF3A, FF0E with tag 0xFFFF).
void startTlvTransfer(RegisterState& reg, std::uint32_t number);
// The next block of the transfer into the answer (FF3B, and FF0E's first block): a result
// code, NO_REQUESTED_DATA once everything is out.
std::uint8_t nextTlvBlock(RegisterState& reg, ByteWriter& answer);

inline void putDateTime(ByteWriter& w, const FsDateTime& dt) { w.bytes(dt.data(), dt.size()); }
// A fiscal-storage date: year - 2000, month, day.
inline void putDate(ByteWriter& w, const FsDateTime& dt) { w.bytes(dt.data(), 3); }
inline std::uint64_t readAmount(ByteReader& r) { return r.unsignedOf(5); }

// Adds one fiscal-storage command: every one of them runs for any known password.
inline void addFs(CommandTable& table, std::uint16_t code, std::string name, CommandBody body) {
    table.add({code, std::move(name), Access::Operator, std::move(body)});
}

}  // namespace orvanta::emulator
