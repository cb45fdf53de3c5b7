// Documents of the fiscal storage other than the receipt: registration and re-registration
// (FF05, FF06, FF34), sessions (FF41, FF42), corrections (FF35, FF36, FF4A), the calculation
// report (FF37, FF38), closing the fiscal mode (FF3D, FF3E), TLV data for the open document
// (FF0C), cancelling and resetting (FF07, FF08), and reading documents back (FF0A, FF3A, FF3B,
// FF3C).
#include "emulator/model/fs_commands.hpp"
#include "emulator/model/fs_tlv.hpp"

namespace orvanta::emulator {

namespace {

// Tags the functions below write into the TLV data of the documents they issue.
constexpr std::uint16_t TAG_INN = 1018;
constexpr std::uint16_t TAG_RNM = 1037;
constexpr std::uint16_t TAG_TAX_SYSTEMS = 1062;
constexpr std::uint16_t TAG_WORK_MODE = 1001;
constexpr std::uint16_t TAG_REREGISTRATION_REASON = 1101;
constexpr std::uint16_t TAG_OPERATION_TYPE = 1054;
constexpr std::uint16_t TAG_TOTAL = 1020;
constexpr std::uint16_t TAG_CORRECTION_TYPE = 1173;
constexpr std::uint16_t TAG_UNCONFIRMED_COUNT = 1097;

// What a document start needs of the storage.
enum class SessionNeed { Any, Open, Closed };

// The order decides which refusal the caller sees: with the session closed and a receipt open, a
// start that needs an open session answers SHIFT_CLOSED, not RECEIPT_OPEN.
std::uint8_t refuseStart(const FiscalStorage& fs, SessionNeed session) {
    if (session == SessionNeed::Open && !fs.sessionOpen) return result::SHIFT_CLOSED;
    if (session == SessionNeed::Closed && fs.sessionOpen) return result::SHIFT_OPENED;
    if (fs.receipt) return result::RECEIPT_OPEN;
    if (fs.openDocument != FsOpenDocument::None) return fs_result::BAD_STATE;
    return result::OK;
}

// Common first step of most documents: it marks the kind as open, and the matching finishing
// command checks that mark. All refusals come before the first change, so a refused start leaves
// the document already open and its data as they were.
std::uint8_t start(CommandCall& c, FsOpenDocument kind, FsPhase phase, SessionNeed session) {
    FiscalStorage& fs = c.reg.fs;
    if (fs.phase != phase) return fs_result::BAD_STATE;
    if (std::uint8_t r = refuseStart(fs, session)) return r;
    fs.openDocument = kind;
    // Data left from an earlier document would otherwise count towards the size limit in
    // writeDocumentTlv.
    fs.documentTlv.clear();
    fs.documentData = false;
    return result::OK;
}

void answerNumberAndSign(CommandCall& c, const FsDocument& doc) { c.answer.u32(doc.number).u32(doc.fiscalSign); }

std::uint8_t startRegistrationReport(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    c.args.u8();  // the report type: the phase tells registration from re-registration
    // In any phase but Fiscal this asks start for Setup, so a storage whose fiscal mode is closed
    // is refused with BAD_STATE.
    bool registered = fs.phase == FsPhase::Fiscal;
    return start(c, registered ? FsOpenDocument::Reregistration : FsOpenDocument::Registration,
                 registered ? FsPhase::Fiscal : FsPhase::Setup, SessionNeed::Closed);
}

// Takes 34 bytes in wire order: 12, 20, 1 and 1. The reason of a re-registration follows them and
// is left to the caller.
FsRegistration readRegistration(ByteReader& args) {
    FsRegistration r;
    Bytes inn = args.bytes(12), rnm = args.bytes(20);
    r.inn.assign(inn.begin(), inn.end());
    r.rnm.assign(rnm.begin(), rnm.end());
    r.taxSystems = args.u8();
    r.workMode = args.u8();
    return r;
}

// Finishes both FF06 and FF34; `again` adds the reason byte and selects the document type. The
// open document must be of the same kind, so FF34 cannot finish what was started as a first
// registration.
std::uint8_t registrationReport(CommandCall& c, bool again) {
    FiscalStorage& fs = c.reg.fs;
    FsRegistration r = readRegistration(c.args);
    if (again) r.reason = c.args.u8();
    if (fs.openDocument != (again ? FsOpenDocument::Reregistration : FsOpenDocument::Registration))
        return fs_result::BAD_STATE;
    // Keeps the decrement below from going under zero. The document stays open after this refusal.
    if (fs.registrationsLeft == 0) return fs_result::BAD_STATE;
    FsDocument doc;
    doc.type = again ? fs_doc::REREGISTRATION : fs_doc::REGISTRATION;
    doc.registration = r;
    putTlv(doc.tlv, TAG_INN, Bytes(r.inn.begin(), r.inn.end()));
    putTlv(doc.tlv, TAG_RNM, Bytes(r.rnm.begin(), r.rnm.end()));
    putTlvNumber(doc.tlv, TAG_TAX_SYSTEMS, r.taxSystems, 1);
    putTlvNumber(doc.tlv, TAG_WORK_MODE, r.workMode, 1);
    if (again) putTlvNumber(doc.tlv, TAG_REREGISTRATION_REASON, r.reason, 1);
    // `doc` is moved away here, so the number and sign for the answer are taken from the stored
    // document.
    const FsDocument& issued = issueDocument(c.reg, std::move(doc));
    // Only the number is kept. findDocument looks up the last one to fill in the answer for a
    // closed fiscal mode.
    fs.registrations.push_back(issued.number);
    fs.registrationsLeft--;
    // Moves the storage out of Setup after the first registration; a re-registration is already in
    // this phase.
    fs.phase = FsPhase::Fiscal;
    answerNumberAndSign(c, issued);
    return result::OK;
}

// Answers OK even when nothing is open, so it can be repeated. It also drops the open receipt and
// the marking code assigned to it, which would otherwise carry over into the next receipt.
std::uint8_t cancelDocument(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    fs.openDocument = FsOpenDocument::None;
    fs.documentTlv.clear();
    fs.documentData = false;
    fs.receipt.reset();
    fs.marking.assigned.reset();
    fs.marking.realizations = 0;
    return result::OK;
}

// Cancels whatever was being built and forgets a document read that was going on.
std::uint8_t resetState(CommandCall& c) {
    // The argument is read, but its value changes nothing.
    c.args.u8();
    // After this FF3B answers BAD_STATE until startTlvTransfer runs again. Cancelling alone (FF08)
    // leaves the transfer going.
    c.reg.fs.tlvDocument.reset();
    syncMode(c.reg);
    return cancelDocument(c);
}

// Each answer begins with the same fields: type, ticket flag, date and time, number and sign. What
// follows depends on the type, so a reader must look at the first byte before it can split the
// rest.
std::uint8_t findDocument(CommandCall& c) {
    const FsDocument* doc = c.reg.fs.find(c.args.u32());
    if (!doc) return fs_result::NO_REQUESTED_DATA;
    ByteWriter& w = c.answer;
    w.u8(doc->type).u8(doc->ticketReceived ? 1 : 0);
    putDateTime(w, doc->dateTime);
    w.u32(doc->number).u32(doc->fiscalSign);
    switch (doc->type) {
        case fs_doc::REGISTRATION:
        case fs_doc::REREGISTRATION: {
            const FsRegistration& r = doc->registration;
            const bool again = doc->type == fs_doc::REREGISTRATION;
            w.fixedText(r.inn, 12).fixedText(r.rnm, 20).u8(r.taxSystems).u8(r.workMode);
            // The extended form replaces the one-byte reason with a four-byte one. After the
            // common fields a registration takes 34 bytes, or 47 extended; a re-registration takes
            // 35, or 51 extended.
            if (r.extension) {
                w.u8(r.extension->workModeEx).fixedText(r.extension->ofdInn, 12);
                if (again) w.u32(r.extension->reasonEx);
            } else if (again) {
                w.u8(r.reason);
            }
            break;
        }
        case fs_doc::OPEN_SESSION:
        case fs_doc::CLOSE_SESSION: w.u16(doc->sessionNumber); break;
        case fs_doc::RECEIPT:
        case fs_doc::FORM:
        case fs_doc::CORRECTION: w.u8(doc->operationType).unsignedOf(doc->amount, 5); break;
        case fs_doc::CLOSE_FISCAL_MODE:
            w.fixedText(c.reg.fs.find(c.reg.fs.registrations.back())->registration.inn, 12);
            w.fixedText(c.reg.fs.find(c.reg.fs.registrations.back())->registration.rnm, 20);
            break;
        case fs_doc::CALCULATION_REPORT:
            w.u32(doc->unconfirmedCount);
            // The date takes three bytes; two more of the time follow only if the document asks
            // for them.
            w.bytes(doc->firstUnconfirmed.data(), doc->firstUnconfirmedTime ? 5 : 3);
            break;
        default: break;
    }
    return result::OK;
}

// Collects data for whichever document is open; several calls add up in the order they come.
std::uint8_t writeDocumentTlv(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    Bytes tlv = c.args.rest();
    if (fs.openDocument == FsOpenDocument::None) return fs_result::BAD_STATE;
    // The sum is tested before anything is added, so a refused piece leaves the earlier ones
    // whole. With a limit of 1000 and 900 bytes held, 100 more fit and 101 do not.
    if (fs.documentTlv.size() + tlv.size() > fs.maxDocumentTlv) return fs_result::TLV_TOO_BIG;
    fs.documentTlv.insert(fs.documentTlv.end(), tlv.begin(), tlv.end());
    // An empty piece is accepted but does not count as data; once set, the flag stays until the
    // document is started anew or cancelled.
    fs.documentData = fs.documentData || !tlv.empty();
    return result::OK;
}

std::uint8_t startCorrection(CommandCall& c) {
    return start(c, FsOpenDocument::Correction, FsPhase::Fiscal, SessionNeed::Open);
}

// Common end of FF36 and FF4A. The caller's TLV data goes between the operation type and the
// total, so the order in the stored document is fixed here.
std::uint8_t issueCorrection(CommandCall& c, std::uint8_t operationType, std::uint64_t amount, Bytes tlv) {
    FiscalStorage& fs = c.reg.fs;
    if (fs.openDocument != FsOpenDocument::Correction) return fs_result::BAD_STATE;
    FsDocument doc;
    doc.type = fs_doc::CORRECTION;
    doc.operationType = operationType;
    doc.amount = amount;
    putTlvNumber(doc.tlv, TAG_OPERATION_TYPE, operationType, 1);
    doc.tlv.insert(doc.tlv.end(), tlv.begin(), tlv.end());
    putTlvNumber(doc.tlv, TAG_TOTAL, amount, 5);
    const FsDocument& issued = issueDocument(c.reg, std::move(doc));
    // Corrections share the receipt counter. It is raised before it is answered, so after receipt
    // 7 this correction reports 8.
    fs.receiptNumber++;
    c.answer.u16(fs.receiptNumber);
    answerNumberAndSign(c, issued);
    return result::OK;
}

std::uint8_t correction(CommandCall& c) {
    // Read into locals one by one, because C++ does not fix the order in which the arguments of a
    // call are evaluated.
    std::uint64_t sum = readAmount(c.args);
    std::uint8_t type = c.args.u8();
    return issueCorrection(c, type, sum, {});
}

std::uint8_t correction2(CommandCall& c) {
    std::uint8_t correctionType = c.args.u8();
    std::uint8_t calculationSign = c.args.u8();
    // All twelve sums, 60 bytes, must be read even though only five are used; otherwise the tax
    // system would be taken from the middle of a sum.
    std::uint64_t sums[12];
    for (auto& s : sums) s = readAmount(c.args);
    std::uint8_t taxSystem = c.args.u8();
    // The first five sums are the payments (cash, electronic, prepaid, credit, counter offer).
    std::uint64_t total = 0;
    // For example, 10000 in cash and 5000 electronic give a total of 15000.
    for (int i = 0; i < 5; ++i) total += sums[i];
    Bytes tlv;
    putTlvNumber(tlv, TAG_CORRECTION_TYPE, correctionType, 1);
    putTlvNumber(tlv, TAG_TAX_SYSTEMS, taxSystem, 1);
    return issueCorrection(c, calculationSign, total, std::move(tlv));
}

// Does its own phase check instead of calling start, because this report is allowed in two phases,
// and with the session open or closed.
std::uint8_t startCalculationReport(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    if (fs.phase != FsPhase::Fiscal && fs.phase != FsPhase::PostFiscal) return fs_result::BAD_STATE;
    if (std::uint8_t r = refuseStart(fs, SessionNeed::Any)) return r;
    fs.openDocument = FsOpenDocument::CalculationReport;
    return result::OK;
}

std::uint8_t calculationReport(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    if (fs.openDocument != FsOpenDocument::CalculationReport) return fs_result::BAD_STATE;
    // Taken before the report is issued, so the report does not count itself.
    auto waiting = fs.unconfirmed();
    FsDocument doc;
    doc.type = fs_doc::CALCULATION_REPORT;
    doc.unconfirmedCount = static_cast<std::uint32_t>(waiting.size());
    // With nothing waiting the date keeps its default, and the answer still carries its three
    // bytes.
    if (!waiting.empty()) doc.firstUnconfirmed = waiting.front()->dateTime;
    putTlvNumber(doc.tlv, TAG_UNCONFIRMED_COUNT, doc.unconfirmedCount, 4);
    const FsDocument& issued = issueDocument(c.reg, std::move(doc));
    answerNumberAndSign(c, issued);
    c.answer.u32(issued.unconfirmedCount);
    putDate(c.answer, issued.firstUnconfirmed);
    return result::OK;
}

// A new request replaces a transfer in progress and begins at the first byte. The length answered
// is that of the stored data, without the surplus bytes FF3B may add.
std::uint8_t requestDocumentTlv(CommandCall& c) {
    std::uint32_t number = c.args.u32();
    const FsDocument* doc = c.reg.fs.find(number);
    if (!doc) return fs_result::NO_REQUESTED_DATA;
    startTlvTransfer(c.reg, number);
    c.answer.u16(doc->type).u16(static_cast<std::uint16_t>(doc->tlv.size()));
    return result::OK;
}

std::uint8_t readDocumentTlv(CommandCall& c) {
    if (!c.reg.fs.tlvDocument) return fs_result::BAD_STATE;
    return nextTlvBlock(c.reg, c.answer);
}

std::uint8_t ticketOf(CommandCall& c) {
    const FsDocument* doc = c.reg.fs.find(c.args.u32());
    if (!doc || doc->ticket.empty()) return fs_result::NO_REQUESTED_DATA;
    putDateTime(c.answer, doc->ticketDateTime);
    // The answer has room for exactly 18 bytes: a longer ticket is cut, and one of 10 bytes gets 8
    // zeros.
    Bytes sign(doc->ticket.begin(), doc->ticket.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(18, doc->ticket.size())));
    sign.resize(18, 0);
    c.answer.bytes(sign).u32(doc->number);
    return result::OK;
}

std::uint8_t startCloseFiscalMode(CommandCall& c) {
    return start(c, FsOpenDocument::CloseFiscalMode, FsPhase::Fiscal, SessionNeed::Closed);
}

std::uint8_t closeFiscalMode(CommandCall& c) {
    FiscalStorage& fs = c.reg.fs;
    if (fs.openDocument != FsOpenDocument::CloseFiscalMode) return fs_result::BAD_STATE;
    FsDocument doc;
    doc.type = fs_doc::CLOSE_FISCAL_MODE;
    const FsDocument& issued = issueDocument(c.reg, std::move(doc));
    // From here on each start that asks for the Fiscal phase is refused, while the calculation
    // report can still be made.
    fs.phase = FsPhase::PostFiscal;
    c.answer.u8(c.operatorNumber);
    answerNumberAndSign(c, issued);
    return result::OK;
}

std::uint8_t startOpenSession(CommandCall& c) {
    return start(c, FsOpenDocument::OpenSession, FsPhase::Fiscal, SessionNeed::Closed);
}

std::uint8_t startCloseSession(CommandCall& c) {
    return start(c, FsOpenDocument::CloseSession, FsPhase::Fiscal, SessionNeed::Open);
}

}  // namespace

// The number must belong to a stored document: nextTlvBlock looks it up without checking the
// result. requestDocumentTlv makes sure of that first.
void startTlvTransfer(RegisterState& reg, std::uint32_t number) {
    FiscalStorage& fs = reg.fs;
    fs.tlvDocument = number;
    fs.tlvOffset = 0;
    fs.tlvBlocksRead = 0;
    syncMode(reg);
}

// Needs a transfer started by startTlvTransfer. The offset is kept in the storage between calls,
// so each call goes on where the last one stopped.
std::uint8_t nextTlvBlock(RegisterState& reg, ByteWriter& answer) {
    FiscalStorage& fs = reg.fs;
    const FsTlvReading& reading = fs.tlvReading;
    const Bytes& tlv = fs.find(*fs.tlvDocument)->tlv;
    const std::size_t end = tlv.size() + reading.surplus;
    // The transfer is not closed at the end, so asking again gives the same answer.
    if (fs.tlvOffset >= end) return reading.emptyAtEnd ? result::OK : fs_result::NO_REQUESTED_DATA;
    // Blocks count from 1, so a setting of 0 refuses none. The offset does not move on a refusal:
    // with 2 set, the second call is refused and the third hands out the second block.
    if (++fs.tlvBlocksRead == reading.refuseBlock) return fs_result::BAD_STATE;
    std::size_t size = 0;
    // A fixed size may run from the data into the surplus: 100 bytes plus 10 surplus in blocks of
    // 64 give 64 and then 46, the last 10 of them zeros. Without a fixed size each block is one
    // whole TLV, and the surplus comes as a block of its own.
    if (reading.blockSize != 0) size = std::min(reading.blockSize, end - fs.tlvOffset);
    else if (fs.tlvOffset < tlv.size()) size = tlvBlockSize(tlv, fs.tlvOffset);
    else size = end - fs.tlvOffset;
    for (std::size_t at = fs.tlvOffset; at < fs.tlvOffset + size; ++at) answer.u8(at < tlv.size() ? tlv[at] : 0);
    fs.tlvOffset += size;
    syncMode(reg);
    return result::OK;
}

// FF06 and FF34 share one body, and the lambdas fix which of the two it acts as.
void addFsDocumentCommands(CommandTable& table) {
    addFs(table, 0xFF05, "FS begin registration report", startRegistrationReport);
    addFs(table, 0xFF06, "FS registration report", [](CommandCall& c) { return registrationReport(c, false); });
    addFs(table, 0xFF07, "FS reset state", resetState);
    addFs(table, 0xFF08, "FS cancel document", cancelDocument);
    addFs(table, 0xFF0A, "FS find document", findDocument);
    addFs(table, 0xFF0C, "FS document TLV", writeDocumentTlv);
    addFs(table, 0xFF34, "FS re-registration report", [](CommandCall& c) { return registrationReport(c, true); });
    addFs(table, 0xFF35, "FS begin correction receipt", startCorrection);
    addFs(table, 0xFF36, "FS correction receipt", correction);
    addFs(table, 0xFF37, "FS begin calculation report", startCalculationReport);
    addFs(table, 0xFF38, "FS calculation report", calculationReport);
    addFs(table, 0xFF3A, "FS request document TLV", requestDocumentTlv);
    addFs(table, 0xFF3B, "FS read document TLV", readDocumentTlv);
    addFs(table, 0xFF3C, "FS operator ticket", ticketOf);
    addFs(table, 0xFF3D, "FS begin closing fiscal mode", startCloseFiscalMode);
    addFs(table, 0xFF3E, "FS close fiscal mode", closeFiscalMode);
    addFs(table, 0xFF41, "FS begin opening session", startOpenSession);
    addFs(table, 0xFF42, "FS begin closing session", startCloseSession);
    addFs(table, 0xFF4A, "FS correction receipt 2", correction2);
}

}  // namespace orvanta::emulator
