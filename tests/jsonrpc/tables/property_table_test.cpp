// The property table: one entry per property the binding reaches, in its published order, each
// reading and writing through its own Get_/Set_ members with the JSON kind of their type.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "bindings/jsonrpc/tables.hpp"
#include "bindings/jsonrpc/values.hpp"
#include "tests/support/log_lines.hpp"

namespace {

// Log capture has to be on before the tests run: EachAccessorRunsItsOwnMember reads the trace
// lines of its driver and would find an empty string for each accessor otherwise.
static const bool caught = testsupport::LogLines::catchAll();

using boost::json::value;

// The orders a client of the binding was given, written out rather than taken from the
// catalogue, so that a change of the catalogue's positions shows here.
const std::vector<std::string_view> kPublishedOrder = {
    "BarCode", "DataBlock", "DeviceCodeDescription", "DocumentName", "ECRAdvancedModeDescription",
    "ECRInput", "ECRModeDescription", "ECROutput", "ECRSoftVersion", "EmergencyStopCodeDescription",
    "FieldName", "FMSoftVersion", "INN", "LineData", "NameCashReg", "NameOperationReg",
    "ResultCodeDescription", "RNM", "SerialNumber", "StatusRKDescription", "StringForPrinting", "TableName",
    "TimeStr", "TransferBytes", "UDescription", "ValueOfFieldString", "LDName", "EKLZNumber", "EKLZVersion",
    "EKLZData", "SlipStringIntervals", "ServerVersion", "LDComputerName", "ComputerName", "CashControlHost",
    "CashControlPort", "IPAddress", "LDIPAddress", "CPLogFile", "ComLogFile", "LineData2", "TransferByte",
    "LastKPKDateStr", "LastKPKTimeStr", "MethodName", "PropertyName", "EscapeIP", "LDEscapeIP",
    "CommandName", "JournalRow", "JournalText", "FileName", "CashControlProtocols", "BlockDataHex",
    "ParameterValue", "BarcodeTypes", "BarcodeAlignments", "LineDataHex", "AttributeValue",
    "PollDescription", "ModelParamDescription", "DriverVersion", "KPKStr", "TextBlock",
    "PosControlReceiptSeparator", "ModelNames", "ErrorDescription", "UCodePageText", "BarcodeHex",
    "NameCashRegEx", "MFPNumber", "ECRID", "KSAInfo", "SKNOIdentifier", "FNSoftVersion",
    "KKTRegistrationNumber", "DocumentData", "OFDServer", "DiscountName", "CustomerEmail", "FiscalSignOFD",
    "TagValueStr", "TagValueBin", "TagDescription", "URL", "FiscalSignAsString", "DBFilePath",
    "EmailAddress", "Summ1AsString", "Summ2AsString", "Summ3AsString", "Summ4AsString", "QZIdPayment",
    "QZRequisiteValue", "Token", "ConnectionURI", "TLVData", "TLVDataHex", "Date", "ECRSoftDate",
    "FirstSessionDate", "FMSoftDate", "LastSessionDate", "Time", "LastKPKDate", "LastKPKTime",
    "IBMSessionDateTime", "ECRDate", "ECRTime", "Date2", "Time2", "TagValueDateTime", "BatteryVoltage",
    "DiscountOnCheck", "Quantity", "PowerSourceVoltage", "TagValueFVLN", "Change", "CheckResult",
    "ContentsOfCashRegister", "CurrentDozeInMoney", "DozeInMoney", "Price", "Summ1", "Summ2", "Summ3",
    "Summ4", "LastKPKDocumentResult", "RegBuyRec", "RegBuyReturnRec", "RegBuyReturnSession", "RegBuySession",
    "RegSaleRec", "RegSaleReturnRec", "RegSaleReturnSession", "RegSaleSession", "Summ10", "Summ11", "Summ12",
    "Summ13", "Summ14", "Summ15", "Summ16", "Summ5", "Summ6", "Summ7", "Summ8", "Summ9", "ChargeValue",
    "DiscountValue", "TaxValue", "TaxValue1", "TaxValue2", "TaxValue3", "TaxValue4", "TaxValue5",
    "TaxValue6", "Discount1", "Discount2", "Discount3", "Discount4", "TagValueInt", "BaudRate", "CheckType",
    "ComNumber", "ContentsOfOperationRegister", "CurrentDozeInMilliliters", "DataBlockNumber", "Department",
    "DeviceCode", "DozeInMilliliters", "DrawerNumber", "ECRAdvancedMode", "ECRBuild", "ECRFlags", "ECRMode",
    "ECRMode8Status", "EmergencyStopCode", "FieldNumber", "FieldSize", "FirstLineNumber",
    "FirstSessionNumber", "FMBuild", "FMFlags", "FreeRecordInFM", "FreeRegistration", "KPKNumber",
    "LastLineNumber", "LastSessionNumber", "LineNumber", "LogicalNumber", "MAXValueOfField",
    "MINValueOfField", "OpenDocumentNumber", "OperatorNumber", "PortNumber", "QuantityOfOperations",
    "RegisterNumber", "RegistrationNumber", "ResultCode", "RKNumber", "RowNumber", "RunningPeriod",
    "SessionNumber", "SlowingInMilliliters", "StatusRK", "StringQuantity", "TableNumber", "Tax1", "Tax2",
    "Tax3", "Tax4", "Timeout", "TRKNumber", "UCodePage", "UMajorProtocolVersion", "UMajorType",
    "UMinorProtocolVersion", "UMinorType", "UModel", "ValueOfFieldInteger", "FontType", "LDBaudrate",
    "LDComNumber", "LDCount", "LDIndex", "LDNumber", "WaitPrintingTime", "LastKPKNumber", "EKLZFlags",
    "TestNumber", "EKLZResultCode", "FMResultCode", "CopyType", "NumberOfCopies", "CopyOffset1",
    "CopyOffset2", "CopyOffset3", "CopyOffset4", "CopyOffset5", "ClicheFont", "HeaderFont", "EKLZFont",
    "ClicheStringNumber", "HeaderStringNumber", "EKLZStringNumber", "FMStringNumber", "ClicheOffset",
    "HeaderOffset", "EKLZOffset", "KPKOffset", "FMOffset", "OperationBlockFirstString", "QuantityFormat",
    "StringQuantityInOperation", "TextStringNumber", "QuantityStringNumber", "SummStringNumber",
    "DepartmentStringNumber", "TextFont", "QuantityFont", "MultiplicationFont", "PriceFont", "SummFont",
    "DepartmentFont", "TextSymbolNumber", "QuantitySymbolNumber", "PriceSymbolNumber", "SummSymbolNumber",
    "DepartmentSymbolNumber", "TextOffset", "QuantityOffset", "SummOffset", "DepartmentOffset", "InfoType",
    "StringNumber", "EjectDirection", "OperationNameStringNumber", "OperationNameFont",
    "OperationNameOffset", "TotalStringNumber", "Summ1StringNumber", "Summ2StringNumber",
    "Summ3StringNumber", "Summ4StringNumber", "ChangeStringNumber", "Tax1TurnOverStringNumber",
    "Tax2TurnOverStringNumber", "Tax3TurnOverStringNumber", "Tax4TurnOverStringNumber",
    "Tax1SumStringNumber", "Tax2SumStringNumber", "Tax3SumStringNumber", "Tax4SumStringNumber",
    "SubTotalStringNumber", "DiscountOnCheckStringNumber", "TotalFont", "TotalSumFont", "Summ1Font",
    "Summ1NameFont", "Summ2NameFont", "Summ3NameFont", "Summ4NameFont", "Summ2Font", "Summ3Font",
    "Summ4Font", "ChangeFont", "ChangeSumFont", "Tax1NameFont", "Tax2NameFont", "Tax3NameFont",
    "Tax4NameFont", "Tax1TurnOverFont", "Tax2TurnOverFont", "Tax3TurnOverFont", "Tax4TurnOverFont",
    "Tax1RateFont", "Tax2RateFont", "Tax3RateFont", "Tax4RateFont", "Tax1SumFont", "Tax2SumFont",
    "Tax3SumFont", "Tax4SumFont", "SubTotalFont", "SubTotalSumFont", "DiscountOnCheckFont",
    "DiscountOnCheckSumFont", "TotalSymbolNumber", "Summ1SymbolNumber", "Summ2SymbolNumber",
    "Summ3SymbolNumber", "Summ4SymbolNumber", "ChangeSymbolNumber", "Tax1NameSymbolNumber",
    "Tax1TurnOverSymbolNumber", "Tax1RateSymbolNumber", "Tax1SumSymbolNumber", "Tax2NameSymbolNumber",
    "Tax2TurnOverSymbolNumber", "Tax2RateSymbolNumber", "Tax2SumSymbolNumber", "Tax3NameSymbolNumber",
    "Tax3TurnOverSymbolNumber", "Tax3RateSymbolNumber", "Tax3SumSymbolNumber", "Tax4NameSymbolNumber",
    "Tax4TurnOverSymbolNumber", "Tax4RateSymbolNumber", "Tax4SumSymbolNumber", "SubTotalSymbolNumber",
    "DiscountOnCheckSymbolNumber", "DiscountOnCheckSumSymbolNumber", "TotalOffset", "Summ1Offset",
    "TotalSumOffset", "Summ1NameOffset", "Summ2Offset", "Summ2NameOffset", "Summ3Offset", "Summ3NameOffset",
    "Summ4Offset", "Summ4NameOffset", "ChangeOffset", "ChangeSumOffset", "Tax1NameOffset",
    "Tax1TurnOverOffset", "Tax1RateOffset", "Tax1SumOffset", "Tax2NameOffset", "Tax2TurnOverOffset",
    "Tax2RateOffset", "Tax2SumOffset", "Tax3NameOffset", "Tax3TurnOverOffset", "Tax3RateOffset",
    "Tax3SumOffset", "Tax4NameOffset", "Tax4TurnOverOffset", "Tax4RateOffset", "Tax4SumOffset",
    "SubTotalOffset", "SubTotalSumOffset", "SlipDocumentWidth", "SlipDocumentLength", "PrintingAlignment",
    "SlipEqualStringIntervals", "KPKFont", "DiscountOnCheckOffset", "DiscountOnCheckSumOffset",
    "ECRModeStatus", "PrinterStatus", "LDTimeout", "PrintWidth", "CharWidth", "CharHeight", "FontCount",
    "TCPPort", "LDTCPPort", "MaxRecoverCount", "OperationCode", "AccType", "Address", "WrittenByte",
    "ReadByte", "OperationType", "LockTimeout", "SlipStringInterval", "IBMStatusByte1", "IBMStatusByte2",
    "IBMStatusByte3", "IBMStatusByte4", "IBMStatusByte5", "IBMStatusByte6", "IBMStatusByte7",
    "IBMStatusByte8", "IBMFlags", "IBMDocumentNumber", "IBMLastSaleReceiptNumber", "IBMLastBuyReceiptNumber",
    "IBMLastReturnSaleReceiptNumber", "IBMLastReturnBuyReceiptNumber", "IBMSessionDay", "IBMSessionMonth",
    "IBMSessionYear", "IBMSessionHour", "IBMSessionMin", "IBMSessionSec", "EscapePort", "LDEscapePort",
    "EscapeTimeout", "LDEscapeTimeout", "CommandTimeout", "CommandCount", "CommandIndex",
    "CommandDefTimeout", "CommandCode", "TimeoutsUsing", "IntervalNumber", "IntervalValue", "ParentWnd",
    "PayDepartment", "ParamsPageIndex", "RealPayDepartment", "CardPayType", "ccWareNameLineNumber",
    "ccHeaderLineCount", "JournalRowCount", "JournalRowNumber", "SerialNumberAsInteger", "INNAsInteger",
    "PrintBarcodeText", "BufferingType", "FeedLineCount", "BlockType", "BlockNumber", "LogMaxFileSize",
    "LogMaxFileCount", "TransmitStatus", "TransmitQueueSize", "TransmitSessionNumber",
    "TransmitDocumentNumber", "ParameterNumber", "ModelIndex", "ModelParamIndex", "ModelParamCount",
    "ReceiptOutputType", "BarcodeType", "BarWidth", "WaitForPrintingDelay", "LogFileMaxSize",
    "PrintBufferFormat", "PrintBufferLineNumber", "NakCount", "MaxAnswerReadCount", "MaxCommandSendCount",
    "MaxENQSendCount", "CommandRetryCount", "AttributeNumber", "ModelID", "ModelParamNumber",
    "ModelParamValue", "BanknoteCount", "BanknoteType", "CashAcceptorPollingMode", "Poll1", "Poll2",
    "ConnectionTimeout", "HRIPosition", "TextBlockNumber", "BarcodeDataLength", "BarcodeParameter1",
    "BarcodeParameter2", "BarcodeParameter3", "BarcodeParameter4", "BarcodeParameter5",
    "BarcodeStartBlockNumber", "ExciseCode", "SaveSettingsType", "ModelsCount", "FMFlagsEx", "FMMode",
    "WareCode", "RecordCount", "CheckingType", "ErrorCode", "SwapBytesMode", "ProtocolType",
    "LDProtocolType", "LastPrintResult", "TypeOfLastEntryFMEx", "SearchTimeout", "TCPConnectionTimeout",
    "CustomerCode", "MFPStatus", "KPKValue", "AnswerCode", "RequestType", "ReadTimeout", "LastFMRecordType",
    "HorizScale", "VertScale", "BarcodeFirstLine", "SKNOError", "SKNOStatus", "GraphBufferType",
    "LineLength", "FNCurrentDocument", "FNDocumentData", "FNLifeState", "FNSessionState", "FNWarningFlags",
    "SyncTimeout", "FNSoftType", "TaxType", "WorkMode", "DocumentType", "DataBlockSize", "DataLength",
    "OFDPollPeriod", "OFDPort", "DocumentCount", "ReceiptNumber", "InfoExchangeStatus", "MessageState",
    "MessageCount", "ReportTypeInt", "RegistrationReasonCode", "TagNumber", "TagType", "TagValueLength",
    "PingTime", "PingResult", "ICSPollPeriod", "RoundingSumm", "PaymentItemSign", "PaymentTypeSign",
    "CalculationSign", "CorrectionType", "OFDReadTimeout", "PUKCode", "DBDocType", "QZBarcodeInputType",
    "QZRequisiteNumber", "QZSystem", "QZTransactionStatus", "QZTransactionType", "TagID", "DocumentNumber",
    "NewPasswordTI", "FileVersionMS", "FileVersionLS", "CashControlPassword", "SysAdminPassword",
    "SCPassword", "NewSCPassword", "EnteredTaxPassword", "LDSysAdminPassword", "FiscalSign", "Password",
    "ConnectionType", "LDConnectionType", "BarcodeAlignment", "FinishDocumentMode", "BinaryConversion",
    "CodePage", "BatteryCondition", "CutType", "EKLZIsPresent", "FieldType", "FM1IsPresent", "FM2IsPresent",
    "FMOverflow", "IsCheckClosed", "IsCheckMadeOut", "IsDrawerOpen", "JournalRibbonIsPresent",
    "JournalRibbonLever", "JournalRibbonOpticalSensor", "LidPositionSensor", "Motor", "Pistol",
    "PointPosition", "ReceiptRibbonIsPresent", "ReceiptRibbonLever", "ReceiptRibbonOpticalSensor",
    "ReportType", "RoughValve", "SlipDocumentIsMoving", "SlipDocumentIsPresent", "SlowingValve",
    "TypeOfLastEntryFM", "TypeOfSumOfEntriesFM", "UseJournalRibbon", "UseReceiptRibbon", "UseSlipDocument",
    "IsPrinterLeftSensorFailure", "IsPrinterRightSensorFailure", "IsEKLZOverflow", "IsClearUnfiscalInfo",
    "QuantityPointPosition", "IsBatteryLow", "IsLastFMRecordCorrupted", "IsFMSessionOpen", "IsFM24HoursOver",
    "ServerConnected", "PortLocked", "LogOn", "CPLog", "CashControlEnabled", "CashControlUseTCP",
    "UseIPAddress", "LDUseIPAddress", "RecoverError165", "PresenterIn", "PresenterOut", "ComLogOnlyErrors",
    "UseCommandTimeout", "MobilePayEnabled", "SaleError", "CardPayEnabled", "ccUseTextAsWareName",
    "LogCommands", "LogMethods", "JournalEnabled", "FeedAfterCut", "PrintJournalBeforeZReport",
    "TranslationEnabled", "CapGetShortECRStatus", "LineSwapBytes", "CenterImage", "ShowProgress",
    "Connected", "CapOpenCheck", "IsASPDMode", "IsCorruptedFiscalizationInfo", "IsCorruptedFMRecords",
    "CarryStrings", "DelayedPrint", "UseWareCode", "RequestErrorDescription", "AdjustRITimeout",
    "ReconnectPort", "DoNotSendENQ", "CheckEJConnection", "CheckFMConnection", "UseSlipCheck",
    "AutoSensorValues", "AutoStartSearch", "IsBlockedByWrongTaxPassword", "CloudCashdeskEnabled",
    "OFDTicketReceived", "OFDEnabled", "AutoOpenSession", "ShowTagNumber", "ICSEnabled", "Summ1Enabled",
    "TaxValue1Enabled", "TaxValue2Enabled", "TaxValue3Enabled", "TaxValue4Enabled", "TaxValue5Enabled",
    "TaxValue6Enabled", "TaxValueEnabled", "AutoEoD", "OFDExchangeSuspended", "AutoOFDExchange",
    "UseTaxDiscountBel", "SymbolCode", "SymbolWidth", "SymbolHeight", "FileType", "BlockData",
    "DelayOnDisconnect", "WrapStrings", "GTIN", "LoaderVersion", "MarkingType", "RequestDocumentType",
    "INNOFD", "RegistrationReasonCodeEx", "SkipPrint", "DigitalSign", "DeviceFunctionNumber",
    "ValueOfFunctionInteger", "ValueOfFunctionString", "EnableVantoriMarkCompatibility", "MarkingTypeEx",
    "MeasureUnit", "DivisionalQuantity", "Numerator", "Denominator", "MessageNumber", "CheckItemLocalError",
    "FreeMemorySize", "MCCheckStatus", "MCNotificationStatus", "MCCommandFlags", "MCCheckResultSavedCount",
    "MCRealizationCount", "MCStorageSize", "NotificationCount", "NotificationSize", "DataOffset",
    "MarkingType2", "CheckSum", "NotificationNumber", "RandomSequence", "RandomSequenceHex", "AuthData",
    "ItemStatus", "CheckItemMode", "CheckItemLocalResult", "KMServerErrorCode", "KMServerCheckingStatus",
    "LastDocumentNumber", "FirstDocumentNumber", "FNArchiveType", "MarkingOnly", "UserAttributeName",
    "UserAttributeValue", "WaitForPrintingTimeout", "DeclarativeInput", "DeclarativeOutput",
    "DeclarativeEndpointPath", "FontHashHex", "MCOSUSign", "DocumentSize", "FNImplementation",
    "FNOSUSupportStatus", "WorkModeEx", "DataBlockHex",
};
// The properties without a setter, kept in the same relative order as kPublishedOrder because the
// test collects them while walking the table and compares the two vectors whole. Giving a property
// a setter means taking its name out here and raising the settable count; that count is 561 of
// 752, which leaves 191 read-only ones.
const std::vector<std::string_view> kReadOnly = {
    "DataBlock", "DeviceCodeDescription", "ECRAdvancedModeDescription", "ECRInput", "ECRModeDescription",
    "ECROutput", "ECRSoftVersion", "EmergencyStopCodeDescription", "FieldName", "FMSoftVersion",
    "NameCashReg", "NameOperationReg", "ResultCodeDescription", "StatusRKDescription", "TableName",
    "UDescription", "EKLZNumber", "EKLZVersion", "EKLZData", "ServerVersion", "LastKPKDateStr",
    "LastKPKTimeStr", "CommandName", "JournalRow", "JournalText", "CashControlProtocols", "BarcodeTypes",
    "BarcodeAlignments", "PollDescription", "ModelParamDescription", "DriverVersion", "KPKStr", "ModelNames",
    "ErrorDescription", "UCodePageText", "NameCashRegEx", "FiscalSignAsString", "Summ1AsString",
    "Summ2AsString", "Summ3AsString", "Summ4AsString", "ECRSoftDate", "FMSoftDate", "LastKPKDate",
    "LastKPKTime", "IBMSessionDateTime", "BatteryVoltage", "PowerSourceVoltage", "Change",
    "ContentsOfCashRegister", "LastKPKDocumentResult", "RegBuyRec", "RegBuyReturnRec", "RegBuyReturnSession",
    "RegBuySession", "RegSaleRec", "RegSaleReturnRec", "RegSaleReturnSession", "RegSaleSession",
    "ContentsOfOperationRegister", "DataBlockNumber", "ECRAdvancedMode", "ECRBuild", "ECRFlags", "ECRMode",
    "ECRMode8Status", "EmergencyStopCode", "FieldSize", "FMBuild", "FMFlags", "FreeRecordInFM",
    "FreeRegistration", "LogicalNumber", "MAXValueOfField", "MINValueOfField", "OpenDocumentNumber",
    "OperatorNumber", "QuantityOfOperations", "ResultCode", "StatusRK", "UCodePage", "UMajorProtocolVersion",
    "UMajorType", "UMinorProtocolVersion", "UMinorType", "UModel", "LDCount", "WaitPrintingTime",
    "LastKPKNumber", "EKLZFlags", "FMResultCode", "ECRModeStatus", "PrinterStatus", "PrintWidth",
    "CharWidth", "CharHeight", "FontCount", "OperationCode", "ReadByte", "IBMStatusByte1", "IBMStatusByte2",
    "IBMStatusByte3", "IBMStatusByte4", "IBMStatusByte5", "IBMStatusByte6", "IBMStatusByte7",
    "IBMStatusByte8", "IBMFlags", "IBMDocumentNumber", "IBMLastSaleReceiptNumber", "IBMLastBuyReceiptNumber",
    "IBMLastReturnSaleReceiptNumber", "IBMLastReturnBuyReceiptNumber", "IBMSessionDay", "IBMSessionMonth",
    "IBMSessionYear", "IBMSessionHour", "IBMSessionMin", "IBMSessionSec", "CommandCount",
    "CommandDefTimeout", "CommandCode", "JournalRowCount", "SerialNumberAsInteger", "INNAsInteger",
    "TransmitStatus", "TransmitQueueSize", "TransmitSessionNumber", "TransmitDocumentNumber",
    "ModelParamCount", "PrintBufferLineNumber", "ModelParamValue", "BanknoteCount",
    "CashAcceptorPollingMode", "Poll1", "Poll2", "ModelsCount", "FMFlagsEx", "FMMode", "RecordCount",
    "LastPrintResult", "TypeOfLastEntryFMEx", "LastFMRecordType", "FNSoftType", "FileVersionMS",
    "FileVersionLS", "EnteredTaxPassword", "BatteryCondition", "EKLZIsPresent", "FieldType", "FM1IsPresent",
    "FM2IsPresent", "FMOverflow", "IsCheckClosed", "IsCheckMadeOut", "IsDrawerOpen",
    "JournalRibbonIsPresent", "JournalRibbonLever", "JournalRibbonOpticalSensor", "LidPositionSensor",
    "Motor", "Pistol", "ReceiptRibbonIsPresent", "ReceiptRibbonLever", "ReceiptRibbonOpticalSensor",
    "RoughValve", "SlipDocumentIsMoving", "SlipDocumentIsPresent", "SlowingValve", "TypeOfLastEntryFM",
    "IsPrinterLeftSensorFailure", "IsPrinterRightSensorFailure", "IsEKLZOverflow", "QuantityPointPosition",
    "IsBatteryLow", "IsLastFMRecordCorrupted", "IsFMSessionOpen", "IsFM24HoursOver", "ServerConnected",
    "PortLocked", "PresenterIn", "PresenterOut", "CapGetShortECRStatus", "CapOpenCheck", "IsASPDMode",
    "IsCorruptedFiscalizationInfo", "IsCorruptedFMRecords", "IsBlockedByWrongTaxPassword", "LoaderVersion",
    "FontHashHex", "DataBlockHex",
};

// What the catalogue says of each property: its exposed type and whether both accessors are
// the generated ones (a special accessor does more than store, such as connecting).
struct CatalogueRow {
    std::string_view name;
    // The catalogue's short word for the type, such as "int", "ull" or "bytes". sampleOf picks its
    // sample by this text.
    std::string_view exposed;
    // True only when getter and setter are both "std" in the catalogue. A property with one
    // special accessor counts as special, and the two tests that walk the catalogue then do not
    // call its setter.
    bool standard;
    bool ownRecord;  // not a second name of another property's record
};
// The macro defined here turns each ORVANTA_PROPERTY row of the included file into one
// initialiser. #name and the like make text of the arguments, so a row whose getter is std and
// whose setter is another word passes the first comparison and fails the second, hence standard =
// false. The rows come from the catalogue, not from the binding's table, so code that walks this
// array must be ready for find_property to return null.
const CatalogueRow kCatalogue[] = {
#define ORVANTA_PROPERTY(name, record, storage, exposed, access, storedOnly, getter, setter, secret, jsonrpc, c) \
    {#name, #exposed, std::string_view(#getter) == "std" && std::string_view(#setter) == "std", \
     std::string_view(#record) == "self"},
#include "catalogue/property_rows.inc"
#undef ORVANTA_PROPERTY
};

// The tests below name properties by literal; a misspelt or dropped one throws here and ends that
// test with its name in the message, instead of a null pointer being read.
const json_rpc::property_entry& entry(std::string_view name) {
    const json_rpc::property_entry* found = json_rpc::find_property(name);
    if (found == nullptr) throw std::runtime_error("no entry " + std::string(name));
    return *found;
}

// The code a setter refused the value with; 0 when it took it.
int refusalOf(std::string_view name, classic_interface& driver, const value& sample) {
    // Only system_error is taken as a refusal. The runtime_error that entry throws for an unknown
    // name is its base class, so it passes through and fails the test rather than being reported
    // as a code. The property must have a setter, since the pointer is called without a check.
    try {
        entry(name).setter(&driver, sample);
    } catch (const boost::system::system_error& failure) {
        // The number tells the two sorts of refusal apart: 32, 33 or 35 for a wrong JSON kind,
        // -32602 for a value of the right kind that is not acceptable.
        return failure.code().value();
    }
    return 0;
}

TEST(JsonRpcPropertyTable, HoldsEveryPropertyOnceInThePublishedOrder) {
    std::vector<std::string_view> names, readOnly;
    std::set<std::string_view> unique;
    std::size_t settable = 0;
    for (const json_rpc::property_entry& row : json_rpc::property_entries()) {
        const std::string_view name(row.name, row.length);
        EXPECT_EQ(std::strlen(row.name), row.length) << name;
        // Names run from 3 characters, as in "INN" and "URL", to 30, as in
        // "IBMLastReturnSaleReceiptNumber". A new name outside that span fails here.
        EXPECT_GE(row.length, 3u) << name;
        EXPECT_LE(row.length, 30u) << name;
        EXPECT_NE(row.getter, nullptr) << name;
        names.push_back(name);
        unique.insert(name);
        // A null setter is how an entry says that its property is read-only; the getter, by
        // contrast, may not be null. Each row is counted as one or the other.
        if (row.setter != nullptr) {
            ++settable;
        } else {
            readOnly.push_back(name);
        }
    }
    EXPECT_EQ(names, kPublishedOrder);
    EXPECT_EQ(readOnly, kReadOnly);
    EXPECT_EQ(unique.size(), 752u);
    EXPECT_EQ(settable, 561u);
    // The version numbers stay out; the version text is in.
    for (const char* name : {"DriverMajorVersion", "DriverMinorVersion", "DriverRelease", "DriverBuild", "ComPath"}) {
        EXPECT_EQ(json_rpc::find_property(name), nullptr) << name;
    }
    EXPECT_NE(json_rpc::find_property("DriverVersion"), nullptr);
    EXPECT_EQ(json_rpc::find_property("resultcode"), nullptr);
}

// Every entry is found under its own name, and the name with a byte more finds nothing.
TEST(JsonRpcPropertyTable, FindsEachEntryByItsOwnName) {
    for (const json_rpc::property_entry& row : json_rpc::property_entries()) {
        const std::string name(row.name, row.length);
        EXPECT_EQ(json_rpc::find_property(name), &row) << name;
        EXPECT_EQ(json_rpc::find_property(name + "_"), nullptr) << name;
    }
}

// A value of the kind each type's setter accepts, and what its getter then answers. The value
// differs from entry to entry (by `n`), so an accessor that reached a neighbour's member, such
// as Summ10's for Summ1, reads back the wrong value.
struct RoundTrip {
    value sent;
    value read;
};
// `n` should be small and different for each entry. The shifted numbers then stay inside their
// types, apart from the intended unsigned wrap-around. Samples do repeat for bool, which has two
// values, for bytes, which keep the low eight bits of `n`, and for enumerations, which are sent 1.
RoundTrip sampleOf(std::string_view exposed, std::int64_t n) {
    if (exposed == "int") return {value(-7 - n), value(-7 - n)};
    // Negative numbers are accepted for unsigned properties and wrap modulo 2^32: n = 1 sends -2
    // and reads 4294967294. The uint64_t makes the expected value unsigned, the kind the getter
    // must answer with.
    if (exposed == "uint") return {value(-1 - n), value(std::uint64_t{4294967295U} - n)};
    // Far outside 32 bits, so an accessor that squeezed the number through a 32-bit int would read
    // back something else.
    if (exposed == "ll" || exposed == "time") return {value(-1234567890123LL - n), value(-1234567890123LL - n)};
    // The same wrap at 64 bits: n = 1 sends -2 and reads 18446744073709551614.
    if (exposed == "ull") return {value(-1 - n), value(std::uint64_t{18446744073709551615ULL} - n)};
    // A bool property takes a number and answers a JSON bool. Even `n` sends 2, which must read as
    // true although it is not 1; odd `n` sends 0 and reads false, so two bool entries in a row
    // expect different answers.
    if (exposed == "bool") return {value(n % 2 == 0 ? 2 : 0), value(n % 2 == 0)};
    // Halves are exact in binary floating point, so the value can be compared without a tolerance.
    if (exposed == "double") return {value(n + 2.5), value(n + 2.5)};
    if (exposed == "string") {
        // The byte E9 followed by "x" is not valid UTF-8, so the sample shows that text comes back
        // byte for byte, without conversion. The hex escape ends before the "x", which is not a
        // hex digit.
        const std::string text = "t\xE9xt" + std::to_string(n);
        // The length 4 is needed because the literal starts with a NUL, at which the plain
        // constructor would stop and give an empty string. The setter gets the NUL and "cut"
        // behind the text, and the getter answers only the part before the NUL.
        return {value(text + std::string("\0cut", 4)), value(text)};
    }
    if (exposed == "bytes") {
        // Two bytes, 0x41 and the low eight bits of `n`, in base64; n = 1 gives "QQE=". The same
        // text is expected back, so the getter must encode exactly as to_base64 does.
        const value text = json_rpc::to_base64({0x41, static_cast<std::uint8_t>(n)});
        return {text, text};
    }
    // For "enum" the null is not compared: the round-trip test asks only that the property reads
    // as a string. The number 1 must therefore have a name in each enumeration tested.
    return {value(1), value(nullptr)};  // an enumeration: its name for 1, checked apart
}

// Every entry is set first and read back after all are set, so no entry can pass by reading
// what its own setter just stored somewhere else. The second name of a shared record has its
// own test below.
TEST(JsonRpcPropertyTable, EveryStandardEntryReadsBackWhatItWasSet) {
    classic_interface driver("jsonrpc_round_trip");
    std::vector<std::pair<const CatalogueRow*, RoundTrip>> set;
    std::int64_t n = 0;
    for (const CatalogueRow& row : kCatalogue) {
        const json_rpc::property_entry* found = json_rpc::find_property(row.name);
        // Left out are properties the binding does not have, read-only ones, ones with a special
        // accessor and second names of a shared record. A second name would overwrite what the
        // first one stored, and the first would then read back the wrong sample.
        if (found == nullptr || found->setter == nullptr || !row.standard || !row.ownRecord) continue;
        RoundTrip sample = sampleOf(row.exposed, ++n);
        found->setter(&driver, sample.sent);
        set.emplace_back(&row, std::move(sample));
    }
    for (const auto& [row, sample] : set) {
        SCOPED_TRACE(std::string(row->name));
        const value read = entry(row->name).getter(&driver);
        if (row->exposed == "enum") {
            EXPECT_TRUE(read.is_string());
        } else {
            // Kinds are compared on their own because Boost.JSON treats a signed and an unsigned
            // integer of the same numeric value as equal: value(3) == value(std::uint64_t{3})
            // holds, so the comparison below would not notice a getter answering with the wrong
            // integer kind.
            EXPECT_EQ(read.kind(), sample.read.kind());
            EXPECT_EQ(read, sample.read);
        }
    }
    // Guards the skip conditions: if "std" or "self" no longer matched the catalogue's words, the
    // loops would be empty and the test would still pass. The bound sits below the 561 settable
    // properties to leave room for the skipped ones.
    EXPECT_GT(set.size(), 500u);
}

// The trace entry line a thunk's member writes names the member: every getter, and every
// standard setter (a special one may connect or reach a file), runs the member of its entry.
TEST(JsonRpcPropertyTable, EachAccessorRunsItsOwnMember) {
    classic_interface driver("jsonrpc_own_member");
    // Returns the first trace line of this test's driver since the last clear, or an empty string
    // when it wrote none, which then fails the comparison with the expected name.
    const auto firstTraced = [] {
        for (const auto& line : testsupport::LogLines::lines())
            if (line.logger == "ci_jsonrpc_own_member" && line.level == 'T') return line.message;
        return std::string();
    };
    for (const CatalogueRow& row : kCatalogue) {
        const json_rpc::property_entry* found = json_rpc::find_property(row.name);
        if (found == nullptr) continue;
        const std::string name(row.name);
        testsupport::LogLines::clear();
        try {
            found->getter(&driver);
        } catch (const std::exception&) {
            // What a getter refuses is its member's business; only the member's name counts here.
        }
        // Checked after the catch, so it also holds for a getter that threw: the member must have
        // traced its name before refusing.
        EXPECT_EQ(firstTraced(), "Get_" + name + "()");
        if (found->setter == nullptr || !row.standard) continue;
        testsupport::LogLines::clear();
        found->setter(&driver, sampleOf(row.exposed, 1).sent);
        // "Set_" and "(" add five characters to the name: for "Date" the nine of "Set_Date(" are
        // compared. The bracket matters, since without it "Set_Summ1" would also match a line from
        // Summ10's setter. What comes after the bracket is not compared.
        EXPECT_EQ(firstTraced().substr(0, name.size() + 5), "Set_" + name + "(") << firstTraced();
    }
}

TEST(JsonRpcPropertyTable, EveryWrongKindIsRefusedBeforeTheMemberRuns) {
    // Each property is first set from `sent`; after every refused kind it still reads `kept`.
    struct Case {
        const char* name;
        value sent;
        // Not the same as `sent` where the getter changes the kind: CutType is sent 1 and kept as
        // true, DocumentNumber is sent 3 and kept as an unsigned 3.
        value kept;
        // Names from the `kinds` list below. A kind named here is passed over, not tested as
        // accepted; each kind left out must be refused.
        std::set<std::string_view> accepted;
        // The code expected for each refused kind, whichever kind was sent: it says what was
        // wanted, 32 a string, 33 an integer and 35 a double.
        int refusal;
    };
    // Integer properties take int64 alone, even those that read back as unsigned, such as
    // DocumentNumber; a uint64 is refused with 33. Quantity refuses the integer 0 with 35.
    // BarcodeAlignment takes a name or a number, yet refuses the other kinds with the string's
    // code, 32.
    const Case cases[] = {
        {"Department", value(3), value(3), {"int64"}, 33},
        {"DocumentNumber", value(3), value(std::uint64_t{3}), {"int64"}, 33},
        {"Summ1", value(3), value(3), {"int64"}, 33},
        {"Date", value(3), value(3), {"int64"}, 33},
        {"TagValueInt", value(3), value(std::uint64_t{3}), {"int64"}, 33},
        {"CutType", value(1), value(true), {"int64"}, 33},
        {"Quantity", value(3.5), value(3.5), {"double"}, 35},
        {"StringForPrinting", value("kept"), value("kept"), {"string"}, 32},
        {"AuthData", value("AQID"), value("AQID"), {"string"}, 32},
        {"BarcodeAlignment", value("baLeft"), value("baLeft"), {"int64", "string"}, 32},
    };
    // One sample for each of the eight kinds a Boost.JSON value can have; the uint64 is 2^63, the
    // smallest integer too large for int64. The zeros and false differ from the numbers and the
    // true in `kept`, so a setter that stored such a sample before refusing it would be noticed on
    // the next read.
    const std::pair<std::string_view, value> kinds[] = {
        {"null", value(nullptr)},
        {"bool", value(false)},
        {"int64", value(0)},
        {"uint64", value(std::uint64_t{1} << 63)},
        {"double", value(0.0)},
        {"string", value("baCenter")},
        {"array", value(boost::json::array{0})},
        {"object", value(boost::json::object{{"v", 0}})},
    };
    classic_interface driver("jsonrpc_kinds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is shared by the cases, but each one sets its property here first, and the
        // refusals after it must not disturb that value.
        entry(c.name).setter(&driver, c.sent);
        for (const auto& [kind, sample] : kinds) {
            if (c.accepted.count(kind) != 0) continue;
            EXPECT_EQ(refusalOf(c.name, driver, sample), c.refusal) << kind;
            EXPECT_EQ(entry(c.name).getter(&driver), c.kept) << kind;
        }
    }
}

TEST(JsonRpcPropertyTable, NumbersFollowTheirTypesRules) {
    classic_interface driver("jsonrpc_numbers");
    const auto set = [&](const char* name, const value& sample) { entry(name).setter(&driver, sample); };
    const auto get = [&](const char* name) { return entry(name).getter(&driver); };
    set("Department", value(-1));
    EXPECT_EQ(get("Department"), value(-1));
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1; the setter has to refuse it
    // instead, with -32602 because the kind, int64, is right and only the range is wrong. The next
    // line shows that -1 survived.
    EXPECT_EQ(refusalOf("Department", driver, value(4294967297LL)), -32602);
    EXPECT_EQ(get("Department"), value(-1));
    set("DocumentNumber", value(-1));
    EXPECT_EQ(get("DocumentNumber"), value(std::uint64_t{4294967295U}));
    // 4294967296 is 2^32, whose low 32 bits are zero: narrowing it to a 32-bit int before the test
    // against zero would read false, while true is expected. The first pair is written out as
    // std::pair so that the list's element type can be deduced; the others convert to it.
    for (const auto& [sent, read] : {std::pair{0LL, false}, {1LL, true}, {2LL, true}, {4294967296LL, true}}) {
        set("CutType", value(sent));
        EXPECT_EQ(get("CutType"), value(read)) << sent;
    }
    set("Quantity", value(5.0));
    EXPECT_TRUE(get("Quantity").is_double());
    // The kind decides, not the value: the integer 5 is refused although 5.0 was just taken.
    EXPECT_EQ(refusalOf("Quantity", driver, value(5)), 35);
}

TEST(JsonRpcPropertyTable, EnumerationsGoByNameOrNumber) {
    classic_interface driver("jsonrpc_enums");
    for (const char* name : {"ConnectionType", "LDConnectionType"}) {
        SCOPED_TRACE(name);
        entry(name).setter(&driver, value("Tcp"));
        EXPECT_EQ(entry(name).getter(&driver), value("Tcp"));
        // The 0 moves the property off "Tcp" before 6 is sent. Without it the read below would
        // answer "Tcp" even if the setter had ignored the 6, so this step is what proves that 6
        // stands for "Tcp".
        entry(name).setter(&driver, value(0));
        entry(name).setter(&driver, value(6));
        EXPECT_EQ(entry(name).getter(&driver), value("Tcp"));
        // A string is a right kind here, so an unknown name gives -32602 and not a kind error.
        // Names match exactly, including case and a leading space.
        for (const char* miss : {"tcp", " Tcp"}) EXPECT_EQ(refusalOf(name, driver, value(miss)), -32602) << miss;
        // A double is refused even when it is whole: 6 is taken, 6.0 is not, and the code is the
        // one for a missing string.
        EXPECT_EQ(refusalOf(name, driver, value(6.0)), 32);
        EXPECT_EQ(refusalOf(name, driver, value(true)), 32);
    }
    // A number without a name is stored all the same, and the getter then answers the number
    // itself instead of a string. Callers that read CodePage must therefore be ready for both
    // kinds.
    entry("CodePage").setter(&driver, value(99));
    EXPECT_EQ(entry("CodePage").getter(&driver), value(99));
}

TEST(JsonRpcPropertyTable, TwoNamesOfOneRecordShareItsValue) {
    classic_interface driver("jsonrpc_alias");
    // Written through one name and read through the other, in both directions. The second write
    // turns true into false, so a getter that merely answered a fixed value would fail one of the
    // two reads.
    entry("AutoEoD").setter(&driver, value(1));
    EXPECT_EQ(entry("AutoOFDExchange").getter(&driver), value(true));
    entry("AutoOFDExchange").setter(&driver, value(0));
    EXPECT_EQ(entry("AutoEoD").getter(&driver), value(false));
}

}  // namespace
