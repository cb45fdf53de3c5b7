// State, settings, tables, service and raw commands.
#include "device/protocol/commands/device_time.hpp"
#include "device/protocol/facade/facade_body.hpp"

namespace orvanta {

using facade::Utf8Text;

// A register error comes back in this same structure, so check the result code before using the
// other fields.
ReadShortStatusCommandFields NativeFiscalPrinter::readShortStatus() {
    return execute<TemplatePasswordCommand<0x10, ReadShortStatusCommandFields>>();
}

ReadLongStatusCommandFields NativeFiscalPrinter::readLongStatus() {
    return execute<TemplatePasswordCommand<0x11, ReadLongStatusCommandFields>>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::beep() {
    return execute<TemplatePasswordCommand<0x13, BaseOperatorNumberResponse>>();
}

BaseResponse NativeFiscalPrinter::setExchangeOptions(std::uint8_t port, std::uint8_t baudRateCode,
                                                     std::int64_t timeoutMs) {
    // Reduces the milliseconds to a one-byte code before execute, so a timeout that cannot be
    // encoded throws with nothing sent. The 64-bit parameter lets an oversized value reach that
    // check instead of being cut on the way in.
    const std::uint8_t timeoutCode = encodeExchangeTimeout(timeoutMs);
    return execute<SetExchangeOptionsCommand>(port, baudRateCode, timeoutCode);
}

GetExchangeOptionsCommand::Fields NativeFiscalPrinter::getExchangeOptions(std::uint8_t port) {
    return execute<GetExchangeOptionsCommand>(port);
}

BaseResponse NativeFiscalPrinter::resetSettings() { return execute<TemplateBaseCommand<0x16, BaseResponse>>(); }

BaseOperatorNumberResponse NativeFiscalPrinter::test(std::uint8_t runningPeriod) {
    return execute<TestCommand>(runningPeriod);
}

// The type of value selects the overload. A plain int or a std::uint8_t fits the 32-bit and 64-bit
// versions equally well and does not compile, so callers must name the width.
BaseResponse NativeFiscalPrinter::writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                             const std::string& value, std::uint32_t size, bool secretValue) {
    return execute<WriteTableCommand>(table, row, field, value, size, secretValue);
}

BaseResponse NativeFiscalPrinter::writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                             std::uint32_t value, std::uint32_t size, bool secretValue) {
    return execute<WriteTableCommand>(table, row, field, value, size, secretValue);
}

// Needed for values above 32 bits: 4294967296 takes five bytes and would turn into 0 in the 32-bit
// overload.
BaseResponse NativeFiscalPrinter::writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                             std::uint64_t value, std::uint32_t size, bool secretValue) {
    return execute<WriteTableCommand>(table, row, field, value, size, secretValue);
}

ReadTableCommand::Fields NativeFiscalPrinter::readTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                                        std::uint8_t numeric, std::uint32_t size, bool secretValue) {
    // A wrong numeric or size does not change what is asked of the register, only how its answer
    // is read.
    return execute<ReadTableCommand>(table, row, field, numeric, size, secretValue);
}

BaseResponse NativeFiscalPrinter::setPointPosition(std::uint8_t position) {
    return execute<SetPointPositionCommand>(position);
}

BaseResponse NativeFiscalPrinter::timeProgramm(TimePoint time) {
    // Only the time goes out here; the date needs dateProgramm. Use one TimePoint for both, since
    // two clock readings around midnight could pair 23:59:59 with the next day's date.
    const DeviceTime deviceTime = toDeviceTime(time);
    return execute<TimeProgrammCommand>(deviceTime);
}

BaseResponse NativeFiscalPrinter::dateProgramm(TimePoint date) {
    const DeviceDate deviceDate = toDeviceDate(date);
    return execute<DateProgrammCommand>(deviceDate);
}

// Nothing is remembered from dateProgramm, so the caller has to pass the date again.
BaseResponse NativeFiscalPrinter::dateConfirmation(TimePoint date) {
    const DeviceDate deviceDate = toDeviceDate(date);
    return execute<DateConfirmationCommand>(deviceDate);
}

BaseResponse NativeFiscalPrinter::initTables() { return execute<TemplatePasswordCommand<0x24, BaseResponse>>(); }

ReadFontParametrsCommand::Fields NativeFiscalPrinter::readFontParametrs(std::uint8_t font) {
    return execute<ReadFontParametrsCommand>(font);
}

// Takes the same protocol lock as other commands, so it waits while another thread's command is
// still in progress.
BaseOperatorNumberResponse NativeFiscalPrinter::interruptTest() {
    return execute<TemplatePasswordCommand<0x2B, BaseOperatorNumberResponse>>();
}

TableStructureCommand::Fields NativeFiscalPrinter::tableStructure(std::uint8_t table) {
    return execute<TableStructureCommand>(table);
}

TableFieldStructureCommand::Fields NativeFiscalPrinter::tableFieldStructure(std::uint8_t table, std::uint8_t field) {
    return execute<TableFieldStructureCommand>(table, field);
}

BaseResponse NativeFiscalPrinter::setSerialNumber(const std::string& serialNumber) {
    // The Utf8Text wrapper marks the string for conversion to Windows-1251 inside execute.
    // writeTable passes its string without it, which is why its bytes go unconverted.
    return execute<SetSerialNumberCommand>(Utf8Text{serialNumber});
}

GetErrorDescriptionCommand::Fields NativeFiscalPrinter::getErrorDescription(std::uint8_t errorCode) {
    return execute<GetErrorDescriptionCommand>(errorCode);
}

GetErrorDescriptionCommand::Fields NativeFiscalPrinter::getLastErrorDescription() {
    // Reuses the answer fields of GetErrorDescriptionCommand but not its record, because this
    // command takes no error code.
    return execute<TemplateBaseCommand<0x6B, GetErrorDescriptionCommand::Fields>>();
}

ReadShortIBMPrinterStatusCommandFields NativeFiscalPrinter::readShortIBMPrinterStatus() {
    return execute<TemplatePasswordCommand<0xD1, ReadShortIBMPrinterStatusCommandFields>>();
}

BaseResponse NativeFiscalPrinter::setNewSCPassword(std::uint32_t newPassword) {
    // Leaves password_ as it was; the new value travels only as an argument of this command.
    return execute<SetNewSCPasswordCommand>(newPassword);
}

GetDeviceModelWideCommandFields NativeFiscalPrinter::getDeviceModelWide() {
    // execute deduces its argument types, so the braces keep this a single byte; a bare 1 would
    // arrive as an int.
    return execute<GetDeviceModelWideCommand>(std::uint8_t{1});
}

GetDeviceModelCommandFields NativeFiscalPrinter::getDeviceModel() {
    return execute<TemplateBaseCommand<0xFC, GetDeviceModelCommandFields>>();
}

// The facade keeps no flag for either mode, so a caller that switches one on must also switch it
// off, on its error paths too.
BaseResponse NativeFiscalPrinter::plainTransferModeOn() { return execute<PlainTransferModeOnCommand>(); }
BaseResponse NativeFiscalPrinter::plainTransferModeOff() { return execute<PlainTransferModeOffCommand>(); }
BaseResponse NativeFiscalPrinter::startBlockingMode() { return execute<StartBlockingModeCommand>(); }
BaseResponse NativeFiscalPrinter::stopBlockingMode() { return execute<StopBlockingModeCommand>(); }

ReadBootloaderVersionCommand::Fields NativeFiscalPrinter::readBootloaderVersion() {
    return execute<ReadBootloaderVersionCommand>();
}

BaseResponse NativeFiscalPrinter::reboot() { return execute<RebootCommand>(); }

ReadNonResettableAmountsCommand::Fields NativeFiscalPrinter::readNonResettableAmounts() {
    return execute<ReadNonResettableAmountsCommand>();
}

BaseResponse NativeFiscalPrinter::programFactorySerial(const std::string& serialNumber) {
    return execute<ProgramFactorySerial>(Utf8Text{serialNumber});
}

ProtocolRiderCommand::Fields NativeFiscalPrinter::protocolRider(const Bytes& command) {
    // Delegates so that both overloads share one path. An empty vector arrives as size 0 and is
    // refused there, whatever data() returns.
    return protocolRider(command.data(), static_cast<std::uint32_t>(command.size()));
}

ProtocolRiderCommand::Fields NativeFiscalPrinter::protocolRider(const std::uint8_t* command, std::uint32_t size) {
    // The bytes are the complete command and password_ is not added, so a command that needs a
    // password must already contain it, and setPassword or a PasswordGuard has no effect on it.
    return execute<ProtocolRiderCommand>(command, std::size_t{size});
}

}  // namespace orvanta
