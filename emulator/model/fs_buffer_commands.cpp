// The storage's buffer towards the fiscal data operator: the message waiting for it is read in
// blocks (FF30, FF31), and the operator's answer is written back in blocks (FF32, FF33), which
// confirms the oldest document without a ticket.
#include <algorithm>

#include "emulator/model/fs_commands.hpp"

namespace orvanta::emulator {

namespace {

// FF30 answers the message length in two bytes, so a longer message could not be announced.
constexpr std::size_t LENGTH_MAX = 0xFFFF;

// Rebuilt on each call, so FF30 and FF31 agree only while the oldest unconfirmed document and the
// settings stay the same. A message set in the buffer wins over the documents and is not padded.
// An empty result means that nothing waits.
Bytes operatorMessage(const FiscalStorage& fs) {
    Bytes m;
    if (fs.buffer.message) {
        m = *fs.buffer.message;
    } else {
        auto waiting = fs.unconfirmed();
        if (waiting.empty()) return m;
        ByteWriter w;
        w.u32(waiting.front()->number).bytes(waiting.front()->tlv);
        m = w.take();
        // Padding only lengthens: 4 bytes of number and 50 of TLV with messageLength 100 get 46
        // zeros.
        if (m.size() < fs.buffer.messageLength) m.resize(fs.buffer.messageLength, 0);
    }
    if (m.size() > LENGTH_MAX) m.resize(LENGTH_MAX);
    return m;
}

// With nothing waiting this still answers OK, with length 0.
std::uint8_t bufferData(CommandCall& c) {
    Bytes m = operatorMessage(c.reg.fs);
    c.answer.u16(static_cast<std::uint16_t>(m.size())).u8(c.reg.fs.buffer.readBlockSize);
    return result::OK;
}

std::uint8_t bufferBlock(CommandCall& c) {
    std::size_t offset = c.args.u16();
    std::size_t size = c.args.u8();
    Bytes m = operatorMessage(c.reg.fs);
    if (m.empty()) return fs_result::NO_REQUESTED_DATA;
    // The last block must be asked for at its exact size: of 54 bytes with blocks of 32, offset 32
    // takes size 22, while 32 is refused.
    if (size == 0 || size > c.reg.fs.buffer.readBlockSize || offset + size > m.size()) return fs_result::BAD_PARAMETER;
    c.answer.bytes(m.data() + offset, size);
    return result::OK;
}

// Needs a message to answer. Starting again drops the blocks received so far.
std::uint8_t startWrite(CommandCall& c) {
    std::size_t total = c.args.u16();
    FiscalStorage& fs = c.reg.fs;
    if (operatorMessage(fs).empty()) return fs_result::BAD_STATE;
    if (total == 0) return fs_result::BAD_PARAMETER;
    fs.buffer.incomingSize = total;
    fs.buffer.incoming.assign(total, 0);
    // One flag per byte lets blocks come in any order or twice.
    fs.buffer.incomingFilled.assign(total, false);
    c.answer.u8(fs.buffer.writeBlockSize);
    return result::OK;
}

// The whole answer came: it is the ticket of the oldest document the operator has not
// confirmed yet.
void takeTicket(RegisterState& reg) {
    FiscalStorage& fs = reg.fs;
    auto waiting = fs.unconfirmed();
    if (!waiting.empty()) {
        FsDocument& doc = fs.documents.at(waiting.front()->number);
        doc.ticketReceived = true;
        // The ticket is copied before the buffer is cleared below.
        doc.ticket = fs.buffer.incoming;
        doc.ticketDateTime = fsDateTime(registerNow(reg));
    }
    // Dropping the set message makes the next read build one from the oldest document still
    // unconfirmed.
    fs.buffer.message.reset();
    fs.buffer.incomingSize.reset();
    fs.buffer.incoming.clear();
    fs.buffer.incomingFilled.clear();
}

std::uint8_t writeBlock(CommandCall& c) {
    std::size_t offset = c.args.u16();
    std::size_t size = c.args.u8();
    Bytes data = c.args.rest();
    FsOperatorBuffer& b = c.reg.fs.buffer;
    if (!b.incomingSize) return fs_result::BAD_STATE;
    // Checked before the copy, which would otherwise run past the buffer: with 10 bytes announced,
    // offset 8 takes 2 bytes but not 3.
    if (data.size() != size || size == 0 || size > b.writeBlockSize || offset + size > *b.incomingSize)
        return fs_result::BAD_PARAMETER;
    std::copy(data.begin(), data.end(), b.incoming.begin() + static_cast<std::ptrdiff_t>(offset));
    std::fill_n(b.incomingFilled.begin() + static_cast<std::ptrdiff_t>(offset), size, true);
    // Once complete, takeTicket clears incomingSize, so further blocks need a new FF32.
    if (std::all_of(b.incomingFilled.begin(), b.incomingFilled.end(), [](bool f) { return f; })) takeTicket(c.reg);
    return result::OK;
}

}  // namespace

void addFsBufferCommands(CommandTable& table) {
    addFs(table, 0xFF30, "FS operator buffer", bufferData);
    addFs(table, 0xFF31, "FS operator buffer block", bufferBlock);
    addFs(table, 0xFF32, "FS begin operator answer", startWrite);
    addFs(table, 0xFF33, "FS operator answer block", writeBlock);
}

}  // namespace orvanta::emulator
