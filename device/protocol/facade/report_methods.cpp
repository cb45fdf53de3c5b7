// Shifts, reports, registers, dumps and the fiscal memory.
#include "device/protocol/commands/device_time.hpp"
#include "device/protocol/facade/facade_body.hpp"

namespace orvanta {

using facade::number;

namespace {
// Binds the command code at compile time, so each code gives its own command type while the answer
// type stays shared: OperatorCommand<0xE0> is TemplatePasswordCommand<0xE0,
// BaseOperatorNumberResponse>.
template <std::uint16_t Code>
using OperatorCommand = TemplatePasswordCommand<Code, BaseOperatorNumberResponse>;
}  // namespace

// These methods pass execute no arguments: the code and the answer type come from the template,
// and the password is the one current at the time of the call.
BaseOperatorNumberResponse NativeFiscalPrinter::openSession() { return execute<OperatorCommand<0xE0>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printReportWithoutCleaning() { return execute<OperatorCommand<0x40>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printReportWithCleaning() { return execute<OperatorCommand<0x41>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printDepartmentReport() { return execute<OperatorCommand<0x42>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printTaxReport() { return execute<OperatorCommand<0x43>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printCashierReport() { return execute<OperatorCommand<0x44>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printOperationRegisters() { return execute<OperatorCommand<0x2C>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printZReportInBuffer() { return execute<OperatorCommand<0xC6>>(); }
BaseOperatorNumberResponse NativeFiscalPrinter::printZReportFromBuffer() { return execute<OperatorCommand<0xC7>>(); }

// Spelled out in full because the answer is a plain BaseResponse, which the OperatorCommand alias
// does not cover.
BaseResponse NativeFiscalPrinter::resetSummary() { return execute<TemplatePasswordCommand<0x27, BaseResponse>>(); }

CashRegisterRequestCommand::Fields NativeFiscalPrinter::cashRegisterRequest(std::uint8_t registerNumber) {
    // The explicit 16-bit type selects the other overload; passing registerNumber as it is would
    // pick this same method and recurse without end. Widening loses nothing: 0xFF becomes 0x00FF.
    return cashRegisterRequest(std::uint16_t{registerNumber});
}

CashRegisterRequestCommand::Fields NativeFiscalPrinter::cashRegisterRequest(std::uint16_t registerNumber) {
    return execute<CashRegisterRequestCommand>(registerNumber);
}

OperationRegisterRequestCommand::Fields NativeFiscalPrinter::operationRegisterRequest(std::uint8_t registerNumber) {
    return execute<OperationRegisterRequestCommand>(registerNumber);
}

DumpRequestCommand::Fields NativeFiscalPrinter::dumpRequest(std::uint8_t deviceCode) {
    return execute<DumpRequestCommand>(deviceCode);
}

DumpNextDataCommandFields NativeFiscalPrinter::dumpNextData() {
    // Carries no device code or position, so the caller cannot choose here what is read;
    // dumpRequest is the call that takes a device code.
    return execute<TemplatePasswordCommand<0x02, DumpNextDataCommandFields>>();
}

BaseResponse NativeFiscalPrinter::interruptDataStream() {
    return execute<TemplatePasswordCommand<0x03, BaseResponse>>();
}

// Built on TemplateBaseCommand, not on TemplatePasswordCommand like its neighbours, so it is not
// declared as a password command.
BaseResponse NativeFiscalPrinter::initFm() { return execute<TemplateBaseCommand<0x61, BaseResponse>>(); }

GetFmRecordsSummCommand::Fields NativeFiscalPrinter::getFmRecordsSumm(std::uint8_t recordType) {
    return execute<GetFmRecordsSummCommand>(recordType);
}

GetLastFmRecordDateCommandFields NativeFiscalPrinter::getLastFmRecordDate() {
    return execute<TemplatePasswordCommand<0x63, GetLastFmRecordDateCommandFields>>();
}

RangedFiscalReportResponse NativeFiscalPrinter::getRangeDatesAndSessions() {
    return execute<TemplatePasswordCommand<0x64, RangedFiscalReportResponse>>();
}

FiscalizationResponse NativeFiscalPrinter::fiscalization(std::uint32_t newPassword, Amount5 registrationNumber,
                                                         Number6 taxpayerNumber) {
    // number() unwraps the two fixed-width values for the record. This method does not store
    // newPassword in password_, so later commands keep sending the earlier password until
    // setPassword is called.
    return execute<FiscalizationCommand>(newPassword, number(registrationNumber), number(taxpayerNumber));
}

RangedFiscalReportResponse NativeFiscalPrinter::fiscalReportOnDateRange(std::uint8_t reportType, TimePoint firstDate,
                                                                        TimePoint lastDate) {
    // Both dates are converted before execute is entered, so a date the register cannot hold
    // throws with nothing sent. Separate statements also fix the order: firstDate is checked
    // before lastDate.
    const DeviceDate first = toDeviceDate(firstDate);
    const DeviceDate last = toDeviceDate(lastDate);
    return execute<FiscalReportOnDateRangeCommand>(reportType, first, last);
}

RangedFiscalReportResponse NativeFiscalPrinter::fiscalReportOnSessionRange(std::uint8_t reportType,
                                                                           std::uint16_t firstSession,
                                                                           std::uint16_t lastSession) {
    // Session numbers need no conversion, unlike the dates above, and go on in the order given.
    return execute<FiscalReportOnSessionRangeCommand>(reportType, firstSession, lastSession);
}

BaseResponse NativeFiscalPrinter::interruptFullReport() {
    return execute<TemplatePasswordCommand<0x68, BaseResponse>>();
}

ReadFiscalizationParametrsCommand::Fields NativeFiscalPrinter::readFiscalizationParametrs(
    std::uint8_t fiscalizationNumber) {
    return execute<ReadFiscalizationParametrsCommand>(fiscalizationNumber);
}

}  // namespace orvanta
