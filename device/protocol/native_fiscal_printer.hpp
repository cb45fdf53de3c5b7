#pragma once
// The command facade: one member per register command over one printer protocol.
//
// Every command method takes the protocol's recursive mutex, converts its texts from UTF-8 to
// Windows-1251 where the command carries a text, builds the command record with the current
// password and sends it. The decoded answer comes back unchanged: the facade judges no
// result, so a register error arrives as the register's result code, a lost link as -1 and
// an answer that cannot be decoded as the decoder's code (-9 for one cut short). Its callers
// decide what a non-zero result means. Only arguments refused before anything is sent throw:
// a raw command without bytes (126), a date or exchange timeout the register cannot hold (-9).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/answers/all_answers.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/commands/receipt_commands.hpp"
#include "device/protocol/device_context.hpp"
#include "device/protocol/printer_protocol.hpp"
#include "device/protocol/service_commands.hpp"

namespace spdlog {
class logger;
}

namespace orvanta {

// UTF-8 to the register's Windows-1251 for a text field. A character the code page lacks
// (emoji included) and a byte that starts no UTF-8 character each become "?", so the
// register prints what it can and the reader sees where something was lost; a character cut
// off at the very end of the text is dropped.
std::string toDeviceText(std::string_view utf8);

class NativeFiscalPrinter {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;
    using Bytes = std::vector<std::uint8_t>;
    using CloseSums = CloseCheckExtendedCommand::Sums;  // 16 amounts of 5 bytes
    using AuthorizationBlock = AuthorizeToFnCommand::Block;

    // A facade over no link at all: the transport that never opens, under the byte framing.
    // It stands in where the application has named no connection, so that nothing, the
    // reconnect rule included, reaches a register it did not name; every command fails with
    // -1 at once.
    NativeFiscalPrinter();
    // Takes the protocol over; connects at once when asked (a failed connection leaves a
    // facade that is simply not connected). `password` is the one every password command
    // sends until `setPassword` changes it.
    explicit NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connectNow = false,
                                 std::uint32_t password = kDefaultSysAdminPassword);
    ~NativeFiscalPrinter();
    NativeFiscalPrinter(const NativeFiscalPrinter&) = delete;
    NativeFiscalPrinter& operator=(const NativeFiscalPrinter&) = delete;

    // Result 0 when the protocol is connected afterwards, -1 otherwise; code 0xFFFF.
    BaseResponse connect();
    void disconnect();
    std::uint32_t getPassword();
    void setPassword(std::uint32_t password);
    std::unique_ptr<PrinterProtocol>& getProtocol() { return protocol_; }
    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }

    // Receipts and cash.
    BaseOperatorNumberResponse sale(Amount5 quantity, Amount5 price, std::uint8_t department, std::uint8_t tax1,
                                    std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse buy(Amount5 quantity, Amount5 price, std::uint8_t department, std::uint8_t tax1,
                                   std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse returnSale(Amount5 quantity, Amount5 price, std::uint8_t department, std::uint8_t tax1,
                                          std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                          const std::string& text);
    BaseOperatorNumberResponse returnBuy(Amount5 quantity, Amount5 price, std::uint8_t department, std::uint8_t tax1,
                                         std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                         const std::string& text);
    BaseOperatorNumberResponse storno(Amount5 quantity, Amount5 price, std::uint8_t department, std::uint8_t tax1,
                                      std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text);
    MoneyChangeResponse closeCheck(Amount5 sum1, Amount5 sum2, Amount5 sum3, Amount5 sum4, std::uint16_t discount,
                                   std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                   const std::string& text);
    BaseOperatorNumberResponse discount(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                        std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse extraCharge(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                           std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse cancelCheck();
    SubTotalCommandFields subTotal();
    BaseOperatorNumberResponse discountStorno(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                              std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse extraChargeStorno(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2,
                                                 std::uint8_t tax3, std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse repeatDocument();
    BaseOperatorNumberResponse openCheck(std::uint8_t receiptType);
    MoneyChangeResponse closeCheckExtended(const CloseSums& sums, std::uint16_t discount, std::uint8_t tax1,
                                           std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                           const std::string& text);
    BaseOperatorNumberResponse continuePrint();
    BaseOperatorDocumentNumberResponse cashIn(Amount5 amount);
    BaseOperatorDocumentNumberResponse cashOut(Amount5 amount);
    BaseOperatorNumberResponse openCashDrawer(std::uint8_t drawer);
    BaseOperatorNumberResponse beginDocument();
    BaseOperatorNumberResponse endDocument();
    BaseOperatorNumberResponse finishDocument(std::uint8_t parameter);

    // Shifts, reports, registers, dumps and the fiscal memory.
    BaseOperatorNumberResponse openSession();
    BaseOperatorNumberResponse printReportWithoutCleaning();
    BaseOperatorNumberResponse printReportWithCleaning();
    BaseOperatorNumberResponse printDepartmentReport();
    BaseOperatorNumberResponse printTaxReport();
    BaseOperatorNumberResponse printCashierReport();
    BaseOperatorNumberResponse printOperationRegisters();
    BaseOperatorNumberResponse printZReportInBuffer();
    BaseOperatorNumberResponse printZReportFromBuffer();
    BaseResponse resetSummary();
    CashRegisterRequestCommand::Fields cashRegisterRequest(std::uint8_t registerNumber);
    CashRegisterRequestCommand::Fields cashRegisterRequest(std::uint16_t registerNumber);
    OperationRegisterRequestCommand::Fields operationRegisterRequest(std::uint8_t registerNumber);
    DumpRequestCommand::Fields dumpRequest(std::uint8_t deviceCode);
    DumpNextDataCommandFields dumpNextData();
    BaseResponse interruptDataStream();
    BaseResponse initFm();
    GetFmRecordsSummCommand::Fields getFmRecordsSumm(std::uint8_t recordType);
    GetLastFmRecordDateCommandFields getLastFmRecordDate();
    RangedFiscalReportResponse getRangeDatesAndSessions();
    FiscalizationResponse fiscalization(std::uint32_t newPassword, Amount5 registrationNumber, Number6 taxpayerNumber);
    RangedFiscalReportResponse fiscalReportOnDateRange(std::uint8_t reportType, TimePoint firstDate,
                                                       TimePoint lastDate);
    RangedFiscalReportResponse fiscalReportOnSessionRange(std::uint8_t reportType, std::uint16_t firstSession,
                                                          std::uint16_t lastSession);
    BaseResponse interruptFullReport();
    ReadFiscalizationParametrsCommand::Fields readFiscalizationParametrs(std::uint8_t fiscalizationNumber);

    // The fiscal storage and marking codes.
    GetFsStatusCommandFields getFsStatus();
    GetFsNumberCommandFields getFsNumber();
    GetFsDurationCommandFields getFsDuration();
    GetFsVersionInfoCommandFields getFsVersionInfo();
    BaseResponse startKktReport(std::uint8_t reportType);
    FdNumberFiscalMarkResponse generateKktReport(const std::string& taxpayerNumber,
                                                 const std::string& registrationNumber, std::uint8_t taxSystem,
                                                 std::uint8_t workMode);
    BaseResponse resetFsState(std::uint8_t requestCode);
    BaseResponse cancelFsDocument();
    FsFiscalResultsResponse getFsFiscalResults();
    FindFiscalDocOnNumberCommand::Fields findFiscalDocOnNumber(std::uint32_t documentNumber);
    BaseResponse fsDocTLVWrite(const Bytes& tlv);
    FsDocTLVReadCommandFields fsGetRegTag(std::uint8_t registrationNumber, std::uint16_t tag);
    GetFsBufferDataCommandFields getFsBufferData();
    GetFsBufferBlockCommand::Fields getFsBufferBlock(std::uint16_t offset, std::uint8_t blockSize);
    StartWriteFsDataCommand::Fields startWriteFsData(std::uint16_t totalSize);
    BaseResponse writeFsData(std::uint16_t offset, std::uint8_t blockSize, const Bytes& data);
    FdNumberFiscalMarkResponse generateNewKktReport(const std::string& taxpayerNumber,
                                                    const std::string& registrationNumber, std::uint8_t taxSystem,
                                                    std::uint8_t workMode, std::uint8_t reason);
    BaseResponse startFsCorrectionReceipt();
    GenerateFsCorrectionReceiptCommand::Fields generateFsCorrectionReceipt(Amount5 sum, std::uint8_t receiptType);
    BaseResponse startFsCalculationReport();
    GenerateFsCalculationReportCommand::Fields generateFsCalculationReport();
    GetInfoExchangeStatusCommandFields getInfoExchangeStatus();
    FsDocTLVRequestCommand::Fields fsDocTLVRequest(std::uint32_t documentNumber);
    FsDocTLVReadCommandFields fsDocTLVRead();
    FsTicketRequestCommand::Fields fsTicketRequest(std::uint32_t documentNumber);
    BaseResponse startCloseFsFiscalMode();
    CloseFsFiscalModeCommandFields closeFsFiscalMode();
    GetFdWithoutTicketCountCommandFields getFdWithoutTicketCount();
    GetSessionParametrsCommandFields getSessionParametrs();
    BaseResponse startOpenSession();
    BaseResponse startCloseSession();
    // Sixteen payment sums, the rounding, six tax sums, the tax system and a text.
    CloseFsCheckExCommand::Fields closeFsCheckEx(const std::array<Amount5, 16>& sums, std::uint8_t rounding,
                                                 const std::array<Amount5, 6>& taxValues, std::uint8_t taxSystem,
                                                 const std::string& text);
    BaseResponse operateV2(std::uint8_t operationType, Number6 quantity, Amount5 price, Amount5 sum,
                           Amount5 taxValue, std::uint8_t taxRate, std::uint8_t department,
                           std::uint8_t paymentMethod, std::uint8_t paymentItem, const std::string& text);
    GenerateFsCorrectionReceipt2Command::Fields generateFsCorrectionReceipt2(std::uint8_t correctionType,
                                                                             std::uint8_t calculationSign,
                                                                             const std::array<Amount5, 12>& sums,
                                                                             std::uint8_t taxSystem);
    FsFiscalResultsResponse getFsFiscalResults2(std::uint8_t registrationNumber);
    BaseResponse fsOperationTLVWrite(const Bytes& tlv);
    CheckMarkingItemCommand::FFD_1_2_Answer checkMarkingItem(std::uint8_t itemStatus, std::uint8_t checkMode,
                                                             const Bytes& markingCode, const Bytes& tlv);
    GetFNFreeMemoryCommand::Fields getFNFreeMemory();
    GetFNRandomSequenceCommand::Fields getFNRandomSequence();
    BaseResponse authorizeToFn(const AuthorizationBlock& block);
    AssignMarkCommand::Fields assignMark(const std::string& markingCode, std::uint8_t flag);
    GetMarkingItemsNotificationsExchangeStateCommand::Fields getMarkingItemsNotificationsExchangeState();
    AcceptOrDeclineMarkingCodeCommand::Fields acceptOrDeclineMarkingCode(std::uint8_t accept);
    GetMarkingCheckStateCommand::Fields getMarkingCheckState();
    BeginMarkingCodeNotificationLoadingCommand::Fields beginMarkingCodeNotificationLoading();
    ReadNotificationBlockCommand::Fields readNotificationBlock();
    BaseResponse confirmNotificationRead(std::uint32_t notificationNumber, std::uint16_t checkValue);
    FSImplementationCommand::Fields fsImplementation();
    FSCurrentDocumentSizeCommand::Fields fsCurrentDocumentSize();

    // Printing and graphics.
    BaseOperatorNumberResponse printBoldLine(std::uint8_t flags, const std::string& text);
    BaseOperatorNumberResponse printBasicLine(std::uint8_t flags, const std::string& text);
    PrintDocumentHeaderCommand::Fields printDocumentHeader(const std::string& title, std::uint16_t documentNumber);
    BaseOperatorNumberResponse cutCheck(std::uint8_t cutType);
    BaseOperatorNumberResponse feedDocument(std::uint8_t flags, std::uint8_t lines);
    BaseOperatorNumberResponse printBasicLineWithFont(std::uint8_t flags, std::uint8_t font, const std::string& text);
    // The text is already in the register's code page and is sent as it is.
    BaseOperatorNumberResponse printBasicLineWithFontRaw(std::uint8_t flags, std::uint8_t font,
                                                         const std::string& text);
    BaseOperatorNumberResponse printGraphics512(std::uint16_t firstLine, std::uint16_t lastLine,
                                                std::uint8_t verticalScale, std::uint8_t horizontalScale,
                                                std::uint8_t flags);
    BaseOperatorNumberResponse loadGraphics512(std::uint8_t lineLength, std::uint16_t firstLine,
                                               std::uint16_t lineCount, std::uint8_t bufferType, const Bytes& data);
    BaseOperatorNumberResponse printCliche();
    BaseOperatorNumberResponse printTrailer();
    BaseOperatorNumberResponse printBarcode(Amount5 value);
    BaseOperatorNumberResponse printGraphicsEx(std::uint16_t firstLine, std::uint16_t lastLine, std::uint8_t flags);
    BaseOperatorNumberResponse loadGraphicsEx(std::uint16_t lineNumber, const Bytes& data);
    BaseOperatorNumberResponse printBarcodeLine(std::uint16_t repeatCount, std::uint8_t alignment,
                                                const Bytes& line);
    BaseOperatorNumberResponse uploadData(std::uint8_t dataType, std::uint8_t blockNumber, const Bytes& data);
    Print2DBarcodeCommand::Fields print2DBarcode(std::uint8_t barcodeType, std::uint16_t dataLength,
                                                 std::uint8_t startBlock, std::uint8_t parameter1,
                                                 std::uint8_t parameter2, std::uint8_t parameter3,
                                                 std::uint8_t parameter4, std::uint8_t parameter5,
                                                 std::uint8_t alignment);

    // State, settings, tables, service and raw commands.
    ReadShortStatusCommandFields readShortStatus();
    ReadLongStatusCommandFields readLongStatus();
    BaseOperatorNumberResponse beep();
    BaseResponse setExchangeOptions(std::uint8_t port, std::uint8_t baudRateCode, std::int64_t timeoutMs);
    GetExchangeOptionsCommand::Fields getExchangeOptions(std::uint8_t port);
    BaseResponse resetSettings();
    BaseOperatorNumberResponse test(std::uint8_t runningPeriod);
    // A text value: the bytes go as they are (the caller converted them), cut or zero-padded
    // to `size`. With `secretValue` (a field described as a password) the value never shows
    // in a log line; the known password fields never do anyway.
    BaseResponse writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field, const std::string& value,
                            std::uint32_t size, bool secretValue = false);
    BaseResponse writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint32_t value,
                            std::uint32_t size, bool secretValue = false);
    // A number field's whole value, up to 8 bytes of it.
    BaseResponse writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint64_t value,
                            std::uint32_t size, bool secretValue = false);
    // `numeric` and `size` are not sent; they tell how to read the field's value.
    ReadTableCommand::Fields readTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                       std::uint8_t numeric, std::uint32_t size, bool secretValue = false);
    BaseResponse setPointPosition(std::uint8_t position);
    BaseResponse timeProgramm(TimePoint time);
    BaseResponse dateProgramm(TimePoint date);
    BaseResponse dateConfirmation(TimePoint date);
    BaseResponse initTables();
    ReadFontParametrsCommand::Fields readFontParametrs(std::uint8_t font);
    BaseOperatorNumberResponse interruptTest();
    TableStructureCommand::Fields tableStructure(std::uint8_t table);
    TableFieldStructureCommand::Fields tableFieldStructure(std::uint8_t table, std::uint8_t field);
    BaseResponse setSerialNumber(const std::string& serialNumber);
    GetErrorDescriptionCommand::Fields getErrorDescription(std::uint8_t errorCode);
    GetErrorDescriptionCommand::Fields getLastErrorDescription();
    ReadShortIBMPrinterStatusCommandFields readShortIBMPrinterStatus();
    BaseResponse setNewSCPassword(std::uint32_t newPassword);
    GetDeviceModelWideCommandFields getDeviceModelWide();
    GetDeviceModelCommandFields getDeviceModel();
    BaseResponse plainTransferModeOn();
    BaseResponse plainTransferModeOff();
    BaseResponse startBlockingMode();
    BaseResponse stopBlockingMode();
    ReadBootloaderVersionCommand::Fields readBootloaderVersion();
    BaseResponse reboot();
    ReadNonResettableAmountsCommand::Fields readNonResettableAmounts();
    BaseResponse programFactorySerial(const std::string& serialNumber);
    // The caller's whole command, head included; the answer must echo its code. No bytes, or a
    // lone 0xFF, is refused with BadCommandResultException (126) before anything is sent.
    ProtocolRiderCommand::Fields protocolRider(const Bytes& command);
    ProtocolRiderCommand::Fields protocolRider(const std::uint8_t* command, std::uint32_t size);

private:
    // The common body: lock, convert the texts, build the record (the password first for a
    // password command), send, answer unchanged. Defined beside the method bodies.
    template <class Command, class... Args>
    typename Command::Response execute(Args&&... args);

    std::unique_ptr<PrinterProtocol> protocol_;
    std::uint32_t password_;
    std::shared_ptr<spdlog::logger> logger_;
};

// Lends the facade another password for a sequence of commands: holds the protocol's lock
// for its whole life, so no other thread sees the lent password or slips a command in
// between, and puts the earlier password back when it ends.
class PasswordGuard {
public:
    PasswordGuard(NativeFiscalPrinter& printer, std::uint32_t password);
    ~PasswordGuard();
    PasswordGuard(const PasswordGuard&) = delete;
    PasswordGuard& operator=(const PasswordGuard&) = delete;

private:
    NativeFiscalPrinter* printer_;
    PrinterProtocol::Lock lock_;
    void (NativeFiscalPrinter::*restore_)(std::uint32_t);
    std::uint32_t saved_;
};

}  // namespace orvanta
