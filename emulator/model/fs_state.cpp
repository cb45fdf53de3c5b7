/*
 * Turns register events into signed fiscal documents and keeps the storage's session and receipt
 * state in step with them. Receipts and session documents are filled with their own tags and
 * passed to issueDocument, which numbers, dates, signs and stores them and ends the open document.
 * A new storage instead builds its registration document directly, so numbering goes on from
 * there. The functions share the FiscalStorage inside RegisterState, and the session ones check
 * everything before they issue, then update the counters.
 */
#include "emulator/model/fs_state.hpp"

#include <boost/crc.hpp>
#include <ctime>

#include "emulator/model/fs_tlv.hpp"
#include "emulator/model/register_state.hpp"

namespace orvanta::emulator {

namespace {

// Tags of the data every document carries.
constexpr std::uint16_t TAG_DATE_TIME = 1012;
constexpr std::uint16_t TAG_DOCUMENT_NUMBER = 1040;
constexpr std::uint16_t TAG_FISCAL_SIGN = 1077;
constexpr std::uint16_t TAG_INN = 1018;
constexpr std::uint16_t TAG_RNM = 1037;
constexpr std::uint16_t TAG_TAX_SYSTEMS = 1062;
constexpr std::uint16_t TAG_SESSION_NUMBER = 1038;
constexpr std::uint16_t TAG_OPERATION_TYPE = 1054;
constexpr std::uint16_t TAG_TOTAL = 1020;

// A stable signature of what makes the document itself, so that the same history gives the
// same signs in every run.
std::uint32_t fiscalSignOf(const FsDocument& doc) {
    boost::crc_32_type crc;
    ByteWriter w;
    // The sign is a CRC-32 over number, type, date, amount and TLV data; ticket fields are left
    // out, so the operator's answer does not affect it.
    w.u32(doc.number).u8(doc.type).bytes(doc.dateTime.data(), doc.dateTime.size()).unsignedOf(doc.amount, 8);
    w.bytes(doc.tlv);
    crc.process_bytes(w.data().data(), w.data().size());
    return crc.checksum();
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string padded(std::string s, std::size_t width) {
    // Pads short text with blanks and would also cut text longer than the width.
    s.resize(width, ' ');
    return s;
}

}  // namespace

FsDateTime fsDateTime(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 2024 (124) becomes 24 and January becomes 1.
    // The result is in the host's local time zone.
    return {static_cast<std::uint8_t>(local.tm_year - 100), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_hour),
            static_cast<std::uint8_t>(local.tm_min)};
}

FiscalStorage::FiscalStorage() {
    FsDocument reg;
    // The registration takes number 1 and sets the counter to it, so the first issued document
    // gets number 2.
    reg.number = lastDocumentNumber = 1;
    reg.type = fs_doc::REGISTRATION;
    // A fixed date, not the clock, keeps the registration's sign the same in every run.
    reg.dateTime = {24, 1, 1, 9, 0};
    reg.registration = {padded("7700000000", 12), padded("0000000001012345", 20), 1, 0, 0, std::nullopt};
    putTlv(reg.tlv, TAG_INN, textBytes(reg.registration.inn));
    putTlv(reg.tlv, TAG_RNM, textBytes(reg.registration.rnm));
    putTlvNumber(reg.tlv, TAG_TAX_SYSTEMS, reg.registration.taxSystems, 1);
    reg.fiscalSign = fiscalSignOf(reg);
    // Marked as confirmed so that unconfirmed() does not list it for sending.
    reg.ticketReceived = true;
    documents.emplace(reg.number, reg);
    registrations.push_back(reg.number);
}

const FsDocument* FiscalStorage::find(std::uint32_t number) const {
    auto it = documents.find(number);
    return it == documents.end() ? nullptr : &it->second;
}

bool FiscalStorage::tlvTransferPending() const {
    const FsDocument* doc = tlvDocument ? find(*tlvDocument) : nullptr;
    // The end of a transfer is the document's length plus the surplus: 300 bytes with a surplus of
    // 20 stay pending until the offset is 320. With emptyAtEnd it stays pending as long as
    // tlvDocument names a stored document.
    return doc && (tlvReading.emptyAtEnd || tlvOffset < doc->tlv.size() + tlvReading.surplus);
}

std::vector<const FsDocument*> FiscalStorage::unconfirmed() const {
    std::vector<const FsDocument*> out;
    // The map is ordered by number and numbers grow with each document, which gives oldest first.
    // The pointers refer to the stored documents, not to copies.
    for (auto& [number, doc] : documents)
        if (!doc.ticketReceived) out.push_back(&doc);
    return out;
}

// Puts date and number before the caller's tags and the FF0C data after them. It does not touch
// fs.receipt, so ending the receipt is left to the callers.
const FsDocument& issueDocument(RegisterState& reg, FsDocument doc) {
    FiscalStorage& fs = reg.fs;
    auto now = registerNow(reg);
    doc.number = ++fs.lastDocumentNumber;
    doc.dateTime = fsDateTime(now);
    Bytes tlv;
    putTlvNumber(tlv, TAG_DATE_TIME, static_cast<std::uint64_t>(std::chrono::system_clock::to_time_t(now)), 4);
    putTlvNumber(tlv, TAG_DOCUMENT_NUMBER, doc.number, 4);
    tlv.insert(tlv.end(), doc.tlv.begin(), doc.tlv.end());
    tlv.insert(tlv.end(), fs.documentTlv.begin(), fs.documentTlv.end());
    doc.tlv = std::move(tlv);
    // Signed once the TLV data is complete but before the sign's own tag is added, so a CRC over
    // the stored data would not give the same value.
    doc.fiscalSign = fiscalSignOf(doc);
    // The sign closes the document, as on the printed receipt.
    putTlvNumber(doc.tlv, TAG_FISCAL_SIGN, doc.fiscalSign, 6);
    // Without this the next document would take over the FF0C data of this one.
    fs.documentTlv.clear();
    fs.openDocument = FsOpenDocument::None;
    fs.documentData = false;
    auto [it, inserted] = fs.documents.insert_or_assign(doc.number, std::move(doc));
    return it->second;
}

const FsDocument& fsRecordReceipt(RegisterState& reg, std::uint8_t operationType, std::uint64_t total) {
    FsDocument doc;
    // The type comes from the storage's receipt, so this has to run while that receipt is still
    // set; without one, a plain receipt is signed.
    doc.type = reg.fs.receipt ? reg.fs.receipt->documentType() : fs_doc::RECEIPT;
    doc.operationType = operationType;
    doc.amount = total;
    putTlvNumber(doc.tlv, TAG_OPERATION_TYPE, operationType, 1);
    putTlvNumber(doc.tlv, TAG_TOTAL, total, 5);
    const FsDocument& issued = issueDocument(reg, std::move(doc));
    reg.fs.receiptNumber++;
    return issued;
}

std::uint8_t FsReceipt::documentType() const { return correction ? fs_doc::CORRECTION : fs_doc::RECEIPT; }

void fsOpenReceipt(RegisterState& reg, std::uint8_t operationType, bool correction) {
    FiscalStorage& fs = reg.fs;
    // Returns without a word, so a document already being built keeps its state and data.
    if (fs.phase != FsPhase::Fiscal || fs.openDocument != FsOpenDocument::None) return;
    fs.openDocument = FsOpenDocument::Receipt;
    fs.documentTlv.clear();
    fs.documentData = false;
    fs.receipt = FsReceipt{operationType, {}, true, correction};
}

bool fsReceiptOpenedByRegister(const RegisterState& reg) { return reg.fs.receipt && reg.fs.receipt->openedByRegister; }

void fsDropReceipt(RegisterState& reg) {
    FiscalStorage& fs = reg.fs;
    // A receipt begun by FF46 is not the register's to cancel and stays open.
    if (!fsReceiptOpenedByRegister(reg)) return;
    fs.receipt.reset();
    fs.openDocument = FsOpenDocument::None;
    fs.documentTlv.clear();
    fs.documentData = false;
    fs.waitingOperationTlv.clear();
    // The assigned code is dropped with the receipt it was meant for; pending and accepted codes
    // stay and can still be used.
    fs.marking.assigned.reset();
    fs.marking.realizations = 0;
}

std::uint16_t fsNotificationCheck(const Bytes& data) {
    // Polynomial 0x1021, start value 0xFFFF, no reflection, no final XOR: the ASCII digits
    // 123456789 give 0x29B1, and empty data gives 0xFFFF.
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

std::uint8_t fsCompleteOpenSession(RegisterState& reg) {
    FiscalStorage& fs = reg.fs;
    if (fs.phase != FsPhase::Fiscal) return fs_result::BAD_STATE;
    if (fs.sessionOpen) return result::SHIFT_OPENED;
    // The opening may have been begun already or come straight from the idle state; another open
    // document blocks it.
    if (fs.openDocument != FsOpenDocument::None && fs.openDocument != FsOpenDocument::OpenSession)
        return fs_result::BAD_STATE;
    FsDocument doc;
    doc.type = fs_doc::OPEN_SESSION;
    // The document carries the coming number while the counter moves after issuing: from 0, the
    // first session is signed as 1.
    doc.sessionNumber = static_cast<std::uint16_t>(fs.sessionNumber + 1);
    putTlvNumber(doc.tlv, TAG_SESSION_NUMBER, doc.sessionNumber, 4);
    issueDocument(reg, std::move(doc));
    fs.sessionNumber++;
    fs.sessionOpen = true;
    fs.receiptNumber = 0;
    // registerItem measures its 24-hour limit from this moment.
    fs.sessionOpenedAt = registerNow(reg);
    return 0;
}

std::uint8_t fsCompleteCloseSession(RegisterState& reg) {
    FiscalStorage& fs = reg.fs;
    if (!fs.sessionOpen) return result::SHIFT_CLOSED;
    // Tested before the open document, so an open receipt is reported as such and not as
    // BAD_STATE. There is no 24-hour test here, so an overlong session can still be closed.
    if (fs.receipt) return result::RECEIPT_OPEN;
    if (fs.openDocument != FsOpenDocument::None && fs.openDocument != FsOpenDocument::CloseSession)
        return fs_result::BAD_STATE;
    FsDocument doc;
    doc.type = fs_doc::CLOSE_SESSION;
    doc.sessionNumber = fs.sessionNumber;
    putTlvNumber(doc.tlv, TAG_SESSION_NUMBER, doc.sessionNumber, 4);
    issueDocument(reg, std::move(doc));
    // The session number is kept, since the next opening adds one to it.
    fs.sessionOpen = false;
    return 0;
}

}  // namespace orvanta::emulator
