// The method table: one row per operation member in the binding's published order, each row
// running its own member and handing back the member's result code.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/jsonrpc/tables.hpp"
#include "catalogue/operation_members.hpp"
#include "tests/classic/members/interface_on_emulator.hpp"
#include "tests/support/log_lines.hpp"

namespace {

// Turns on log capture. The initialiser stands above the tests in this file, so it runs before
// they are registered, and the trace checks depend on it: without captured lines, tracedBy would
// return nothing and runUnderItsName would fail for each row it runs. The variable itself is not
// read.
static const bool caught = testsupport::LogLines::catchAll();

// The order a client of the binding was given, written out rather than taken from the
// catalogue, so that a change of the catalogue's positions shows here.
const std::vector<std::string_view> kPublishedOrder = {
    "AddLD", "Beep", "Buy", "BuyEx", "CancelCheck", "CashIncome", "CashOutcome", "Charge", "CheckSubTotal",
    "CloseCheck", "ConfirmDate", "Connect", "ContinuePrint", "Correction", "CutCheck", "DampRequest",
    "DeleteLD", "Disconnect", "Discount", "DozeOilCheck", "Draw", "EKLZDepartmentReportInDatesRange",
    "EKLZDepartmentReportInSessionsRange", "EKLZJournalOnSessionNumber", "EKLZSessionReportInDatesRange",
    "EKLZSessionReportInSessionsRange", "ExchangeBytes", "FeedDocument", "Fiscalization",
    "FiscalReportForDatesRange", "FiscalReportForSessionRange", "GetActiveLD", "EnumLD", "GetCashReg",
    "GetCountLD", "GetData", "GetDeviceMetrics", "GetECRStatus", "GetShortECRStatus", "GetExchangeParam",
    "GetFieldStruct", "GetFiscalizationParameters", "GetFMRecordsSum", "GetLastFMRecordDate",
    "GetLiterSumCounter", "GetOperationReg", "GetParamLD", "GetRangeDatesAndSessions", "GetRKStatus",
    "GetTableStruct", "InitFM", "InitTable", "InterruptDataStream", "InterruptFullReport", "InterruptTest",
    "LaunchRK", "LoadLineData", "OilSale", "OpenCheck", "OpenDrawer", "PrintBarCode",
    "PrintDepartmentReport", "PrintDocumentTitle", "PrintOperationReg", "PrintReportWithCleaning",
    "PrintReportWithoutCleaning", "PrintString", "PrintWideString", "ReadEKLZDocumentOnKPK",
    "ReadEKLZSessionTotal", "ReadTable", "RepeatDocument", "ResetAllTRK", "ResetRK", "ResetSettings",
    "ResetSummary", "ReturnBuy", "ReturnBuyEx", "ReturnSale", "ReturnSaleEx", "Sale", "SaleEx",
    "SetActiveLD", "SetDate", "SetDozeInMilliliters", "SetDozeInMoney", "SetExchangeParam", "SetParamLD",
    "SetPointPosition", "SetRKParameters", "SetSerialNumber", "SetTime", "ShowProperties",
    "StopEKLZDocumentPrinting", "StopRK", "Storno", "StornoEx", "StornoCharge", "StornoDiscount",
    "SummOilCheck", "SysAdminCancelCheck", "Test", "WriteTable", "PrintStringWithFont",
    "EKLZActivizationResult", "EKLZActivization", "CloseEKLZArchive", "GetEKLZSerialNumber", "EKLZInterrupt",
    "GetEKLZCode1Report", "GetEKLZCode2Report", "TestEKLZArchiveIntegrity", "GetEKLZVersion",
    "InitEKLZArchive", "GetEKLZData", "GetEKLZJournal", "GetEKLZDocument",
    "GetEKLZDepartmentReportInDatesRange", "GetEKLZDepartmentReportInSessionsRange",
    "GetEKLZSessionReportInDatesRange", "GetEKLZSessionReportInSessionsRange", "GetEKLZSessionTotal",
    "GetEKLZActivizationResult", "SetEKLZResultCode", "OpenFiscalSlipDocument",
    "OpenStandardFiscalSlipDocument", "RegistrationOnSlipDocument", "StandardRegistrationOnSlipDocument",
    "ChargeOnSlipDocument", "StandardChargeOnSlipDocument", "CloseCheckOnSlipDocument",
    "StandardCloseCheckOnSlipDocument", "ConfigureSlipDocument", "ConfigureStandardSlipDocument",
    "FillSlipDocumentWithUnfiscalInfo", "ClearSlipDocumentBufferString", "ClearSlipDocumentBuffer",
    "PrintSlipDocument", "DiscountOnSlipDocument", "StandardDiscountOnSlipDocument", "EjectSlipDocument",
    "LoadLineDataEx", "DrawEx", "ConfigureGeneralSlipDocument", "WideLoadLineData", "PrintTaxReport",
    "GetLongSerialNumberAndLongRNM", "SetLongSerialNumber", "FiscalizationWithLongRNM", "Connect2",
    "GetECRPrinterStatus", "ServerConnect", "ServerDisconnect", "LockPort", "UnlockPort", "AdminUnlockPort",
    "AdminUnlockPorts", "GetFontMetrics", "GetFreeLDNumber", "ReadTable2", "WriteTable2", "CashControlOpen",
    "CashControlClose", "SaveParams", "GetEKLZCode1Status", "GetEKLZCode2Status", "ReadWriteFM",
    "PrintHeader", "CloseCheckWithResult", "AboutBox", "PresenterKeep", "PresenterPush", "OpenScreen",
    "CloseScreen", "SetSCPassword", "LockPortTimeout", "GetIBMStatus", "GetShortIBMStatus",
    "GetCommandParams", "SetCommandParams", "SaveCommandParams", "SetAllCommandsParams",
    "SetDefCommandsParams", "OpenSession", "WaitForPrinting", "GetInterval", "SetInterval", "ShowTablesDlg",
    "ShowPayParams", "ReprintSlipDocument", "CardPayProperties", "PrintLine", "JournalClear",
    "JournalGetRow", "JournalInit", "FindDevice", "LoadParams", "FinishDocument", "PrintTrailer",
    "WaitForCheckClose", "GetSummFactor", "GetQuantityFactor", "ReadDeviceMetrics", "ReadEcrStatus",
    "SaveState", "RestoreState", "LoadImage", "GetCashAcceptorStatus", "GetCashAcceptorRegisters",
    "CashAcceptorReport", "ClearResult", "TallixClearBuffer", "TallixAddTextBlock", "TallixCreateMac",
    "LoadBlockData", "GetEKLZCode3Report", "ReadModemParameter", "WriteModemParameter", "GetPortNames",
    "OutputReceipt", "Sale2", "PrintCliche", "PrintBarcodeLine", "PrintBarcodeGraph", "ResetECR",
    "PrintZReportFromBuffer", "PrintZReportInBuffer", "ClearPrintBuffer", "ReadPrintBufferLine",
    "ReadPrintBufferLineNumber", "OpenNonfiscalDocument", "CloseNonFiscalDocument", "PrintAttribute",
    "ReadModelParamValue", "LoadCashControlParams", "ReadBanknoteCount", "PrintOperationalTaxReport",
    "WaitConnection", "ReadModelParamDescription", "PrintBarcodeUsingPrinter", "CloseCheckWithKPK",
    "ReadEKLZActivizationParams", "GetShortReportInDatesRange", "GetShortReportInSessionRange",
    "ReadLastReceipt", "ReadLastReceiptLine", "ReadLastReceiptMac", "BeginDocument", "EndDocument",
    "Print2DBarcode", "LoadAndPrint2DBarcode", "ExcisableOperation", "ReadReportBufferLine", "ReadParams",
    "GetCashRegEx", "GetWareBaseCashRegs", "PrintCashierReport", "PrintHourlyReport", "PrintWareReport",
    "UpdateWare", "CheckFM", "RemoveWare", "ReadErrorDescription", "ReadLastErrorDescription", "ReadWare",
    "ReadModelParam", "InitEEPROM", "CheckConnection", "ChangeProtocol", "GetECRParams", "ShowImportDlg",
    "JournalOperation", "MFPCloseArchive", "MFPGetCustomerCode", "MFPSetCustomerCode", "CloseCheckEx",
    "GetMFPCode3Status", "ClearReportBuffer", "ShowAdditionalParams", "GetCloudCashdeskParams", "DrawScale",
    "LoadGraphics512", "PrintGraphics512", "FNGetExpirationTime", "FNGetSerial", "FNGetStatus",
    "FNGetVersion", "FNBeginFiscalization", "FNFiscalization", "FNCancelDocument", "FNResetState",
    "FNFindDocument", "FNOpenSession", "FNSendTLV", "FNDiscountOperation", "FNStorno", "OFDExchange",
    "FNBeginCalculationStateReport", "FNBeginCloseFiscalMode", "FNBeginCloseSession",
    "FNBeginCorrectionReceipt", "FNBeginOpenSession", "FNBeginRegistrationReport",
    "FNBuildCalculationStateReport", "FNBuildCorrectionReceipt", "FNBuildRegistrationReport",
    "FNCloseFiscalMode", "FNCloseSession", "FNGetCurrentSessionParams", "FNGetInfoExchangeStatus",
    "FNGetOFDTicketByDocNumber", "FNGetUnconfirmedDocCount", "FNReadFiscalDocumentTLV",
    "FNRequestFiscalDocumentTLV", "FNBuildReregistrationReport", "FNGetFiscalizationResult",
    "FNDiscountTaxOperation", "FNCloseCheckEx", "FNSendCustomerEmail", "Annulment", "FNDiscountChargeRN",
    "ExportTables", "ImportTables", "FNSendTag", "ReadSerialNumber", "FNPrintOperatorConfirm",
    "FNGetFiscalizationResultByNumber", "AnnulmentRB", "FNGetTagDescription", "FNPrintDocument",
    "FNGetDocumentAsString", "Ping", "FNOperation", "FNSendTLVOperation", "FNBuildCorrectionReceipt2",
    "FNGetNonClearableSumm", "ResetSerialNumber", "DBFindDocument", "DBPrintDocument", "CloseCheckBel",
    "FNSendSenderEmail", "DBGetNextDocument", "DBPrintNextDocument", "DBQueryDocumentsInSession", "Quorzel",
    "QZGetLastRequisite", "QZGetLastStatus", "GenerateMonoToken", "RebootKKT", "FNAddTag", "FNBeginSTLVTag",
    "FNSendSTLVTag", "FNSendSTLVTagOperation", "FNSendTagOperation", "FNSendItemCodeData",
    "FNCheckItemBarcode", "FNCheckItemBarcode2", "FNRequestRegistrationTLV", "ReadLoaderVersion",
    "FNOpenCheckCorrection", "FNCountersSync", "FNGetFreeMemoryResource", "ReadCashDrawerSum",
    "SetDeviceFunction", "GetDeviceFunction", "FNSendItemBarcode", "FNGetKMServerExchangeStatus",
    "FNGetMarkingCodeWorkStatus", "FNBeginReadNotifications", "FNReadNotificationBlock",
    "FNConfirmNotificationRead", "GetTagAsTLV", "ReadRandomSequence", "Authorization", "FNAcceptMarkingCode",
    "FNBeginReadArchive", "FNReadArchiveItem", "FNSaveArchive", "FNMarkingClearBuffer",
    "FNAcceptMakringCode", "FNDeclineMarkingCode", "FNBindMarkingItem", "FNSendUserAttribute", "LoadFont",
    "ReadFontHash", "ResetFont", "LoadFontSymbol", "DecodeTLVData", "FNGetImplementation",
    "FNGetOSUSupportStatus", "FNGetDocumentSize", "FNReadFiscalBarcode", "PrintStringWithWrap",
    "RenderDeclarativeDocument",
};

// The trace lines the interface called `name` wrote under its own logger.
std::vector<std::string> tracedBy(const std::string& name) {
    // Keeps the order of LogLines::lines(), so front() of the result is the earliest matching line
    // since the last clear().
    std::vector<std::string> messages;
    // The interface's logger is its log name behind "ci_", and 'T' marks trace lines. Filtering on
    // both leaves out other loggers and other levels, which could otherwise take the front
    // position that runUnderItsName examines.
    for (const auto& line : testsupport::LogLines::lines())
        if (line.logger == "ci_" + name && line.level == 'T') messages.push_back(line.message);
    return messages;
}

// Runs the row named `name` on `driver` (logging as "ci_" + `logger`): its int64 result, after
// checking that the member it ran traced the row's own name.
std::int64_t runUnderItsName(std::string_view name, classic_interface& driver, const std::string& logger) {
    const json_rpc::method_row* row = json_rpc::find_method(name);
    // A fatal ASSERT_ macro cannot be used in a function that returns a value, since it leaves
    // with a plain return. The failure is recorded here and the next line returns by hand, which
    // keeps the null row from being dereferenced.
    EXPECT_NE(row, nullptr) << name;
    if (row == nullptr) return 0;
    // Clearing must come before the call: the front trace line is taken as this member's own, and
    // lines left from an earlier row on the same driver would be mistaken for it.
    testsupport::LogLines::clear();
    const boost::json::value result = row->thunk(&driver);
    const std::vector<std::string> traced = tracedBy(logger);
    EXPECT_FALSE(traced.empty()) << name;
    // An empty list has no front(), so the name is compared only when at least one line was
    // traced.
    if (!traced.empty()) {
        // Only the first line counts, so a member may trace more after its entry. A row for
        // ReadTable2 wired to ReadTable would show "ReadTable()" here where "ReadTable2()" is
        // expected.
        EXPECT_EQ(traced.front(), std::string(name) + "()");
    }
    EXPECT_TRUE(result.is_int64()) << name;
    // get_int64 is reached only for an int64 value. For another kind the 0 returned is a filler,
    // and the failure recorded on the line before already marks the test as failed.
    return result.is_int64() ? result.get_int64() : 0;
}

TEST(JsonRpcMethodTable, HoldsEveryOperationOnceInThePublishedOrder) {
    std::vector<std::string_view> names;
    std::set<std::string_view> unique;
    // Collected next to the names so that two rows with different names but the same thunk, which
    // the name checks cannot see, bring the count below 394.
    std::set<json_rpc::method_thunk> thunks;
    for (const json_rpc::method_row& row : json_rpc::method_rows()) {
        const std::string_view name(row.name, row.length);
        // A row stores its length beside the text. A length too short would cut the name and one
        // too long would run past the terminator, so it must equal what strlen counts.
        EXPECT_EQ(std::strlen(row.name), row.length) << name;
        // The dispatcher sends these prefixes to the property table; a row under one would hide.
        EXPECT_NE(name.substr(0, 4), "Get_");
        // substr with start 0 accepts names shorter than four characters: "Buy" is simply compared
        // whole.
        EXPECT_NE(name.substr(0, 4), "Set_");
        names.push_back(name);
        unique.insert(name);
        thunks.insert(row.thunk);
    }
    // One vector comparison covers order, missing rows and extra rows. A name written twice in
    // both the table and the list would still compare equal, which is why the unique names are
    // counted as well. Adding an operation means extending kPublishedOrder and raising both
    // counts.
    EXPECT_EQ(names, kPublishedOrder);
    EXPECT_EQ(unique.size(), 394u);
    EXPECT_EQ(thunks.size(), 394u);
}

TEST(JsonRpcMethodTable, FindsOnlyExactNames) {
    const json_rpc::method_row* beep = json_rpc::find_method("Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_STREQ(beep->name, "Beep");
    for (const char* name : {"beep", "BEEP", "Beep ", "Bee", "", "MethodSupported", "PropertySupported",
                             "SetFieldMinValue", "SetFieldMaxValue", "setLogCallback", "setPropertyTouchedCallback",
                             "Get_ResultCode"}) {
        // The misses cover different case, a trailing space, a shortened name, the empty string,
        // and names such as MethodSupported and Get_ResultCode that must have no row in this
        // table.
        EXPECT_EQ(json_rpc::find_method(name), nullptr) << name;
    }
    for (const json_rpc::method_row& row : json_rpc::method_rows()) {
        const std::string name(row.name, row.length);
        // The address is compared, not the contents, so find_method must hand out the row inside
        // the table itself, and the rows must stay at the same place between calls.
        EXPECT_EQ(json_rpc::find_method(name), &row) << name;
        // One character more must miss: "ReadTable_" may not settle for the row "ReadTable".
        EXPECT_EQ(json_rpc::find_method(name + "_"), nullptr) << name;
    }
    // Among names that share a prefix, each finds its own row.
    for (const char* name : {"ReadTable", "ReadTable2", "Connect", "Connect2", "Sale", "Sale2"}) {
        const json_rpc::method_row* row = json_rpc::find_method(name);
        // ASSERT ends the test here because the next line reads through the pointer.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_STREQ(row->name, name);
    }
}

// The operations the driver does not carry out touch no device, so every one of them can run
// on an interface that never connected: each answers -12 as an int64 under its own name.
TEST(JsonRpcMethodTable, ANotSupportedRowAnswersMinus12UnderItsOwnName) {
    // This log name must be the same as the third argument given to runUnderItsName below; with
    // another one tracedBy would look for a logger that this driver does not write to.
    classic_interface driver("jsonrpc_unbuilt");
    std::size_t rows = 0;
    for (const auto& member : classic_members::kOperationMembers) {
        // An empty body in the catalogue marks an operation the driver does not carry out. Members
        // with a body are passed over, since running them here, without a connection, could try to
        // reach a device.
        if (!member.body.empty()) continue;
        ++rows;
        EXPECT_EQ(runUnderItsName(member.name, driver, "jsonrpc_unbuilt"), -12) << member.name;
    }
    // Without this the test would pass even if no catalogue member had an empty body, because the
    // loop would then check nothing.
    EXPECT_GT(rows, 0u);
}

// Names that differ by a suffix run different members: each row's trace carries its own name.
TEST(JsonRpcMethodTable, RowsThatDifferBySuffixRunTheirOwnMember) {
    // These members are carried out, so they get an interface attached to an emulator over TCP
    // instead of a bare one. The rig's log name again has to match the one passed to
    // runUnderItsName.
    orvanta::test::InterfaceOnEmulator rig(orvanta::emulator::Framing::V2, orvanta::test::Port::Tcp, "jsonrpc_rows");
    // The result codes are dropped: this line is about the trace names and the int64 kind, both
    // checked inside the helper.
    for (const char* name : {"ReadTable", "ReadTable2", "Sale", "Sale2"}) runUnderItsName(name, rig.object(), "jsonrpc_rows");
    // Beep shows a result code of 0 travelling back through the thunk. A missing row would also
    // return 0, but the helper would have recorded a failure by then.
    EXPECT_EQ(runUnderItsName("Beep", rig.object(), "jsonrpc_rows"), 0);
}

}  // namespace
