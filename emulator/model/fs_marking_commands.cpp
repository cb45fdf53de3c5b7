// Marking codes: a code is checked (FF61), accepted or declined (FF69), then bound to the next
// item (FF67); the state of it all (FF70), and the notifications about sold marked items that
// go to the marking server (FF68, FF71 to FF73).
#include <algorithm>

#include "emulator/model/fs_commands.hpp"

namespace orvanta::emulator {

namespace {

// Bits of the local check result.
constexpr std::uint8_t CHECKED = 0x01;
constexpr std::uint8_t VALID = 0x02;
constexpr std::uint8_t SERVER_CHECKED = 0x04;
constexpr std::uint8_t SERVER_VALID = 0x08;
// Unlike the bits above, this value is not added to the local result: checkAnswer sends it as the
// first byte of the server block.
constexpr std::uint8_t SERVER_NOT_VALID = 0x20;

// Builds the answer from the configured server behaviour: local result, a zero byte, marking type,
// block length, block. With the default settings the local byte is 0x0F and the block is 0x00, the
// status and five TLV bytes, so the answer is 0F 00 05 07 and seven bytes more. The length has one
// byte, so serverTlv may hold at most 253 bytes beside the error and status.
Bytes checkAnswer(const FsMarking& m) {
    ByteWriter w;
    std::uint8_t local = CHECKED | VALID;
    Bytes server;
    switch (m.serverAnswer) {
        case MarkingServerAnswer::NoBlock: break;
        case MarkingServerAnswer::Ok:
            local |= SERVER_CHECKED | SERVER_VALID;
            server = ByteWriter().u8(0x00).u8(m.serverStatus).bytes(m.serverTlv).take();
            break;
        // The server was reached but did not confirm the code: the local byte becomes 0x07,
        // without SERVER_VALID.
        case MarkingServerAnswer::Code20:
            local |= SERVER_CHECKED;
            server = {SERVER_NOT_VALID, m.serverStatus};
            break;
        // The local byte stays 0x03, as with no answer at all; the one-byte block is what tells
        // the two cases apart.
        case MarkingServerAnswer::OtherError: server = {m.otherError}; break;
    }
    w.u8(local).u8(0).u8(m.markingType).u8(static_cast<std::uint8_t>(server.size())).bytes(server);
    return w.take();
}

// Changes the marking state as its last step, so a refused check leaves earlier results as they
// were. The answer is kept with the code because assignCode may have to repeat it later.
std::uint8_t checkCode(CommandCall& c) {
    FsMarkingCheck check;
    check.itemStatus = c.args.u8();
    check.checkMode = c.args.u8();
    // Both lengths come before both data fields, so they have to be read together first.
    std::size_t codeLength = c.args.u8();
    std::size_t tlvLength = c.args.u8();
    check.code = c.args.bytes(codeLength);
    c.args.bytes(tlvLength);

    FiscalStorage& fs = c.reg.fs;
    FsMarking& m = fs.marking;
    if (fs.phase != FsPhase::Fiscal) return fs_result::BAD_STATE;
    if (check.code.empty()) return fs_result::BAD_PARAMETER;
    // There is one slot for a checked code, so FF69 must settle it before the next check.
    if (m.pending) return fs_result::MARKING_SEQUENCE;
    // Room is tested here because acceptOrDecline adds to the list without a test of its own. With
    // storageSize 16, sixteen accepted codes block the next check until FF67 takes one out.
    if (m.accepted.size() >= m.storageSize) return fs_result::MARKING_STORAGE_FULL;
    check.answer = checkAnswer(m);
    c.answer.bytes(check.answer);
    m.pending = std::move(check);
    return result::OK;
}

// 1 accepts the code last checked; any other value declines it (nothing to decline is fine).
std::uint8_t acceptOrDecline(CommandCall& c) {
    bool accept = c.args.u8() == 1;
    FsMarking& m = c.reg.fs.marking;
    // Accepting needs a pending check and fails before anything is changed; declining has no such
    // condition.
    if (accept && !m.pending) return fs_result::MARKING_SEQUENCE;
    if (accept) m.accepted.push_back(std::move(*m.pending));
    // Moving the value out leaves the optional engaged, so without this reset checkCode would
    // refuse the next code.
    m.pending.reset();
    c.answer.u8(accept ? 1 : 0);
    return result::OK;
}

// The code's kind goes first byte high, as in the product-code requisite.
void answerMarkingTypes(CommandCall& c, const FsMarking& m) {
    // The default 0x444D goes out as 0x44, 0x4D, followed by the extended type.
    c.answer.u8(static_cast<std::uint8_t>(m.assignedMarkingType >> 8))
        .u8(static_cast<std::uint8_t>(m.assignedMarkingType))
        .u8(m.extendedMarkingType);
}

// The older procedure: a code never checked goes to the item registered just before it.
std::uint8_t bindToLastItem(CommandCall& c, Bytes code) {
    FiscalStorage& fs = c.reg.fs;
    // The item must exist and carry no code yet, so a second unchecked code cannot replace the
    // first.
    if (!fs.receipt || fs.receipt->items.empty() || !fs.receipt->items.back().markingCode.empty())
        return fs_result::UNCHECKED_MARKING_CODE;
    fs.receipt->items.back().markingCode = std::move(code);
    // Counted here because the item is already registered; codes bound in advance are counted by
    // registerItem when their item comes.
    fs.marking.realizations++;
    answerMarkingTypes(c, fs.marking);
    // An unchecked code has no stored check answer, so one is built from the present settings.
    // AsAsked adds nothing on this path, even when the request carried the marker.
    if (fs.marking.assignAnswer == AssignAnswer::Extended) c.answer.bytes(checkAnswer(fs.marking));
    return result::OK;
}

// Looks the code up among the accepted ones and parks it in `assigned` for the next registerItem;
// a code not found there goes to bindToLastItem instead.
std::uint8_t assignCode(CommandCall& c) {
    std::size_t length = c.args.u8();
    Bytes code = c.args.bytes(length);
    // The presence of the four trailing bytes is what counts; their value is read and dropped.
    bool withCheck = c.args.remaining() >= 4;
    if (withCheck) c.args.u32();

    FiscalStorage& fs = c.reg.fs;
    FsMarking& m = fs.marking;
    if (fs.phase != FsPhase::Fiscal) return fs_result::BAD_STATE;
    if (!fs.sessionOpen) return result::SHIFT_CLOSED;
    // A code still waiting for its item, or a check not yet settled, must be dealt with first,
    // since `assigned` holds one code.
    if (m.assigned || m.pending) return fs_result::MARKING_SEQUENCE;
    // If the same code was accepted twice, the first entry is taken and the other stays in the
    // list.
    auto it = std::find_if(m.accepted.begin(), m.accepted.end(), [&](const FsMarkingCheck& k) { return k.code == code; });
    if (it == m.accepted.end()) return bindToLastItem(c, std::move(code));
    answerMarkingTypes(c, m);
    const bool extended = m.assignAnswer == AssignAnswer::Extended || (m.assignAnswer == AssignAnswer::AsAsked && withCheck);
    // The stored answer must be written before the move below, which takes it out of the list
    // entry.
    if (extended) c.answer.bytes(it->answer);
    m.assigned = std::move(*it);
    m.accepted.erase(it);
    return result::OK;
}

std::uint8_t checkState(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    const FsMarking& m = fs.marking;
    // A pending check outranks accepted codes: with one of each, status is 1 and flags 0x01. A
    // code already assigned shows in the flags, not in the status or the accepted count.
    std::uint8_t status = m.pending ? 1 : (!m.accepted.empty() ? 2 : 0);
    std::uint8_t flags = (m.pending ? 0x01 : 0) | (m.assigned ? 0x02 : 0);
    c.answer.u8(status).u8(fs.notifications.loading ? 1 : 0).u8(flags);
    c.answer.u8(static_cast<std::uint8_t>(m.accepted.size())).u8(static_cast<std::uint8_t>(m.realizations));
    c.answer.u8(static_cast<std::uint8_t>(m.storageSize));
    c.answer.u16(static_cast<std::uint16_t>(fs.notifications.queue.size()));
    return result::OK;
}

std::uint8_t notificationExchangeState(CommandCall& c) {
    const FsNotifications& n = c.reg.fs.notifications;
    // With an empty queue the number and date go out as zeros, so the answer keeps its length.
    bool any = !n.queue.empty();
    c.answer.u8(any ? 1 : 0).u16(static_cast<std::uint16_t>(n.queue.size()));
    c.answer.u32(any ? n.queue.front().number : 0);
    putDateTime(c.answer, any ? n.queue.front().dateTime : FsDateTime{});
    // Room left out of 100: 30 queued notifications give 70, and 100 or more give 0. The min keeps
    // the subtraction from wrapping.
    c.answer.u8(static_cast<std::uint8_t>(100 - std::min<std::size_t>(100, n.queue.size())));
    return result::OK;
}

// Starts at the front notification and rewinds the offset, so calling it again restarts the
// reading.
std::uint8_t beginNotificationLoading(CommandCall& c) {
    FsNotifications& n = c.reg.fs.notifications;
    if (n.queue.empty()) return fs_result::NO_REQUESTED_DATA;
    n.loading = true;
    n.readOffset = 0;
    const FsNotification& first = n.queue.front();
    c.answer.u16(static_cast<std::uint16_t>(n.queue.size())).u32(first.number).u16(static_cast<std::uint16_t>(first.data.size()));
    return result::OK;
}

std::uint8_t readNotificationBlock(CommandCall& c) {
    FsNotifications& n = c.reg.fs.notifications;
    if (!n.loading || n.queue.empty()) return fs_result::BAD_STATE;
    const FsNotification& first = n.queue.front();
    if (n.readOffset >= first.data.size()) return fs_result::NO_REQUESTED_DATA;
    // The last block is shorter: 300 bytes at block size 128 go out as 128, 128 and 44, and the
    // next call gets NO_REQUESTED_DATA.
    std::size_t size = std::min<std::size_t>(n.blockSize, first.data.size() - n.readOffset);
    c.answer.u32(first.number).u16(static_cast<std::uint16_t>(first.data.size()));
    c.answer.u16(static_cast<std::uint16_t>(n.readOffset)).u16(static_cast<std::uint16_t>(size));
    c.answer.bytes(first.data.data() + n.readOffset, size);
    n.readOffset += size;
    return result::OK;
}

std::uint8_t confirmNotification(CommandCall& c) {
    std::uint32_t number = c.args.u32();
    std::uint16_t check = c.args.u16();
    FsNotifications& n = c.reg.fs.notifications;
    if (n.queue.empty()) return fs_result::NO_REQUESTED_DATA;
    // The number and the check value of the data must both match the front notification; a
    // mismatch leaves it queued.
    if (number != n.queue.front().number || check != fsNotificationCheck(n.queue.front().data))
        return fs_result::BAD_PARAMETER;
    n.queue.pop_front();
    n.loading = false;
    // The offset belonged to the removed notification, so the next one has to be started with FF71
    // again.
    n.readOffset = 0;
    return result::OK;
}

}  // namespace

void addFsMarkingCommands(CommandTable& table) {
    addFs(table, 0xFF61, "FS check marking code", checkCode);
    addFs(table, 0xFF67, "FS bind marking code", assignCode);
    addFs(table, 0xFF68, "FS notification exchange state", notificationExchangeState);
    addFs(table, 0xFF69, "FS accept or decline marking code", acceptOrDecline);
    addFs(table, 0xFF70, "FS marking state", checkState);
    addFs(table, 0xFF71, "FS begin reading notifications", beginNotificationLoading);
    addFs(table, 0xFF72, "FS notification block", readNotificationBlock);
    addFs(table, 0xFF73, "FS confirm notification", confirmNotification);
}

}  // namespace orvanta::emulator
