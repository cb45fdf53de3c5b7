// Documents of the fiscal storage found by their number: as properties (the document search and
// the registration results), as text or JSON of all their requisites, as the data operator's
// ticket, and as the text of a receipt's QR code. A refused command ends the operation in
// processResult, before anything of its answer is written.
#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

using Impl = classic_interface::Impl;
using Found = orvanta::FindFiscalDocOnNumberCommand::Fields;

std::int32_t bitsOf(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::string fromCp1251(const std::string& text) { return ventrix::cp1251ToUtf8(text); }
std::uint32_t documentNumberOf(const Impl& impl) { return static_cast<std::uint32_t>(impl.DocumentNumber.get()); }

// What the search writes of each type's own part of the answer.
void innAndNumberPart(Impl& impl, const Found& found) {
    impl.INN.set(fromCp1251(found.inn));
    impl.KKTRegistrationNumber.set(fromCp1251(found.registrationNumber));
}

void registrationPart(Impl& impl, const Found& found) {
    innAndNumberPart(impl, found);
    impl.TaxType.set(found.taxSystems);
    impl.WorkMode.set(found.workMode);
    impl.WorkModeEx.set(found.workModeEx);
    impl.INNOFD.set(fromCp1251(found.ofdInn));
}

void sessionPart(Impl& impl, const Found& found) { impl.SessionNumber.set(found.sessionNumber); }

void receiptPart(Impl& impl, const Found& found) {
    impl.OperationType.set(found.operationType);
    impl.Summ1.set(static_cast<std::int64_t>(orvanta::fromWireNumber(found.amount)));
}

void reregistrationPart(Impl& impl, const Found& found) {
    innAndNumberPart(impl, found);
    impl.TaxType.set(found.taxSystems);
    impl.WorkMode.set(found.workMode);
    impl.RegistrationReasonCode.set(found.registrationReasonCode);
    impl.WorkModeEx.set(found.workModeEx);
    impl.INNOFD.set(fromCp1251(found.ofdInn));
    impl.RegistrationReasonCodeEx.set(bitsOf(found.registrationReasonCodeEx));
}

void calculationReportPart(Impl& impl, const Found& found) {
    impl.Time2.set(orvanta::fsDateTimeToTime(found.firstUnconfirmedDateTime));
    impl.Date2 = impl.Time2;
    impl.DocumentCount.set(bitsOf(found.unconfirmedCount));
}

struct TypePart {
    std::int32_t type;
    void (*write)(Impl&, const Found&);
};
constexpr std::array kTypeParts{
    TypePart{1, registrationPart},       TypePart{2, sessionPart},     TypePart{3, receiptPart},
    TypePart{4, receiptPart},            TypePart{5, sessionPart},     TypePart{6, innAndNumberPart},
    TypePart{11, reregistrationPart},    TypePart{21, calculationReportPart}, TypePart{31, receiptPart},
};

// Only receipts have a QR code.
constexpr std::uint8_t kReceiptType = 3;

}  // namespace

void classic_interface::Impl::writeFiscalSign(std::uint32_t sign) {
    FiscalSign.set(bitsOf(sign));
    FiscalSignAsString.set(std::to_string(static_cast<std::uint32_t>(FiscalSign.get())));
}

// The common part is written before the type is looked at, so a type the driver does not know
// still shows what it is.
void classic_interface::Impl::FNFindDocument() {
    const auto found = device->nativePrinter()->findFiscalDocOnNumber(documentNumberOf(*this));
    processResult(found);
    OFDTicketReceived.set(found.ofdTicketReceived != 0);
    DocumentType.set(found.documentType);
    writeTimeThenDate(found.dateTime);
    DocumentNumber.set(bitsOf(found.documentNumber));
    writeFiscalSign(found.fiscalSign);
    const std::int32_t type = DocumentType.get();
    for (const auto& part : kTypeParts) {
        if (part.type == type) return part.write(*this, found);
    }
    orvanta::throwNotSupported();
}

void classic_interface::Impl::FNGetDocumentAsString() {
    const auto document = device->readDocumentTLV(documentNumberOf(*this));
    StringForPrinting.set(dataPresentation == 1 ? orvanta::tlv::documentToJson(*document)
                                                : orvanta::tlv::dumpTLV(*document, ShowTagNumber.get()));
}

// The operator's sign is 18 bytes of any value, zero bytes included: kept exactly as received.
void classic_interface::Impl::FNGetOFDTicketByDocNumber() {
    const auto ticket = device->nativePrinter()->fsTicketRequest(documentNumberOf(*this));
    processResult(ticket);
    writeTimeThenDate(ticket.dateTime);
    FiscalSignOFD.set(std::string(ticket.ofdFiscalSign.begin(), ticket.ofdFiscalSign.end()));
    DocumentNumber.set(bitsOf(ticket.documentNumber));
}

// The serial number goes into the text as the storage sent it.
void classic_interface::Impl::FNReadFiscalBarcode() {
    const auto status = device->nativePrinter()->getFsStatus();
    processResult(status);
    const auto found = device->nativePrinter()->findFiscalDocOnNumber(documentNumberOf(*this));
    processResult(found);
    if (found.documentType != kReceiptType) orvanta::throwInvalidProperty(DocumentType.name());
    const auto& when = found.dateTime;
    const std::uint64_t amount = orvanta::fromWireNumber(found.amount);
    BarCode.set(fmt::format("t={:04}{:02}{:02}T{:02}{:02}&s={}.{:02}&fn={}&i={}&fp={}&n={}", 2000 + when[0], when[1],
                            when[2], when[3], when[4], amount / 100, amount % 100, status.serialNumber,
                            found.documentNumber, found.fiscalSign, found.operationType));
}

namespace {

// Both forms of the registration results: the short one has no extended fields, the long one
// no reason code, and what a form lacks is written as 0 or empty.
void writeFiscalizationResult(Impl& impl, const orvanta::FsFiscalResultsResponse& results) {
    impl.processResult(results);
    impl.writeTimeThenDate(results.dateTime);
    impl.INN.set(fromCp1251(results.inn));
    impl.KKTRegistrationNumber.set(fromCp1251(results.registrationNumber));
    impl.TaxType.set(results.taxSystems);
    impl.WorkMode.set(results.workMode);
    impl.RegistrationReasonCode.set(results.longForm ? 0 : results.registrationReasonCode);
    impl.DocumentNumber.set(bitsOf(results.documentNumber));
    impl.writeFiscalSign(results.fiscalSign);
    impl.INNOFD.set(results.longForm ? fromCp1251(results.ofdInn) : std::string());
    impl.WorkModeEx.set(results.longForm ? results.workModeEx : 0);
    impl.RegistrationReasonCodeEx.set(results.longForm ? bitsOf(results.registrationReasonCodeEx) : 0);
}

}  // namespace

void classic_interface::Impl::FNGetFiscalizationResult() {
    writeFiscalizationResult(*this, device->nativePrinter()->getFsFiscalResults());
}

void classic_interface::Impl::FNGetFiscalizationResultByNumber() {
    const auto& printer = device->nativePrinter();
    const std::uint8_t number = orvanta::checkedByteProperty(RegistrationNumber, RegistrationNumber.name());
    writeFiscalizationResult(*this, printer->getFsFiscalResults2(number));
}
