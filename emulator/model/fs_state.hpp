#pragma once
// The register's fiscal storage: its life phase, the document it is building, the session, the
// documents it has signed, its buffer towards the fiscal data operator, the marking-code checks
// and the notifications about sold marked items. Tests read and set it through
// RegisterModel::with([](RegisterState& s) { s.fs ... }).
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/model/result_codes.hpp"
#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

// The fiscal storage's own result codes (the register passes them on).
namespace fs_result {
inline constexpr std::uint8_t BAD_STATE = 0x02;            // the command does not fit the phase or document
inline constexpr std::uint8_t NO_REQUESTED_DATA = 0x08;              // nothing (more) to give back
inline constexpr std::uint8_t BAD_PARAMETER = 0x09;
inline constexpr std::uint8_t TLV_TOO_BIG = 0x10;
inline constexpr std::uint8_t SESSION_OVER_24H = 0x16;
inline constexpr std::uint8_t MARKING_SEQUENCE = 0xA1;     // marking commands out of order
inline constexpr std::uint8_t MARKING_STORAGE_FULL = 0xA3;
inline constexpr std::uint8_t UNCHECKED_MARKING_CODE = 0xAE;
}  // namespace fs_result

enum class FsPhase : std::uint8_t {
    Setup = 0x01,        // ready for registration
    Fiscal = 0x03,       // registered: documents are signed
    PostFiscal = 0x07,   // fiscal mode closed, documents still to be sent
    Archive = 0x0F,      // only the archive can be read
};

// The document the storage is building (FF01 "current document").
enum class FsOpenDocument : std::uint8_t {
    None = 0x00,
    Registration = 0x01,
    OpenSession = 0x02,
    Receipt = 0x04,
    CloseSession = 0x08,
    CloseFiscalMode = 0x10,
    Reregistration = 0x12,
    CalculationReport = 0x13,
    Correction = 0x14,
};

// Fiscal document types as FF0A reports them.
namespace fs_doc {
inline constexpr std::uint8_t REGISTRATION = 1;
inline constexpr std::uint8_t OPEN_SESSION = 2;
inline constexpr std::uint8_t RECEIPT = 3;
inline constexpr std::uint8_t FORM = 4;  // a strict-accountability form, answered as a receipt
inline constexpr std::uint8_t CLOSE_SESSION = 5;
inline constexpr std::uint8_t CLOSE_FISCAL_MODE = 6;
inline constexpr std::uint8_t REREGISTRATION = 11;
inline constexpr std::uint8_t CALCULATION_REPORT = 21;
inline constexpr std::uint8_t CORRECTION = 31;
}  // namespace fs_doc

// The five bytes of a fiscal-storage date and time: year - 2000, month, day, hour, minute.
using FsDateTime = std::array<std::uint8_t, 5>;

// What newer storages add to a registration: FF0A answers it after the work mode (a
// registration: the extended work mode and operator INN, 13 bytes; a re-registration: those and
// the extended reason code instead of the one-byte reason, 17 bytes), and the long form of FF09
// and FF4C carries it.
struct FsRegistrationExtension {
    std::uint8_t workModeEx = 0;
    std::string ofdInn;  // 12 bytes, blank-padded
    std::uint32_t reasonEx = 0;
};

struct FsRegistration {
    std::string inn;  // 12 bytes, blank-padded
    std::string rnm;  // 20 bytes, blank-padded
    std::uint8_t taxSystems = 1;
    std::uint8_t workMode = 0;
    std::uint8_t reason = 0;  // re-registrations only
    std::optional<FsRegistrationExtension> extension;
};

// One signed document.
struct FsDocument {
    std::uint32_t number = 0;
    std::uint8_t type = 0;
    FsDateTime dateTime{};
    std::uint32_t fiscalSign = 0;
    bool ticketReceived = false;
    Bytes ticket;                      // the operator's answer once it came
    FsDateTime ticketDateTime{};
    std::uint16_t sessionNumber = 0;   // sessions
    std::uint8_t operationType = 0;    // receipts and corrections
    std::uint64_t amount = 0;          // receipts and corrections
    FsRegistration registration;       // registrations
    std::uint32_t unconfirmedCount = 0;     // calculation reports
    FsDateTime firstUnconfirmed{};          // calculation reports
    bool firstUnconfirmedTime = true;       // FF0A sends its hour and minute, not the date alone
    Bytes tlv;  // the document's TLV data as FF3B hands it out, block by block
};

// One item of the receipt being built.
struct FsItem {
    std::uint8_t operationType = 0;
    std::uint64_t quantity = 0;   // millionths
    std::uint64_t price = 0;
    std::uint64_t sum = 0;
    std::uint64_t taxValue = 0;
    std::uint8_t taxRate = 0;
    std::uint8_t department = 0;
    std::uint8_t paymentMethod = 0;
    std::uint8_t paymentItem = 0;
    Bytes text;          // Windows-1251, as sent
    Bytes operationTlv;  // written by FF4D after the item
    Bytes markingCode;   // bound by FF67 before the item
};

struct FsReceipt {
    std::uint8_t operationType = 0;
    std::vector<FsItem> items;
    bool openedByRegister = false;  // by 0x8D, so the register's closings end it too
    bool correction = false;        // by 0x8D with bit 7: signed as a correction receipt (31)

    std::uint8_t documentType() const;
};

// The storage's exchange buffer towards the fiscal data operator.
struct FsOperatorBuffer {
    // Block sizes the storage asks for when it is read (FF30) and written (FF32).
    std::uint8_t readBlockSize = 128;
    std::uint8_t writeBlockSize = 128;
    // The message waiting for the operator. Unset: made from the first document without a
    // ticket (its number, then its TLV data), padded with zero bytes to `messageLength`.
    std::optional<Bytes> message;
    std::size_t messageLength = 0;
    // The operator's answer being written.
    std::optional<std::size_t> incomingSize;
    Bytes incoming;
    std::vector<bool> incomingFilled;
};

// What the marking-code server answers when a code is checked.
enum class MarkingServerAnswer {
    NoBlock,     // no server answer at all (offline check)
    Ok,          // error 0, a status and TLV data
    Code20,      // error 0x20 with a status
    OtherError,  // `otherError` alone
};

// The forms of the FF67 answer.
enum class AssignAnswer {
    AsAsked,   // the check result of a checked code, when the request carried the item marker
    Extended,  // the check result always: the code's own, or the server's answer of now
    Short,     // the marking types alone
};
struct FsMarkingCheck {
    Bytes code;
    std::uint8_t itemStatus = 0;
    std::uint8_t checkMode = 0;
    Bytes answer;  // local result, local error, marking type, n, the server block
};

struct FsMarking {
    MarkingServerAnswer serverAnswer = MarkingServerAnswer::Ok;
    std::uint8_t otherError = 0x03;
    std::uint8_t serverStatus = 0x0F;
    Bytes serverTlv{0x3A, 0x08, 0x01, 0x00, 0x0F};  // tag 2106, one byte
    std::uint8_t markingType = 0x05;
    std::uint16_t assignedMarkingType = 0x444D;
    std::uint8_t extendedMarkingType = 0x00;
    std::size_t storageSize = 16;  // how many check results the storage keeps

    std::optional<FsMarkingCheck> pending;     // checked, not yet accepted or declined
    std::vector<FsMarkingCheck> accepted;      // accepted, not yet bound to an item
    std::optional<FsMarkingCheck> assigned;    // bound by FF67, waiting for its item
    std::size_t realizations = 0;              // marked items in the open receipt
    // Whether FF67 answers the check result (four bytes, then the server's part) after the
    // marking types.
    AssignAnswer assignAnswer = AssignAnswer::AsAsked;
};

struct FsNotification {
    std::uint32_t number = 0;
    FsDateTime dateTime{};
    Bytes data;
};

struct FsNotifications {
    std::deque<FsNotification> queue;
    std::uint32_t nextNumber = 1;
    std::uint16_t blockSize = 128;  // the largest block FF72 hands out
    bool loading = false;           // FF71 ran
    std::size_t readOffset = 0;
};

// How FF3B hands a document out.
struct FsTlvReading {
    std::size_t blockSize = 0;    // bytes per block; 0: one whole TLV per block
    std::size_t surplus = 0;      // zero bytes handed out past the document, beyond its length
    bool emptyAtEnd = false;      // once everything is out: answer 0 with no bytes (and keep
                                  // showing data output) instead of refusing
    std::size_t refuseBlock = 0;  // the block of each transfer (from 1) refused with BAD_STATE; 0: none
};

struct FiscalStorage {
    std::string serial = "9999078900012345";
    std::string softwareVersion = "fn-emu 1.2      ";  // 16 bytes
    std::uint8_t softwareType = 1;                    // serial (fiscal) software
    std::string implementation = "FN-EMULATOR";       // ASCII, so CP866 as it stands
    FsDateTime validUntil{30, 12, 31, 0, 0};
    std::uint8_t registrationsLeft = 29;
    std::uint8_t warnings = 0;
    std::uint32_t freeMemory1 = 250000;
    std::uint32_t freeMemory2 = 1000;
    std::size_t maxDocumentTlv = 32768;

    FsPhase phase = FsPhase::Fiscal;
    FsOpenDocument openDocument = FsOpenDocument::None;
    bool documentData = false;  // TLV data came for the open document

    bool sessionOpen = false;
    std::uint16_t sessionNumber = 0;
    std::uint16_t receiptNumber = 0;  // receipts of the current session
    std::chrono::system_clock::time_point sessionOpenedAt{};

    std::uint32_t lastDocumentNumber = 0;
    std::map<std::uint32_t, FsDocument> documents;
    std::vector<std::uint32_t> registrations;  // document numbers, in order

    std::optional<FsReceipt> receipt;
    Bytes documentTlv;  // FF0C data for the document being built
    // FF4D data on a platform register (model parameter 23), which sends a position's tags
    // before the position: it belongs to the next FF46.
    Bytes waitingOperationTlv;

    // FF3A/FF3B reading, and FF0E with tag 0xFFFF, which starts reading the whole
    // registration document: the document being handed out, how far, in how many blocks.
    std::optional<std::uint32_t> tlvDocument;
    std::size_t tlvOffset = 0;
    std::size_t tlvBlocksRead = 0;
    FsTlvReading tlvReading;

    std::uint32_t randomCounter = 0;

    // FF09 and FF4C answer the long form (64 bytes, with the registration's extension) instead
    // of the short one (48 bytes).
    bool longRegistrationResults = false;
    // What FE F4 answers: the four non-resettable totals.
    std::array<std::uint64_t, 4> nonResettableTotals{1234567, 0, 89000, 0};
    // The data byte of the update service's support answer (FE 0F); none: the answer has no data.
    std::optional<std::uint8_t> osuSupport = 1;

    FsOperatorBuffer buffer;
    FsMarking marking;
    FsNotifications notifications;

    // A fresh storage is registered and holds its registration report as document 1.
    FiscalStorage();

    const FsDocument* find(std::uint32_t number) const;
    // A document transfer has data left to hand out (the register shows mode 1, data output).
    bool tlvTransferPending() const;
    // Documents without the operator's ticket, oldest first.
    std::vector<const FsDocument*> unconfirmed() const;
};

// The storage's clock: the host's clock moved by the register's offset.
FsDateTime fsDateTime(std::chrono::system_clock::time_point when);

struct RegisterState;

// Signs and stores a document built by a command: numbers it, dates it, signs it, appends the
// TLV data written for it, and ends the open document. Returns the stored document.
const FsDocument& issueDocument(RegisterState& reg, FsDocument doc);

// For the register's own session commands: the session opening (after FF41) and closing (after
// FF42) that the register's shift commands complete. They answer a result code.
std::uint8_t fsCompleteOpenSession(RegisterState& reg);
std::uint8_t fsCompleteCloseSession(RegisterState& reg);

// For the register's own receipt commands: signs the receipt they closed (operation type 1 sale,
// 2 return of a sale, 3 buy, 4 return of a buy; the total paid) with whatever TLV data came for
// it, counts it in the session and returns the stored document. The register has checked the
// receipt already, so nothing is refused here.
const FsDocument& fsRecordReceipt(RegisterState& reg, std::uint8_t operationType, std::uint64_t total);

// The register's receipt opening (0x8D) opens the storage's receipt too (operation type as
// for fsRecordReceipt), so the TLV data (FF0C) and the items (FF46) that follow belong to that
// one receipt. Nothing happens when the storage is building another document.
void fsOpenReceipt(RegisterState& reg, std::uint8_t operationType, bool correction);
// Whether the storage's receipt was opened by 0x8D and is still open.
bool fsReceiptOpenedByRegister(const RegisterState& reg);
// Ends the storage's receipt without a document (the register's cancelling).
void fsDropReceipt(RegisterState& reg);

// The text of a result the fiscal storage or the settings tables answer with; "Unknown error"
// for any other.
std::string_view fsErrorText(std::uint8_t code);

// The check value that confirms a notification was read whole (FF73): CRC-16/CCITT-FALSE of
// its data.
std::uint16_t fsNotificationCheck(const Bytes& data);

}  // namespace orvanta::emulator
