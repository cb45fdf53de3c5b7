// The fiscal storage and marking codes.
#include "device/protocol/facade/facade_body.hpp"

namespace orvanta {

using facade::number;
using facade::numbers;
using facade::Utf8Text;

// Commands without arguments need only a code and an answer type; execute takes the lock, adds
// password_ when the command class derives from PasswordCommand, sends, and returns the decoded
// answer. The two template arguments must belong together, because the second one decides how the
// reply is read.
GetFsStatusCommandFields NativeFiscalPrinter::getFsStatus() {
    return execute<TemplatePasswordCommand<0xFF01, GetFsStatusCommandFields>>();
}

GetFsNumberCommandFields NativeFiscalPrinter::getFsNumber() {
    return execute<TemplatePasswordCommand<0xFF02, GetFsNumberCommandFields>>();
}

GetFsDurationCommandFields NativeFiscalPrinter::getFsDuration() {
    return execute<TemplatePasswordCommand<0xFF03, GetFsDurationCommandFields>>();
}

GetFsVersionInfoCommandFields NativeFiscalPrinter::getFsVersionInfo() {
    return execute<TemplatePasswordCommand<0xFF04, GetFsVersionInfoCommandFields>>();
}

// An Exception thrown while sending does not leave this call: execute stores its code in the
// result of an otherwise unfilled answer. Callers must therefore look at result, or pass the
// answer to throwIfFailed, even though nothing was thrown.
BaseResponse NativeFiscalPrinter::startKktReport(std::uint8_t reportType) {
    return execute<StartKktReportCommand>(reportType);
}

// Utf8Text marks both strings for conversion to the device's code page inside execute, under the
// lock. It holds only a reference, which is enough because the strings outlive the call. The
// command is built before execute's try block, so an exception from the conversion does reach the
// caller.
FdNumberFiscalMarkResponse NativeFiscalPrinter::generateKktReport(const std::string& taxpayerNumber,
                                                                  const std::string& registrationNumber,
                                                                  std::uint8_t taxSystem, std::uint8_t workMode) {
    return execute<GenerateKktReportCommand>(Utf8Text{taxpayerNumber}, Utf8Text{registrationNumber}, taxSystem,
                                             workMode);
}

BaseResponse NativeFiscalPrinter::resetFsState(std::uint8_t requestCode) {
    return execute<ResetFsStateCommand>(requestCode);
}

BaseResponse NativeFiscalPrinter::cancelFsDocument() {
    return execute<TemplatePasswordCommand<0xFF08, BaseResponse>>();
}

FsFiscalResultsResponse NativeFiscalPrinter::getFsFiscalResults() {
    return execute<TemplatePasswordCommand<0xFF09, FsFiscalResultsResponse>>();
}

FindFiscalDocOnNumberCommand::Fields NativeFiscalPrinter::findFiscalDocOnNumber(std::uint32_t documentNumber) {
    return execute<FindFiscalDocOnNumberCommand>(documentNumber);
}

// The bytes reach the command as given. Only arguments wrapped in Utf8Text are converted, so any
// text inside the records must already be encoded the way the device expects.
BaseResponse NativeFiscalPrinter::fsDocTLVWrite(const Bytes& tlv) { return execute<FsDocTLVWriteCommand>(tlv); }

// Answers with the same type as fsDocTLVRead, so code that handles one reply can handle the other.
FsDocTLVReadCommandFields NativeFiscalPrinter::fsGetRegTag(std::uint8_t registrationNumber, std::uint16_t tag) {
    return execute<FsGetRegTagCommand>(registrationNumber, tag);
}

GetFsBufferDataCommandFields NativeFiscalPrinter::getFsBufferData() {
    return execute<TemplatePasswordCommand<0xFF30, GetFsBufferDataCommandFields>>();
}

GetFsBufferBlockCommand::Fields NativeFiscalPrinter::getFsBufferBlock(std::uint16_t offset, std::uint8_t blockSize) {
    return execute<GetFsBufferBlockCommand>(offset, blockSize);
}

// The size is a uint16_t, so 65535 is the largest total that can be announced. The lock is
// released when this call returns; a caller that must keep other threads' commands out from
// between this and its writeFsData calls has to hold the protocol's lock around the whole
// sequence.
StartWriteFsDataCommand::Fields NativeFiscalPrinter::startWriteFsData(std::uint16_t totalSize) {
    return execute<StartWriteFsDataCommand>(totalSize);
}

// blockSize travels beside data and is not compared with data.size() here, so the caller keeps the
// two in agreement. Being one byte, it can name at most 255.
BaseResponse NativeFiscalPrinter::writeFsData(std::uint16_t offset, std::uint8_t blockSize, const Bytes& data) {
    return execute<WriteFsDataCommand>(offset, blockSize, data);
}

// Takes the arguments of generateKktReport plus a reason and returns the same answer type, but
// sends a different command.
FdNumberFiscalMarkResponse NativeFiscalPrinter::generateNewKktReport(const std::string& taxpayerNumber,
                                                                     const std::string& registrationNumber,
                                                                     std::uint8_t taxSystem, std::uint8_t workMode,
                                                                     std::uint8_t reason) {
    return execute<GenerateNewKktReportCommand>(Utf8Text{taxpayerNumber}, Utf8Text{registrationNumber}, taxSystem,
                                                workMode, reason);
}

BaseResponse NativeFiscalPrinter::startFsCorrectionReceipt() {
    return execute<TemplatePasswordCommand<0xFF35, BaseResponse>>();
}

// The sum arrives in the wire form of Amount5 and number decodes it to an integer before execute
// is entered, so this step needs no lock.
GenerateFsCorrectionReceiptCommand::Fields NativeFiscalPrinter::generateFsCorrectionReceipt(Amount5 sum,
                                                                                           std::uint8_t receiptType) {
    return execute<GenerateFsCorrectionReceiptCommand>(number(sum), receiptType);
}

// Sends the start command alone. generateFsCalculationReport is a separate command with its own
// result, so the caller has to check this one before going on.
BaseResponse NativeFiscalPrinter::startFsCalculationReport() {
    return execute<TemplatePasswordCommand<0xFF37, BaseResponse>>();
}

GenerateFsCalculationReportCommand::Fields NativeFiscalPrinter::generateFsCalculationReport() {
    return execute<GenerateFsCalculationReportCommand>();
}

GetInfoExchangeStatusCommandFields NativeFiscalPrinter::getInfoExchangeStatus() {
    return execute<TemplatePasswordCommand<0xFF39, GetInfoExchangeStatusCommandFields>>();
}

// The request and the reads that follow through fsDocTLVRead are separate commands, each under its
// own lock. fsDocTLVRead takes no document number, so another thread's request in between could
// change what is being read.
FsDocTLVRequestCommand::Fields NativeFiscalPrinter::fsDocTLVRequest(std::uint32_t documentNumber) {
    return execute<FsDocTLVRequestCommand>(documentNumber);
}

FsDocTLVReadCommandFields NativeFiscalPrinter::fsDocTLVRead() {
    return execute<TemplatePasswordCommand<0xFF3B, FsDocTLVReadCommandFields>>();
}

FsTicketRequestCommand::Fields NativeFiscalPrinter::fsTicketRequest(std::uint32_t documentNumber) {
    return execute<FsTicketRequestCommand>(documentNumber);
}

BaseResponse NativeFiscalPrinter::startCloseFsFiscalMode() {
    return execute<TemplatePasswordCommand<0xFF3D, BaseResponse>>();
}

CloseFsFiscalModeCommandFields NativeFiscalPrinter::closeFsFiscalMode() {
    return execute<TemplatePasswordCommand<0xFF3E, CloseFsFiscalModeCommandFields>>();
}

GetFdWithoutTicketCountCommandFields NativeFiscalPrinter::getFdWithoutTicketCount() {
    return execute<TemplatePasswordCommand<0xFF3F, GetFdWithoutTicketCountCommandFields>>();
}

GetSessionParametrsCommandFields NativeFiscalPrinter::getSessionParametrs() {
    return execute<TemplatePasswordCommand<0xFF40, GetSessionParametrsCommandFields>>();
}

BaseResponse NativeFiscalPrinter::startOpenSession() { return execute<TemplatePasswordCommand<0xFF41, BaseResponse>>(); }

BaseResponse NativeFiscalPrinter::startCloseSession() {
    return execute<TemplatePasswordCommand<0xFF42, BaseResponse>>();
}

// Both arrays are decoded element by element with their order kept, so the position of a sum or
// tax value is its only label. An unused position still has to be filled, since the array sizes
// are fixed at 16 and 6.
CloseFsCheckExCommand::Fields NativeFiscalPrinter::closeFsCheckEx(const std::array<Amount5, 16>& sums,
                                                                  std::uint8_t rounding,
                                                                  const std::array<Amount5, 6>& taxValues,
                                                                  std::uint8_t taxSystem, const std::string& text) {
    return execute<CloseFsCheckExCommand>(numbers(sums), rounding, numbers(taxValues), taxSystem, Utf8Text{text});
}

BaseResponse NativeFiscalPrinter::operateV2(std::uint8_t operationType, Number6 quantity, Amount5 price, Amount5 sum,
                                            Amount5 taxValue, std::uint8_t taxRate, std::uint8_t department,
                                            std::uint8_t paymentMethod, std::uint8_t paymentItem,
                                            const std::string& text) {
    // The text is converted while the item is being built, before execute takes the lock, so the
    // lock is taken here to keep toDeviceText under it. execute then locks again on the same
    // thread, which requires the lock to be recursive.
    const PrinterProtocol::Lock lock = protocol_->lock();
    // The item is filled by position and several neighbours share a type, so this order must
    // follow the fields of Item. The overload of number is chosen by argument type: Number6 for
    // the quantity, Amount5 for the three money values.
    OperateV2Command::Item item{operationType, number(quantity), number(price),  number(sum),         number(taxValue),
                                taxRate,       department,       paymentMethod, paymentItem, toDeviceText(text)};
    // The item is not used again, so it is moved and its text need not be copied on the way to the
    // command.
    return execute<OperateV2Command>(std::move(item));
}

GenerateFsCorrectionReceipt2Command::Fields NativeFiscalPrinter::generateFsCorrectionReceipt2(
    std::uint8_t correctionType, std::uint8_t calculationSign, const std::array<Amount5, 12>& sums,
    std::uint8_t taxSystem) {
    return execute<GenerateFsCorrectionReceipt2Command>(correctionType, calculationSign, numbers(sums), taxSystem);
}

// Unlike getFsFiscalResults this asks for one registration number, yet it returns the same answer
// type.
FsFiscalResultsResponse NativeFiscalPrinter::getFsFiscalResults2(std::uint8_t registrationNumber) {
    return execute<GetFsFiscalResults2Command>(registrationNumber);
}

BaseResponse NativeFiscalPrinter::fsOperationTLVWrite(const Bytes& tlv) {
    return execute<FsOperationTLVWriteCommand>(tlv);
}

// The marking code is taken as raw bytes and is not converted, while assignMark takes a string and
// converts it. The same code therefore has to be prepared differently for the two calls.
CheckMarkingItemCommand::FFD_1_2_Answer NativeFiscalPrinter::checkMarkingItem(std::uint8_t itemStatus,
                                                                              std::uint8_t checkMode,
                                                                              const Bytes& markingCode,
                                                                              const Bytes& tlv) {
    return execute<CheckMarkingItemCommand>(itemStatus, checkMode, markingCode, tlv);
}

GetFNFreeMemoryCommand::Fields NativeFiscalPrinter::getFNFreeMemory() { return execute<GetFNFreeMemoryCommand>(); }

GetFNRandomSequenceCommand::Fields NativeFiscalPrinter::getFNRandomSequence() {
    return execute<GetFNRandomSequenceCommand>();
}

BaseResponse NativeFiscalPrinter::authorizeToFn(const AuthorizationBlock& block) {
    return execute<AuthorizeToFnCommand>(block);
}

// The command wants bytes, not text, so the Utf8Text wrapper cannot be used and the conversion is
// done by hand. As in operateV2, this needs the lock before execute takes it a second time.
AssignMarkCommand::Fields NativeFiscalPrinter::assignMark(const std::string& markingCode, std::uint8_t flag) {
    const PrinterProtocol::Lock lock = protocol_->lock();
    const std::string converted = toDeviceText(markingCode);
    // Copying by iterators keeps zero bytes inside the code. The flag is reduced to a bool, so 1
    // and 2 both mean true.
    return execute<AssignMarkCommand>(Bytes(converted.begin(), converted.end()), flag != 0);
}

GetMarkingItemsNotificationsExchangeStateCommand::Fields NativeFiscalPrinter::getMarkingItemsNotificationsExchangeState() {
    return execute<GetMarkingItemsNotificationsExchangeStateCommand>();
}

// The byte is forwarded unchanged, without the reduction to a bool that assignMark applies to its
// flag, so values above 1 reach the command as they are.
AcceptOrDeclineMarkingCodeCommand::Fields NativeFiscalPrinter::acceptOrDeclineMarkingCode(std::uint8_t accept) {
    return execute<AcceptOrDeclineMarkingCodeCommand>(accept);
}

GetMarkingCheckStateCommand::Fields NativeFiscalPrinter::getMarkingCheckState() {
    return execute<GetMarkingCheckStateCommand>();
}

// The notification calls keep no progress in this object. The caller drives the sequence and
// supplies the number and check value that confirmNotificationRead needs.
BeginMarkingCodeNotificationLoadingCommand::Fields NativeFiscalPrinter::beginMarkingCodeNotificationLoading() {
    return execute<BeginMarkingCodeNotificationLoadingCommand>();
}

ReadNotificationBlockCommand::Fields NativeFiscalPrinter::readNotificationBlock() {
    return execute<ReadNotificationBlockCommand>();
}

BaseResponse NativeFiscalPrinter::confirmNotificationRead(std::uint32_t notificationNumber, std::uint16_t checkValue) {
    return execute<ConfirmNotificationReadCommand>(notificationNumber, checkValue);
}

FSImplementationCommand::Fields NativeFiscalPrinter::fsImplementation() { return execute<FSImplementationCommand>(); }

FSCurrentDocumentSizeCommand::Fields NativeFiscalPrinter::fsCurrentDocumentSize() {
    return execute<FSCurrentDocumentSizeCommand>();
}

}  // namespace orvanta
