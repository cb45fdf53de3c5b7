// Shift, report, register, dump and fiscal-memory methods: each row's request bytes and
// decoded answer.
#include "tests/device/facade/register_link.hpp"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using ReportMethod = BaseOperatorNumberResponse (NativeFiscalPrinter::*)();
using PlainMethod = BaseResponse (NativeFiscalPrinter::*)();

// 1 Jan 2023 to 31 Dec 2023, shifts 1 to 365.
constexpr const char* kRangeAnswer = "01 01 17  1F 0C 17  01 00  6D 01";

// Decodes kRangeAnswer by hand: dates are day, month, year in one byte each, so 1F 0C 17 is 31,
// 12, 23. Session numbers are two bytes, low byte first, so 6D 01 is 0x016D, or 365.
void expectYearRange(const RangedFiscalReportResponse& answer) {
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.firstSessionDate, (DeviceDate{1, 1, 23}));
    EXPECT_EQ(answer.lastSessionDate, (DeviceDate{31, 12, 23}));
    EXPECT_EQ(answer.firstSessionNumber, 1);
    EXPECT_EQ(answer.lastSessionNumber, 365);
}

// Answers fall into two kinds here: some carry an operator byte after the result, others go
// straight to their data. The decoder must know which kind belongs to each command, or every later
// field shifts by one byte.
std::vector<MethodRow> reportRows() {
    std::vector<MethodRow> rows;
    const std::tuple<const char*, const char*, ReportMethod> reports[] = {
        {"openSession", "E0", &NativeFiscalPrinter::openSession},
        {"printReportWithoutCleaning", "40", &NativeFiscalPrinter::printReportWithoutCleaning},
        {"printReportWithCleaning", "41", &NativeFiscalPrinter::printReportWithCleaning},
        {"printDepartmentReport", "42", &NativeFiscalPrinter::printDepartmentReport},
        {"printTaxReport", "43", &NativeFiscalPrinter::printTaxReport},
        {"printCashierReport", "44", &NativeFiscalPrinter::printCashierReport},
        {"printOperationRegisters", "2C", &NativeFiscalPrinter::printOperationRegisters},
        {"printZReportInBuffer", "C6", &NativeFiscalPrinter::printZReportInBuffer},
        {"printZReportFromBuffer", "C7", &NativeFiscalPrinter::printZReportFromBuffer}};
    for (const auto& [name, code, method] : reports) {
        // The method pointer is copied into the lambda, since the table it comes from does not
        // outlive this function.
        rows.push_back({name, withPassword(code), std::string(code) + " 00 1E", [method](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)();
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.operatorNumber, 30);
                        }});
    }
    // These answers hold just the code and the result, so the echoed command is checked instead of
    // an operator number. The whole request is stored in the table because initFm sends its code
    // without the password, unlike its neighbours.
    const std::tuple<const char*, std::string, std::uint16_t, PlainMethod> plain[] = {
        {"resetSummary", withPassword("27"), 0x27, &NativeFiscalPrinter::resetSummary},
        {"interruptDataStream", withPassword("03"), 0x03, &NativeFiscalPrinter::interruptDataStream},
        {"initFm", "61", 0x61, &NativeFiscalPrinter::initFm},
        {"interruptFullReport", withPassword("68"), 0x68, &NativeFiscalPrinter::interruptFullReport}};
    for (const auto& [name, request, code, method] : plain) {
        // The code is kept as a 16-bit number for comparison with the decoded command and narrowed
        // to one byte here; all four codes fit.
        rows.push_back({name, request, toHex({static_cast<std::uint8_t>(code), 0x00}), [method, code](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)();
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.command, code);
                        }});
    }

    // The argument's type selects the overload, so the explicit std::uint8_t matters. The contents
    // are six bytes, low byte first: 01 02 03 04 05 06 gives 0x060504030201.
    rows.push_back({"cashRegisterRequestOneByte", withPassword("1A", "F1"), "1A 00 1E 01 02 03 04 05 06",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.cashRegisterRequest(std::uint8_t{241});
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.contents, 0x060504030201u);
                    }});
    // The wide overload still sends a number that fits one byte as one byte: 241 goes out as F1,
    // not F1 00.
    rows.push_back({"cashRegisterRequestSmallWideNumber", withPassword("1A", "F1"), "1A 00 1E 01 00 00 00 00 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.cashRegisterRequest(std::uint16_t{241}).contents, 1u); }});
    // 4096 is 0x1000 and does not fit one byte, so it goes out as 00 10. The answer sets only the
    // top bit of the sixth byte, which must give 0x800000000000 without losing high bits or
    // extending a sign.
    rows.push_back({"cashRegisterRequestTwoBytes", withPassword("1A", "00 10"), "1A 00 1E 00 00 00 00 00 80",
                    [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.cashRegisterRequest(std::uint16_t{4096}).contents, 0x800000000000u);
                    }});
    // Register 148 is 94 hex, sent as one byte. The contents here are two bytes, 34 12 for 0x1234,
    // not six as in the cash register rows.
    rows.push_back({"operationRegisterRequest", withPassword("1B", "94"), "1B 00 1E 34 12", [](NativeFiscalPrinter& p) {
                        const auto answer = p.operationRegisterRequest(148);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.contents, 0x1234);
                    }});
    // No operator byte in this answer: 05 00 right after the result is the two-byte block count.
    rows.push_back({"dumpRequest", withPassword("01", "02"), "01 00 05 00", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.dumpRequest(2).blockCount, 5);
                    }});
    // One byte of device code and two bytes of block number come first; whatever remains is the
    // data, so its length follows from the size of the answer.
    rows.push_back({"dumpNextData", withPassword("02"), "02 00 02 01 00 AA BB CC", [](NativeFiscalPrinter& p) {
                        const auto answer = p.dumpNextData();
                        EXPECT_EQ(answer.deviceCode, 2);
                        EXPECT_EQ(answer.blockNumber, 1);
                        EXPECT_EQ(answer.data, (Bytes{0xAA, 0xBB, 0xCC}));
                    }});
    // The four sums are not equally wide: the first takes eight bytes and the other three take six
    // each. The 01 in the eighth byte makes the first sum 0x0100000000000001, so reading it as six
    // bytes would fail and shift the rest.
    rows.push_back({"getFmRecordsSumm", withPassword("62", "01"),
                    "62 00 1E  01 00 00 00 00 00 00 01  02 00 00 00 00 00  03 00 00 00 00 00  04 00 00 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFmRecordsSumm(1);
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.sums, (std::array<std::uint64_t, 4>{0x0100000000000001u, 2, 3, 4}));
                    }});
    // After the operator byte come a one-byte record type and a three-byte date.
    rows.push_back({"getLastFmRecordDate", withPassword("63"), "63 00 1E 01 1F 0C 17", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getLastFmRecordDate();
                        EXPECT_EQ(answer.recordType, 1);
                        EXPECT_EQ(answer.date, (DeviceDate{31, 12, 23}));
                    }});
    rows.push_back({"getRangeDatesAndSessions", withPassword("64"), std::string("64 00 ") + kRangeAnswer,
                    [](NativeFiscalPrinter& p) { expectYearRange(p.getRangeDatesAndSessions()); }});
    // Each argument has different bytes throughout, so a wrong width or order shows up. They take
    // four, five and six bytes, low byte first. The answer holds two single bytes (0F is 15), a
    // two-byte session number (10 00 is 16) and the date.
    rows.push_back({"fiscalization", withPassword("65", "44 33 22 11  05 04 03 02 01  06 05 04 03 02 01"),
                    "65 00 01 0F 10 00 1F 0C 17", [](NativeFiscalPrinter& p) {
                        const auto answer = p.fiscalization(0x11223344, amount(0x0102030405), number6(0x010203040506));
                        EXPECT_EQ(answer.registrationNumber, 1);
                        EXPECT_EQ(answer.freeRegistrations, 15);
                        EXPECT_EQ(answer.sessionNumber, 16);
                        EXPECT_EQ(answer.date, (DeviceDate{31, 12, 23}));
                    }});
    // Of each moment only the day, month and year reach the wire, in the local calendar; the noon
    // hour is dropped. The leading 01 is the first argument.
    rows.push_back({"fiscalReportOnDateRange", withPassword("66", "01  01 01 17  1F 0C 17"),
                    std::string("66 00 ") + kRangeAnswer, [](NativeFiscalPrinter& p) {
                        expectYearRange(p.fiscalReportOnDateRange(1, localMoment(2023, 1, 1, 12, 0, 0),
                                                                  localMoment(2023, 12, 31, 12, 0, 0)));
                    }});
    // Both ends may be the same day, in which case the date is sent twice: 0F 06 18 is 15, 6, 24.
    // The canned answer still describes the year range, so only the result is checked.
    rows.push_back({"fiscalReportOnDateRangeOfOneDay", withPassword("66", "00  0F 06 18  0F 06 18"),
                    std::string("66 00 ") + kRangeAnswer, [](NativeFiscalPrinter& p) {
                        const auto day = localMoment(2024, 6, 15, 12, 0, 0);
                        EXPECT_EQ(p.fiscalReportOnDateRange(0, day, day).result, 0);
                    }});
    // The first argument takes one byte and each session number two, so 365 goes out as 6D 01.
    rows.push_back({"fiscalReportOnSessionRange", withPassword("67", "00  01 00  6D 01"),
                    std::string("67 00 ") + kRangeAnswer,
                    [](NativeFiscalPrinter& p) { expectYearRange(p.fiscalReportOnSessionRange(0, 1, 365)); }});
    // The answer mirrors the fields of the fiscalization row: four, five and six bytes, then a
    // two-byte session number and a date. It has no operator byte, so the password starts right
    // after the result.
    rows.push_back({"readFiscalizationParametrs", withPassword("69", "01"),
                    "69 00  44 33 22 11  05 04 03 02 01  06 05 04 03 02 01  10 00  1F 0C 17",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readFiscalizationParametrs(1);
                        EXPECT_EQ(answer.password, 0x11223344u);
                        EXPECT_EQ(answer.registrationNumber, 0x0102030405u);
                        EXPECT_EQ(answer.inn, 0x010203040506u);
                        EXPECT_EQ(answer.sessionNumber, 16);
                        EXPECT_EQ(answer.date, (DeviceDate{31, 12, 23}));
                    }});
    return rows;
}

// Holds nothing itself; a failing row leaves no link or script behind for the next one.
class ReportMethods : public ::testing::TestWithParam<MethodRow> {};

TEST_P(ReportMethods, SendTheirRequestAndDecodeTheAnswer) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Facade, ReportMethods, ::testing::ValuesIn(reportRows()), rowName);

}  // namespace
