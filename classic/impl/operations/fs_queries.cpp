// What the fiscal storage says about itself: its phase and warnings, serial number, software,
// validity, session, exchange with the data operator and the marking server, sizes and
// non-resettable totals, its implementation text, a random sequence and the authorization.
//
// Each status query is one row: the facade method that asks, then the answer's fields in the
// order they are written, each with its property and conversion. A refused command ends the
// operation in processResult, before anything is written.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

using Impl = classic_interface::Impl;
using orvanta::NativeFiscalPrinter;

// Conversions of answer fields into property values. Unsigned fields of 8 and 16 bits widen
// by themselves; 32-bit ones keep their bits in the signed records.
std::int32_t bitsOf(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::string fromCp1251(const std::string& text) { return ventrix::cp1251ToUtf8(text); }
std::string fromCp866Trimmed(const std::string& text) {
    std::string utf8 = ventrix::cp866ToUtf8(text);
    orvanta::trimLeft(utf8);
    orvanta::trimRight(utf8);
    return utf8;
}
template <std::size_t Index>
std::int64_t totalOf(const std::array<std::uint64_t, 4>& totals) {
    return static_cast<std::int64_t>(totals[Index]);
}

// One answer field into one property, converted when the row names a conversion.
template <auto Field, auto Target, auto Convert = nullptr>
struct Into {
    template <class Answer>
    static void write(Impl& impl, const Answer& answer) {
        if constexpr (std::is_null_pointer_v<decltype(Convert)>) {
            (impl.*Target).set(answer.*Field);
        } else {
            (impl.*Target).set(Convert(answer.*Field));
        }
    }
};

// A fiscal-storage date and time into Time, then Date the same.
template <auto Field>
struct IntoTimeThenDate {
    template <class Answer>
    static void write(Impl& impl, const Answer& answer) {
        impl.writeTimeThenDate(answer.*Field);
    }
};

// A fiscal-storage date at 00:00 into Date.
template <auto Field>
struct IntoDate {
    template <class Answer>
    static void write(Impl& impl, const Answer& answer) {
        impl.Date.set(orvanta::fsDateToTime(answer.*Field));
    }
};

// Asks with `Command`, then writes every field of the row in order.
template <auto Command, class... Fields>
void query(Impl& impl) {
    const auto answer = (impl.device->nativePrinter().get()->*Command)();
    impl.processResult(answer);
    (Fields::write(impl, answer), ...);
}

using FsStatus = orvanta::GetFsStatusCommandFields;
using FsNumber = orvanta::GetFsNumberCommandFields;
using FsVersion = orvanta::GetFsVersionInfoCommandFields;
using FsDuration = orvanta::GetFsDurationCommandFields;
using FsSession = orvanta::GetSessionParametrsCommandFields;
using FsExchange = orvanta::GetInfoExchangeStatusCommandFields;
using KmExchange = orvanta::GetMarkingItemsNotificationsExchangeStateCommandFields;
using FsWithoutTicket = orvanta::GetFdWithoutTicketCountCommandFields;
using FsDocumentSize = orvanta::FSCurrentDocumentSizeCommandFields;
using FsTotals = orvanta::ReadNonResettableAmountsCommand::Fields;
using FsImplementation = orvanta::FSImplementationCommandFields;

// The support request of the storage's update service, sent as it stands: it has no password.
const std::vector<std::uint8_t> kOsuSupportRequest{0xFE, 0x0F, 0x02, 0x00, 0x00, 0x00};

// The authorization carries exactly one block.
constexpr std::size_t kAuthDataSize = std::tuple_size_v<NativeFiscalPrinter::AuthorizationBlock>;

}  // namespace

void classic_interface::Impl::writeTimeThenDate(const orvanta::FsDateTime& dateTime) {
    Time.set(orvanta::fsDateTimeToTime(dateTime));
    Date = Time;
}

void classic_interface::Impl::FNGetStatus() {
    query<&NativeFiscalPrinter::getFsStatus,
          Into<&FsStatus::lifePhase, &Impl::FNLifeState>,
          Into<&FsStatus::currentDocument, &Impl::FNCurrentDocument>,
          Into<&FsStatus::documentData, &Impl::FNDocumentData>,
          Into<&FsStatus::sessionState, &Impl::FNSessionState>,
          Into<&FsStatus::warningFlags, &Impl::FNWarningFlags>,
          IntoTimeThenDate<&FsStatus::dateTime>,
          Into<&FsStatus::serialNumber, &Impl::SerialNumber, fromCp1251>,
          Into<&FsStatus::documentNumber, &Impl::DocumentNumber, bitsOf>>(*this);
}

void classic_interface::Impl::FNGetSerial() {
    query<&NativeFiscalPrinter::getFsNumber, Into<&FsNumber::serialNumber, &Impl::SerialNumber, fromCp1251>>(*this);
}

void classic_interface::Impl::FNGetVersion() {
    query<&NativeFiscalPrinter::getFsVersionInfo,
          Into<&FsVersion::softVersion, &Impl::FNSoftVersion, fromCp1251>,
          Into<&FsVersion::softType, &Impl::FNSoftType>>(*this);
}

void classic_interface::Impl::FNGetExpirationTime() {
    query<&NativeFiscalPrinter::getFsDuration,
          IntoDate<&FsDuration::validUntil>,
          Into<&FsDuration::freeRegistrations, &Impl::FreeRegistration>,
          Into<&FsDuration::registrationsMade, &Impl::RegistrationNumber>>(*this);
}

void classic_interface::Impl::FNGetCurrentSessionParams() {
    query<&NativeFiscalPrinter::getSessionParametrs,
          Into<&FsSession::sessionState, &Impl::FNSessionState>,
          Into<&FsSession::sessionNumber, &Impl::SessionNumber>,
          Into<&FsSession::receiptNumber, &Impl::ReceiptNumber>>(*this);
}

void classic_interface::Impl::FNGetInfoExchangeStatus() {
    query<&NativeFiscalPrinter::getInfoExchangeStatus,
          Into<&FsExchange::exchangeStatus, &Impl::InfoExchangeStatus>,
          Into<&FsExchange::messageState, &Impl::MessageState>,
          Into<&FsExchange::messageCount, &Impl::MessageCount>,
          Into<&FsExchange::firstDocumentNumber, &Impl::DocumentNumber, bitsOf>,
          IntoTimeThenDate<&FsExchange::firstDocumentDateTime>>(*this);
}

// The notification number is unsigned on the wire and stays so in its 64-bit record.
void classic_interface::Impl::FNGetKMServerExchangeStatus() {
    query<&NativeFiscalPrinter::getMarkingItemsNotificationsExchangeState,
          Into<&KmExchange::exchangeState, &Impl::MessageState>,
          Into<&KmExchange::notificationCount, &Impl::MessageCount>,
          Into<&KmExchange::firstNotificationNumber, &Impl::MessageNumber>,
          IntoTimeThenDate<&KmExchange::firstNotificationDateTime>,
          Into<&KmExchange::freeMemory, &Impl::FreeMemorySize>>(*this);
}

void classic_interface::Impl::FNGetUnconfirmedDocCount() {
    query<&NativeFiscalPrinter::getFdWithoutTicketCount, Into<&FsWithoutTicket::count, &Impl::DocumentNumber>>(*this);
}

void classic_interface::Impl::FNGetDocumentSize() {
    query<&NativeFiscalPrinter::fsCurrentDocumentSize,
          Into<&FsDocumentSize::documentSize, &Impl::DocumentSize, bitsOf>,
          Into<&FsDocumentSize::notificationSize, &Impl::NotificationSize, bitsOf>>(*this);
}

// Only whether the storage answers counts.
void classic_interface::Impl::FNGetFreeMemoryResource() { query<&NativeFiscalPrinter::getFNFreeMemory>(*this); }

void classic_interface::Impl::FNGetNonClearableSumm() {
    query<&NativeFiscalPrinter::readNonResettableAmounts,
          Into<&FsTotals::amounts, &Impl::Summ1, totalOf<0>>,
          Into<&FsTotals::amounts, &Impl::Summ2, totalOf<1>>,
          Into<&FsTotals::amounts, &Impl::Summ3, totalOf<2>>,
          Into<&FsTotals::amounts, &Impl::Summ4, totalOf<3>>>(*this);
}

void classic_interface::Impl::FNGetImplementation() {
    query<&NativeFiscalPrinter::fsImplementation,
          Into<&FsImplementation::implementation, &Impl::FNImplementation, fromCp866Trimmed>>(*this);
}

// An answer without data leaves the status as it was.
void classic_interface::Impl::FNGetOSUSupportStatus() {
    const auto answer = device->nativePrinter()->protocolRider(kOsuSupportRequest);
    processResult(answer);
    if (!answer.data.empty()) FNOSUSupportStatus.set(answer.data.front());
}

// Through the setter, so that RandomSequenceHex follows.
void classic_interface::Impl::ReadRandomSequence() {
    const auto answer = device->nativePrinter()->getFNRandomSequence();
    processResult(answer);
    Set_RandomSequence(std::vector<std::uint8_t>(answer.sequence.begin(), answer.sequence.end()));
}

// Anything but one whole block is refused before a byte is sent: the register would read a
// shorter one past its end, and a longer one would be cut without a word.
void classic_interface::Impl::Authorization() {
    const std::vector<std::uint8_t>& data = AuthData.get();
    if (data.size() != kAuthDataSize) orvanta::throwInvalidProperty(AuthData.name());
    NativeFiscalPrinter::AuthorizationBlock block{};
    std::copy(data.begin(), data.end(), block.begin());
    processResult(device->nativePrinter()->authorizeToFn(block));
}
