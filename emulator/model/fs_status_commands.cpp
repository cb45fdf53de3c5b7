// The fiscal storage's status and identity: FF01 to FF04, the registration results FF09 and
// FF4C with their tags FF0E, the exchange state FF39 and FF3F, the session FF40, and the small
// queries FF63, FF65, FF66, FF74, FF75.
#include "emulator/model/fs_commands.hpp"
#include "emulator/model/fs_tlv.hpp"

namespace orvanta::emulator {

namespace {

// The session flag as a wire byte, shared by fsStatus and sessionParameters so that both answers
// agree.
std::uint8_t sessionState(const FiscalStorage& fs) { return fs.sessionOpen ? 1 : 0; }

// The date and time in this answer come from the register's clock at the moment of the call, not
// from the last stored document. Every field is written whatever the phase is, so the answer keeps
// the same layout.
std::uint8_t fsStatus(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    c.answer.u8(static_cast<std::uint8_t>(fs.phase)).u8(static_cast<std::uint8_t>(fs.openDocument));
    // Only the presence of document data is reported here, as 0 or 1; currentDocumentSize gives
    // the size.
    c.answer.u8(fs.documentData ? 1 : 0).u8(sessionState(fs)).u8(fs.warnings);
    putDateTime(c.answer, fsDateTime(registerNow(c.reg)));
    c.answer.fixedText(fs.serial, 16).u32(fs.lastDocumentNumber);
    return result::OK;
}

std::uint8_t fsNumber(CommandCall& c) {
    c.answer.fixedText(c.reg.fs.serial, 16);
    return result::OK;
}

std::uint8_t fsDuration(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    putDate(c.answer, fs.validUntil);
    // The registrations left come from a stored counter, while those made are counted from the
    // list, so code that adds a registration has to keep the two in step.
    c.answer.u8(fs.registrationsLeft).u8(static_cast<std::uint8_t>(fs.registrations.size()));
    return result::OK;
}

std::uint8_t fsVersion(CommandCall& c) {
    c.answer.fixedText(c.reg.fs.softwareVersion, 16).u8(c.reg.fs.softwareType);
    return result::OK;
}

// A registration's results, in the short form (the one-byte reason) or the long one (the
// extension, empty when the registration has none, in its place).
std::uint8_t writeRegistration(CommandCall& c, std::size_t index) {
    const FiscalStorage& fs = c.reg.fs;
    // The index counts from zero. This one check serves both callers and has to come before the
    // lookup below.
    if (index >= fs.registrations.size()) return fs_result::NO_REQUESTED_DATA;
    // The result of find is dereferenced without a test, so each number in the registrations list
    // must belong to a document that is still stored.
    const FsDocument& doc = *fs.find(fs.registrations[index]);
    const FsRegistration& r = doc.registration;
    putDateTime(c.answer, doc.dateTime);
    c.answer.fixedText(r.inn, 12).fixedText(r.rnm, 20).u8(r.taxSystems).u8(r.workMode);
    // The form is chosen by a setting of the whole storage, not by the registration. The long form
    // puts 17 bytes (1 + 12 + 4) where the short one has a single byte, and the document number
    // and sign follow in both.
    if (fs.longRegistrationResults) {
        const FsRegistrationExtension extension = r.extension.value_or(FsRegistrationExtension{});
        c.answer.u8(extension.workModeEx).fixedText(extension.ofdInn, 12).u32(extension.reasonEx);
    } else {
        c.answer.u8(r.reason);
    }
    c.answer.u32(doc.number).u32(doc.fiscalSign);
    return result::OK;
}

std::uint8_t lastRegistration(CommandCall& c) {
    // With no registrations the unsigned subtraction wraps to the largest index, which
    // writeRegistration refuses with NO_REQUESTED_DATA.
    return writeRegistration(c, c.reg.fs.registrations.size() - 1);
}

std::uint8_t registrationByNumber(CommandCall& c) {
    std::uint8_t n = c.args.u8();
    // Registrations are numbered from 1 on the wire, so number 1 reads element 0 of the list.
    if (n == 0) return fs_result::NO_REQUESTED_DATA;
    return writeRegistration(c, n - 1u);
}

constexpr std::uint16_t WHOLE_DOCUMENT = 0xFFFF;

std::uint8_t registrationTag(CommandCall& c) {
    std::uint8_t n = c.args.u8();
    std::uint16_t tag = c.args.u16();
    const FiscalStorage& fs = c.reg.fs;
    // Both branches below index the list with n - 1, so the range is checked before either of them
    // runs. With two registrations, 1 and 2 pass while 0 and 3 are refused.
    if (n == 0 || n > fs.registrations.size()) return fs_result::NO_REQUESTED_DATA;
    // The whole document: its first block now, the rest through FF3B.
    if (tag == WHOLE_DOCUMENT) {
        startTlvTransfer(c.reg, fs.registrations[n - 1u]);
        std::uint8_t r = nextTlvBlock(c.reg, c.answer);
        // Running out of data on the first block means an empty document, which is still a
        // successful start of the transfer. Other failures are passed on.
        return r == fs_result::NO_REQUESTED_DATA ? result::OK : r;
    }
    Bytes block;
    if (!findTlv(fs.find(fs.registrations[n - 1u])->tlv, tag, block)) return fs_result::NO_REQUESTED_DATA;
    // The block goes out with its tag and length in front of the value, just as findTlv copied it.
    c.answer.bytes(block);
    return result::OK;
}

std::uint8_t exchangeStatus(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    // The list is taken once, and the status, the count and the first document all come from it,
    // so the fields cannot disagree. With three documents waiting, the first numbered 17, the
    // answer carries status 2, count 3 and number 17.
    auto waiting = fs.unconfirmed();
    // Bit 1: a message for the operator is waiting; bit 3: its ticket is being awaited.
    std::uint8_t status = waiting.empty() ? 0 : 0x02;
    c.answer.u8(status).u8(fs.buffer.incomingSize ? 1 : 0).u16(static_cast<std::uint16_t>(waiting.size()));
    c.answer.u32(waiting.empty() ? 0 : waiting.front()->number);
    // An empty list has no front element, so a default date and time fills the field and the
    // answer keeps its length.
    putDateTime(c.answer, waiting.empty() ? FsDateTime{} : waiting.front()->dateTime);
    return result::OK;
}

std::uint8_t withoutTicketCount(CommandCall& c) {
    c.answer.u16(static_cast<std::uint16_t>(c.reg.fs.unconfirmed().size()));
    return result::OK;
}

std::uint8_t sessionParameters(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    c.answer.u8(sessionState(fs)).u16(fs.sessionNumber).u16(fs.receiptNumber);
    return result::OK;
}

std::uint8_t freeMemory(CommandCall& c) {
    c.answer.u32(c.reg.fs.freeMemory1).u32(c.reg.fs.freeMemory2);
    return result::OK;
}

std::uint8_t randomSequence(CommandCall& c) {
    // Reproducible from run to run, different from call to call.
    std::uint32_t x = 0x9E3779B9u * ++c.reg.fs.randomCounter;
    // Each round is one xorshift step on the 32-bit state, and only the lowest byte of the result
    // is sent. These steps turn zero into zero, so the seed must not be zero; the counter is
    // therefore raised before it is multiplied.
    for (int i = 0; i < 16; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c.answer.u8(static_cast<std::uint8_t>(x));
    }
    return result::OK;
}

std::uint8_t authorize(CommandCall& c) {
    c.args.bytes(16);
    return result::OK;
}

std::uint8_t implementation(CommandCall& c) {
    c.answer.text(c.reg.fs.implementation);
    return result::OK;
}

std::uint8_t currentDocumentSize(CommandCall& c) {
    const FiscalStorage& fs = c.reg.fs;
    std::size_t doc = openReceiptTlvSize(fs);
    // Only the notification at the head of the queue is measured, not the whole queue; an empty
    // queue gives 0.
    std::size_t note = fs.notifications.queue.empty() ? 0 : fs.notifications.queue.front().data.size();
    c.answer.u32(static_cast<std::uint32_t>(doc)).u32(static_cast<std::uint32_t>(note));
    return result::OK;
}

}  // namespace

void addFsStatusCommands(CommandTable& table) {
    addFs(table, 0xFF01, "FS status", fsStatus);
    addFs(table, 0xFF02, "FS number", fsNumber);
    addFs(table, 0xFF03, "FS validity", fsDuration);
    addFs(table, 0xFF04, "FS version", fsVersion);
    addFs(table, 0xFF09, "FS registration results", lastRegistration);
    addFs(table, 0xFF0E, "FS registration tag", registrationTag);
    addFs(table, 0xFF39, "FS exchange status", exchangeStatus);
    addFs(table, 0xFF3F, "FS documents without ticket", withoutTicketCount);
    addFs(table, 0xFF40, "FS session parameters", sessionParameters);
    addFs(table, 0xFF4C, "FS registration results by number", registrationByNumber);
    addFs(table, 0xFF63, "FS free memory", freeMemory);
    addFs(table, 0xFF65, "FS random sequence", randomSequence);
    addFs(table, 0xFF66, "FS authorization", authorize);
    addFs(table, 0xFF74, "FS implementation", implementation);
    addFs(table, 0xFF75, "FS current document size", currentDocumentSize);
}

}  // namespace orvanta::emulator
