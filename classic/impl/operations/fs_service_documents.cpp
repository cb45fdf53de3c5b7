// The fiscal storage's service documents: the registration and re-registration reports, the
// report on the state of calculations, the closing of the fiscal mode, the correction receipts,
// and cancelling or resetting the storage's open document.
//
// A document is begun, may then take requisites from the tag operations, and is built by one
// command that answers its number and fiscal sign. Every check runs before anything is sent,
// in a fixed order, so the first bad value names the failure; most of these documents cannot
// be taken back once the storage has signed them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using orvanta::NativeFiscalPrinter;
using Impl = classic_interface::Impl;

std::int32_t bitsOf(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// A begin step or a state change of the storage: no arguments, nothing in the answer.
using StorageStep = orvanta::BaseResponse (NativeFiscalPrinter::*)();

void runStorageStep(Impl& impl, StorageStep step) {
    auto& printer = impl.device->nativePrinter();
    impl.processResult(((*printer).*step)());
}

// The registration texts as the command carries them: the facade would cut a longer text to
// its field, which would register another taxpayer or register number for good.
constexpr std::size_t kInnField = 12;
constexpr std::size_t kRegistrationNumberField = 20;

const std::string& fittingText(const Property<std::string>& property, std::size_t field) {
    if (orvanta::toDeviceText(property.get()).size() > field) orvanta::throwInvalidProperty(property.name());
    return property.get();
}

struct RegistrationTexts {
    explicit RegistrationTexts(const Impl& impl)
        : inn(fittingText(impl.INN, kInnField)),
          registrationNumber(fittingText(impl.KKTRegistrationNumber, kRegistrationNumberField)) {}
    const std::string& inn;
    const std::string& registrationNumber;
};

void writeDocument(Impl& impl, std::uint32_t documentNumber, std::uint32_t fiscalSign) {
    impl.DocumentNumber.set(bitsOf(documentNumber));
    impl.writeFiscalSign(fiscalSign);
}

// Both correction builds: their answers carry no operator number, so 0 is what it becomes.
void writeCorrection(Impl& impl, const orvanta::GenerateFsCorrectionReceiptCommandFields& answer) {
    impl.processResult(answer);
    impl.OperatorNumber.set(0);
    impl.ReceiptNumber.set(answer.receiptNumber);
    writeDocument(impl, answer.documentNumber, answer.fiscalSign);
}

orvanta::Amount5 correctionAmount(const Property<std::int64_t>& sum) {
    return orvanta::toWireNumber<5>(static_cast<std::uint64_t>(orvanta::checkedTenDigits(sum.get(), sum.name())));
}

}  // namespace

void classic_interface::Impl::FNBeginRegistrationReport() {
    auto& printer = device->nativePrinter();
    const auto type = orvanta::checkedByteProperty(ReportTypeInt, ReportTypeInt.name());
    processResult(printer->startKktReport(type));
}

void classic_interface::Impl::FNBuildRegistrationReport() {
    auto& printer = device->nativePrinter();
    const auto workMode = orvanta::checkedByteProperty(WorkMode, WorkMode.name());
    const auto taxType = orvanta::checkedByteProperty(TaxType, TaxType.name());
    const RegistrationTexts texts(*this);
    const auto answer = printer->generateKktReport(texts.inn, texts.registrationNumber, taxType, workMode);
    processResult(answer);
    writeDocument(*this, answer.documentNumber, answer.fiscalSign);
}

void classic_interface::Impl::FNBuildReregistrationReport() {
    auto& printer = device->nativePrinter();
    const auto reason = orvanta::checkedByteProperty(RegistrationReasonCode, RegistrationReasonCode.name());
    const auto workMode = orvanta::checkedByteProperty(WorkMode, WorkMode.name());
    const auto taxType = orvanta::checkedByteProperty(TaxType, TaxType.name());
    const RegistrationTexts texts(*this);
    const auto answer = printer->generateNewKktReport(texts.inn, texts.registrationNumber, taxType, workMode, reason);
    processResult(answer);
    writeDocument(*this, answer.documentNumber, answer.fiscalSign);
}

void classic_interface::Impl::FNBeginCalculationStateReport() {
    runStorageStep(*this, &NativeFiscalPrinter::startFsCalculationReport);
}

void classic_interface::Impl::FNBuildCalculationStateReport() {
    const auto answer = device->nativePrinter()->generateFsCalculationReport();
    processResult(answer);
    writeDocument(*this, answer.documentNumber, answer.fiscalSign);
    DocumentCount.set(bitsOf(answer.unconfirmedCount));
    Date.set(orvanta::fsDateToTime(answer.firstUnconfirmedDate));
}

void classic_interface::Impl::FNBeginCloseFiscalMode() {
    runStorageStep(*this, &NativeFiscalPrinter::startCloseFsFiscalMode);
}

// The two numbers after the operator's are left where they are: the document is found by
// its number through the document search when it is wanted.
void classic_interface::Impl::FNCloseFiscalMode() { updateOperatorNumber(device->nativePrinter()->closeFsFiscalMode()); }

void classic_interface::Impl::FNCancelDocument() { runStorageStep(*this, &NativeFiscalPrinter::cancelFsDocument); }

void classic_interface::Impl::FNResetState() {
    auto& printer = device->nativePrinter();
    processResult(printer->resetFsState(orvanta::checkedByteProperty(RequestType, RequestType.name())));
}

void classic_interface::Impl::FNBeginCorrectionReceipt() {
    autoOpenSession();
    runStorageStep(*this, &NativeFiscalPrinter::startFsCorrectionReceipt);
}

// The receipt type with its highest bit set marks a correction. Unlike the ordinary opening,
// a register without the command fails it: a correction cannot be opened by its first line.
void classic_interface::Impl::FNOpenCheckCorrection() {
    constexpr std::uint8_t kCorrectionBit = 0x80;
    autoOpenSession();
    const auto type = orvanta::checkedByteProperty(CheckType, CheckType.name());
    updateOperatorNumber(device->nativePrinter()->openCheck(static_cast<std::uint8_t>(type | kCorrectionBit)));
}

void classic_interface::Impl::FNBuildCorrectionReceipt() {
    autoOpenSession();
    auto& printer = device->nativePrinter();
    const auto type = orvanta::checkedByteProperty(CheckType, CheckType.name());
    const auto amount = correctionAmount(Summ1);
    writeCorrection(*this, printer->generateFsCorrectionReceipt(amount, type));
}

// The calculation sign is judged before the session is opened: a correction of a kind the
// storage does not know must not leave a new day behind.
void classic_interface::Impl::FNBuildCorrectionReceipt2() {
    constexpr std::int32_t kIncome = 1;
    constexpr std::int32_t kExpense = 3;
    const std::int32_t sign = CalculationSign.get();
    if (sign != kIncome && sign != kExpense) throw orvanta::OutOfRangeException("Invalid CalculationSign value");
    autoOpenSession();
    auto& printer = device->nativePrinter();
    const auto taxType = orvanta::checkedByteProperty(TaxType, TaxType.name());
    const std::int32_t correctionType = CorrectionType.get();
    if (correctionType < 0 || correctionType > 1) orvanta::throwInvalidProperty(CorrectionType.name());
    const std::array<const Property<std::int64_t>*, 12> sums{&Summ1, &Summ2, &Summ3, &Summ4,  &Summ5,  &Summ6,
                                                              &Summ7, &Summ8, &Summ9, &Summ10, &Summ11, &Summ12};
    // Checked from the last to the first, so the highest bad amount is the one named.
    std::array<orvanta::Amount5, 12> amounts{};
    for (std::size_t i = sums.size(); i-- > 0;) amounts[i] = correctionAmount(*sums[i]);
    writeCorrection(*this, printer->generateFsCorrectionReceipt2(static_cast<std::uint8_t>(correctionType),
                                                                 static_cast<std::uint8_t>(sign), amounts, taxType));
}
