// The register's state, type, registers, model parameters and error texts through the classic
// operations, against the emulated register in both framings. The time zone is pinned for the
// whole program (pinned_zone.cpp).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "emulator/wire/bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::test {
namespace {

using Kind = CallbackRecorder::Kind;

// Command codes as RequestRecord::code carries them. The emulator's control lines name the same
// codes in hex without a prefix, so kLongState is written there as code=11.
constexpr std::uint16_t kShortState = 0x10;
constexpr std::uint16_t kLongState = 0x11;
constexpr std::uint16_t kCashRegister = 0x1A;
constexpr std::uint16_t kOperationRegister = 0x1B;
constexpr std::uint16_t kModelParameters = 0xF7;

// The flag properties of both states, in bit order.
const std::vector<std::string> kRegisterFlagNames{
    "JournalRibbonIsPresent",     "ReceiptRibbonIsPresent",     "SlipDocumentIsMoving",
    "SlipDocumentIsPresent",      "PointPosition",              "EKLZIsPresent",
    "JournalRibbonOpticalSensor", "ReceiptRibbonOpticalSensor", "JournalRibbonLever",
    "ReceiptRibbonLever",         "LidPositionSensor",          "IsDrawerOpen",
    "IsPrinterRightSensorFailure", "PresenterIn",               "IsPrinterLeftSensorFailure",
    "PresenterOut",               "IsEKLZOverflow",             "QuantityPointPosition"};
// Seven names for an eight-bit value, in bit order with bit 2 passed over. 0x5B has bits 0, 1, 3,
// 4 and 6 set, which makes FM1IsPresent, FM2IsPresent, FMOverflow, IsBatteryLow and
// IsFMSessionOpen true and leaves the other two false.
const std::vector<std::string> kFiscalMemoryFlagNames{"FM1IsPresent",   "FM2IsPresent",          "FMOverflow",
                                                      "IsBatteryLow",   "IsLastFMRecordCorrupted", "IsFMSessionOpen",
                                                      "IsFM24HoursOver"};
// Both state operations write these six right after the register flags, in this order.
const std::vector<std::string> kModeNames{"ECRMode",        "ECRModeDescription", "ECRMode8Status",
                                          "ECRModeStatus",  "ECRAdvancedMode",    "ECRAdvancedModeDescription"};

// Keeps order and duplicates. The expected write lists need both, since ResultCode stands at their
// start and again near their end.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The Time, Date and firmware date properties are compared as whole seconds since the epoch, so
// the expected moments are brought to the same unit.
std::int64_t secondsOf(std::chrono::system_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
}

// Seconds since local midnight.
std::int64_t timeOfDay(std::time_t moment) {
    // Converts in the local zone, so the result depends on the pinned one: 13:42:05 local gives 13
    // * 3600 + 42 * 60 + 5 = 49325.
    std::tm local{};
    localtime_r(&moment, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// The full state with a distinct value in every field: operator 30, firmware "B.2" build
// 0x1234 of 03.04.2025, hall number 7, document 0x4321, the flags and mode byte given, submode
// 3, port 5, fiscal memory "C.3" build 0x0456 of 06.07.2023, clock 27.12.2026 13:42:05, FM
// flags 0x5B, serial number 12345678 with the high word of the tail, session 42, 2100 free
// records, 2 registrations done and 14 left, the INN bytes given.
std::string longStateAnswer(const char* flags, const char* mode, const char* inn, const char* tail) {
    // Numbers go low byte first: 3412 is 0x1234, 3408 is 0x0834 or 2100, 4E61BC00 is 0x00BC614E or
    // 12345678. Dates are day, month and two-digit year, one byte each, so 030419 is 03.04.2025.
    // 4232 is the text "B2", and the dot in "B.2" is added when the answer is read. The bytes up
    // to and including the INN number 48, and a whole tail makes 52.
    return std::string("1100") + "1E" + "4232" + "3412" + "030419" + "07" + "2143" + flags + mode + "03" + "05" +
           "4333" + "5604" + "060717" + "1B0C1A" + "0D2A05" + "5B" + "4E61BC00" + "2A00" + "3408" + "02" + "0E" +
           inn + tail;
}

// Each test gets a new object over a new emulated register, once per framing. The usual course is
// to prepare the register's state or arm an answer, attach the recorder if the writes matter, run
// the operation, then look at the result, the properties and the requests sent.
class Status : public ::testing::TestWithParam<emu::Framing> {
protected:
    classic_interface::Impl& impl() { return classic.impl(); }
    template <class Body>
    int run(const char* name, Body body) {
        // Returns the operation's result code: 0 for success, the register's own code for a
        // refusal, a negative one for failures found on this side, such as -9 for an input out of
        // range.
        return impl().runOperation(name, body);
    }
    // The requests of the latest connection.
    std::vector<emu::RequestRecord> requests() { return classic.device().requests(classic.emulator().journals().size() - 1); }
    // Counts and contents cover the latest connection only, because requests() takes the last
    // journal. The records come back in the order sent, so back() is the most recent one.
    std::vector<emu::RequestRecord> requestsOf(std::uint16_t code) {
        std::vector<emu::RequestRecord> found;
        for (auto& r : requests())
            if (r.code == code) found.push_back(r);
        return found;
    }
    std::size_t sent(std::uint16_t code) { return requestsOf(code).size(); }
    // The hex is the whole answer, starting with the command code and the result byte, and must be
    // armed before the operation runs. {:X} gives the form the control line takes, so 0x10 becomes
    // code=10. Loops arm it again for each run.
    void answerOnce(std::uint16_t code, const std::string& hex) {
        classic.control("fault answer code=" + fmt::format("{:X}", code) + " bytes=" + hex);
    }
    // Covers the same eighteen properties as kRegisterFlagNames. Starting from true shows that
    // clear bits are really written as false; a flag the operation skipped would stay true and
    // turn up in flagsSet().
    void setEveryFlag(bool value) {
        for (auto* p : {&impl().JournalRibbonIsPresent, &impl().ReceiptRibbonIsPresent, &impl().SlipDocumentIsMoving,
                        &impl().SlipDocumentIsPresent, &impl().PointPosition, &impl().EKLZIsPresent,
                        &impl().JournalRibbonOpticalSensor, &impl().ReceiptRibbonOpticalSensor,
                        &impl().JournalRibbonLever, &impl().ReceiptRibbonLever, &impl().LidPositionSensor,
                        &impl().IsDrawerOpen, &impl().IsPrinterRightSensorFailure, &impl().PresenterIn,
                        &impl().IsPrinterLeftSensorFailure, &impl().PresenterOut, &impl().IsEKLZOverflow,
                        &impl().QuantityPointPosition})
            p->set(value);
    }
    // Names come out in the order of this list, not of writing, so an expected vector has to
    // follow it. A single bit can yield two names: 0x1000 gives IsPrinterRightSensorFailure and
    // PresenterIn, 0x2000 gives IsPrinterLeftSensorFailure and PresenterOut. That is how sixteen
    // bits fill eighteen properties.
    std::vector<std::string> flagsSet() {
        const std::vector<const Property<bool>*> all{
            &impl().JournalRibbonIsPresent,     &impl().ReceiptRibbonIsPresent,     &impl().SlipDocumentIsMoving,
            &impl().SlipDocumentIsPresent,      &impl().PointPosition,              &impl().EKLZIsPresent,
            &impl().JournalRibbonOpticalSensor, &impl().ReceiptRibbonOpticalSensor, &impl().JournalRibbonLever,
            &impl().ReceiptRibbonLever,         &impl().LidPositionSensor,          &impl().IsDrawerOpen,
            &impl().IsPrinterRightSensorFailure, &impl().PresenterIn,               &impl().IsPrinterLeftSensorFailure,
            &impl().PresenterOut,               &impl().IsEKLZOverflow,             &impl().QuantityPointPosition};
        std::vector<std::string> set;
        for (const auto* p : all)
            if (p->get()) set.emplace_back(p->name());
        return set;
    }
    // Builds the expected text for a bad input from the same message formats and current language,
    // so the tests hold no wording of their own.
    std::string invalidProperty(const char* name) { return formatMessage(10, currentLanguage(), name); }

    // The test parameter picks the framing the register speaks; the expectations are the same for
    // both.
    EmulatedClassic classic{GetParam()};
    // Hears nothing until a test attaches it, which lets the preparation stay out of the recorded
    // writes.
    CallbackRecorder recorder;
};

// Checks the order of the writes as well as the values. A client that listens to property changes
// sees this order, so moving a write in the operation breaks the test even when the final values
// are right.
TEST_P(Status, TheFullStateWritesEveryFieldInItsOrder) {
    // Has to come before attach(), or these eighteen writes would head the recorded list.
    setEveryFlag(true);
    // Flags 0020 are 0x2000. The mode byte 0x18 has 8 in its low half and 1 in its high half. In
    // the tail AABB0200 the first two bytes are filler that must not reach a property, and 0200 is
    // the high word 2 of the serial number.
    answerOnce(kLongState, longStateAnswer("0020", "18", "FFFFFFFFFFFF", "AABB0200"));
    recorder.attach(impl());
    // The readings before and after the operation bracket the time of day it may have used for the
    // dates that come without one.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(run("GetECRStatus", [&] { impl().GetECRStatus(); }), 0) << impl().ResultCodeDescription.get();
    const std::time_t after = std::time(nullptr);

    // ResultCode is expected twice because the recorder lists writes, not distinct properties.
    const auto written = concat({{"ResultCode", "OperatorNumber", "ECRSoftVersion", "ECRBuild", "ECRSoftDate",
                                  "LogicalNumber", "OpenDocumentNumber", "ECRFlags"},
                                 kRegisterFlagNames,
                                 kModeNames,
                                 {"PortNumber", "FMSoftVersion", "FMBuild", "FMSoftDate", "Time", "Date", "TimeStr",
                                  "FMFlags"},
                                 kFiscalMemoryFlagNames,
                                 {"SerialNumber", "SessionNumber", "FreeRecordInFM", "RegistrationNumber",
                                  "FreeRegistration", "INN", "ResultCode", "ResultCodeDescription"}});
    EXPECT_EQ(recorder.names(Kind::Touched), written);

    EXPECT_EQ(impl().OperatorNumber.get(), 30);
    EXPECT_EQ(impl().ECRSoftVersion.get(), "B.2");
    EXPECT_EQ(impl().ECRBuild.get(), 0x1234);
    EXPECT_EQ(impl().LogicalNumber.get(), 7);
    EXPECT_EQ(impl().OpenDocumentNumber.get(), 0x4321);
    EXPECT_EQ(impl().ECRFlags.get(), 0x2000);
    // Only bit 13 is set, and it drives both of these. The other sixteen flags were true
    // beforehand and must have been cleared.
    EXPECT_EQ(flagsSet(), (std::vector<std::string>{"IsPrinterLeftSensorFailure", "PresenterOut"}));
    // The number of the mode is the low half of 0x18 alone, while its description is looked up by
    // the whole byte.
    EXPECT_EQ(impl().ECRMode.get(), 8);
    EXPECT_EQ(impl().ECRModeDescription.get(), deviceModeName(0x18, currentLanguage()));
    // Guards the line before it: if 0x18 and 8 had the same text, that check could not tell which
    // of them was looked up.
    EXPECT_NE(impl().ECRModeDescription.get(), deviceModeName(8, currentLanguage()));
    // The high half of the mode byte, 1, goes to both status properties when the mode is 8.
    EXPECT_EQ(impl().ECRMode8Status.get(), 1);
    EXPECT_EQ(impl().ECRModeStatus.get(), 1);
    EXPECT_EQ(impl().ECRAdvancedMode.get(), 3);
    EXPECT_EQ(impl().ECRAdvancedModeDescription.get(), deviceSubmodeName(3, currentLanguage()));
    EXPECT_EQ(impl().PortNumber.get(), 5);
    EXPECT_EQ(impl().FMSoftVersion.get(), "C.3");
    EXPECT_EQ(impl().FMBuild.get(), 0x0456);
    // Time and Date both receive the full moment, date and time of day together, rather than a
    // part each.
    const std::int64_t clock = secondsOf(testsupport::localMoment(2026, 12, 27, 13, 42, 5));
    EXPECT_EQ(impl().Time.get(), clock);
    EXPECT_EQ(impl().Date.get(), clock);
    EXPECT_EQ(impl().TimeStr.get(), "13:42:05");
    // The dates without a time take the current time of day.
    if (timeOfDay(before) <= timeOfDay(after)) {
        // Subtracting local midnight of the day leaves the time of day that was added, which must
        // lie between the two readings. If midnight passes during the operation, the first reading
        // is the larger, for instance 86399 against 0, and no value could satisfy both bounds; the
        // condition above skips the checks then.
        const std::int64_t firmwareDay = secondsOf(testsupport::localMoment(2025, 4, 3, 0, 0, 0));
        const std::int64_t fmDay = secondsOf(testsupport::localMoment(2023, 7, 6, 0, 0, 0));
        EXPECT_GE(impl().ECRSoftDate.get() - firmwareDay, timeOfDay(before));
        EXPECT_LE(impl().ECRSoftDate.get() - firmwareDay, timeOfDay(after));
        EXPECT_GE(impl().FMSoftDate.get() - fmDay, timeOfDay(before));
        EXPECT_LE(impl().FMSoftDate.get() - fmDay, timeOfDay(after));
    }
    EXPECT_EQ(impl().FMFlags.get(), 0x5B);
    EXPECT_TRUE(impl().FM1IsPresent.get());
    EXPECT_TRUE(impl().FM2IsPresent.get());
    EXPECT_TRUE(impl().FMOverflow.get());
    EXPECT_TRUE(impl().IsBatteryLow.get());
    EXPECT_FALSE(impl().IsLastFMRecordCorrupted.get());
    EXPECT_TRUE(impl().IsFMSessionOpen.get());
    EXPECT_FALSE(impl().IsFM24HoursOver.get());
    // The high word 2 counts units of 2^32: 2 * 4294967296 + 12345678 = 8602280270. The property
    // is text.
    EXPECT_EQ(impl().SerialNumber.get(), std::to_string(12345678ULL + 2ULL * 4294967296ULL));
    EXPECT_EQ(impl().SessionNumber.get(), 42);
    EXPECT_EQ(impl().FreeRecordInFM.get(), 2100);
    EXPECT_EQ(impl().RegistrationNumber.get(), 2);
    EXPECT_EQ(impl().FreeRegistration.get(), 14);
    // Six bytes of 0xFF yield this fixed text instead of the number 281474976710655. The next test
    // shows that five of them and a zero top byte are still read as a number.
    EXPECT_EQ(impl().INN.get(), "?? ??????");
}

// The INN is six bytes, low byte first: 141A99BE1C00 is 0x1CBE991A14, or 123456789012. The serial
// number gains its high word only if all four tail bytes are there: 00000100 adds 4294967296 to
// 12345678, giving 4307312974. A tail of two bytes adds nothing, and a fifth byte is ignored.
TEST_P(Status, TheTaxpayerAndSerialNumbersAreReadAsFarAsTheAnswerGoes) {
    const struct {
        const char* what;
        const char* inn;
        const char* tail;
        const char* expectedInn;
        const char* expectedSerial;
    } rows[] = {
        {"no tail", "010000000000", "", "1", "12345678"},
        {"the two bytes of the tail alone", "141A99BE1C00", "0000", "123456789012", "12345678"},
        {"a whole tail", "FFFFFFFFFF00", "00000100", "1099511627775", "4307312974"},
        {"bytes past the tail", "000000000000", "0000010099", "0", "4307312974"},
    };
    // The runs share one object, so a serial number left from the row before would show up as a
    // wrong value in the next.
    for (const auto& row : rows) {
        answerOnce(kLongState, longStateAnswer("0000", "04", row.inn, row.tail));
        ASSERT_EQ(run("GetECRStatus", [&] { impl().GetECRStatus(); }), 0) << row.what;
        EXPECT_EQ(impl().INN.get(), row.expectedInn) << row.what;
        EXPECT_EQ(impl().SerialNumber.get(), row.expectedSerial) << row.what;
    }
}

// The register's own answer, whole and cut before its optional tail (52 bytes in all, the
// last 4 the tail).
TEST_P(Status, TheSerialNumbersHighBitsComeOnlyWithTheTail) {
    // 3 * 2^32 + 5 is 12884901893, so the two halves of the number, 3 and 5, can be told apart in
    // the result.
    classic.emulator().model().with([](emu::RegisterState& s) { s.status.serialNumber = (3ULL << 32) + 5; });
    ASSERT_EQ(run("GetECRStatus", [&] { impl().GetECRStatus(); }), 0);
    EXPECT_EQ(impl().SerialNumber.get(), "12884901893");
    // The code is hex and the length decimal: 48 of the 52 bytes remain, the high word is lost,
    // and the low word 5 must be read as a full answer without an error.
    classic.control("fault truncate code=11 value=48");
    ASSERT_EQ(run("GetECRStatus", [&] { impl().GetECRStatus(); }), 0);
    EXPECT_EQ(impl().SerialNumber.get(), "5");
}

TEST_P(Status, TheShortStateWritesItsFieldsInOrderWithSinglePrecisionVoltages) {
    // As with the full state, every flag starts true and the recorder is attached afterwards.
    setEveryFlag(true);
    // Flags 0x1000, mode 0x1B, submode 4, operations 0x1234 in two bytes, battery 0xF0, supply
    // 0xC8, FM result 7, EKLZ result 8.
    answerOnce(kShortState, "10001E00101B0434F0C807081200000000");
    recorder.attach(impl());
    ASSERT_EQ(run("GetShortECRStatus", [&] { impl().GetShortECRStatus(); }), 0) << impl().ResultCodeDescription.get();
    // The shared part, flags and then mode, is written just as for the full state, with the short
    // state's own fields after it.
    EXPECT_EQ(recorder.names(Kind::Touched),
              concat({{"ResultCode", "OperatorNumber", "ECRFlags"},
                      kRegisterFlagNames,
                      kModeNames,
                      {"QuantityOfOperations", "BatteryVoltage", "PowerSourceVoltage", "FMResultCode", "EKLZResultCode",
                       "ResultCode", "ResultCodeDescription"}}));
    EXPECT_EQ(impl().OperatorNumber.get(), 30);
    EXPECT_EQ(flagsSet(), (std::vector<std::string>{"IsPrinterRightSensorFailure", "PresenterIn"}));
    // 0x1B splits into mode 11 and status 1, and the text again belongs to the whole byte.
    EXPECT_EQ(impl().ECRMode.get(), 11);
    EXPECT_EQ(impl().ECRModeDescription.get(), deviceModeName(0x1B, currentLanguage()));
    EXPECT_EQ(impl().ECRModeStatus.get(), 1);
    EXPECT_EQ(impl().ECRAdvancedMode.get(), 4);
    // The two bytes of the count lie apart in the answer: the low one, 34, stands before the
    // battery byte and the high one, 12, after the EKLZ result. Reading them as neighbours would
    // take the battery byte for the high half.
    EXPECT_EQ(impl().QuantityOfOperations.get(), 0x1234);
    // 0xF0 * 5 / 255 is about 4.70588, which a float cannot hold exactly. The value must pass
    // through single precision and back to double, and the next check proves that the rounding
    // took place.
    EXPECT_EQ(impl().BatteryVoltage.get(), static_cast<double>(static_cast<float>(0xF0 * 5.0 / 255.0)));
    EXPECT_NE(impl().BatteryVoltage.get(), 0xF0 * 5.0 / 255.0);
    EXPECT_EQ(impl().PowerSourceVoltage.get(), static_cast<double>(static_cast<float>(0xC8 * 24.0 / 216.0)));
    EXPECT_EQ(impl().FMResultCode.get(), 7);
    EXPECT_EQ(impl().EKLZResultCode.get(), 8);

    // 0xFF and 0xD8 (216) are the points where the scales reach exactly 5 and 24 volts. Both fit a
    // float without loss, so no rounding is expected. Zero counts and results follow the nonzero
    // ones of the first answer.
    answerOnce(kShortState, "10001E0000040000FFD800000000000000");
    ASSERT_EQ(run("GetShortECRStatus", [&] { impl().GetShortECRStatus(); }), 0);
    EXPECT_EQ(impl().BatteryVoltage.get(), 5.0);
    EXPECT_EQ(impl().PowerSourceVoltage.get(), 24.0);
    EXPECT_EQ(impl().QuantityOfOperations.get(), 0);
}

// The short state is offered from protocol 1.2 on, with the major number compared first: 2.0 has
// it despite its small minor number, and 0.9 lacks it despite the large one.
TEST_P(Status, DeviceMetricsTellWhetherTheShortStateIsThere) {
    const struct {
        std::uint8_t major;
        std::uint8_t minor;
        bool shortState;
    } rows[] = {{1, 1, false}, {1, 2, true}, {2, 0, true}, {0, 9, false}};
    for (const auto& row : rows) {
        classic.emulator().model().with([&](emu::RegisterState& s) {
            // The values 3, 4, 5 and 6 differ so that swapped type, model and code page fields
            // would be noticed. The name is held in code page 1251 and must come back in UTF-8.
            s.identity = {3, 4, row.major, row.minor, 5, 6, ventrix::utf8ToCp1251("Кассовый аппарат")};
        });
        ASSERT_EQ(run("GetDeviceMetrics", [&] { impl().GetDeviceMetrics(); }), 0);
        EXPECT_EQ(impl().UMajorProtocolVersion.get(), row.major);
        EXPECT_EQ(impl().UMinorProtocolVersion.get(), row.minor);
        EXPECT_EQ(impl().UMajorType.get(), 3);
        EXPECT_EQ(impl().UMinorType.get(), 4);
        EXPECT_EQ(impl().UModel.get(), 5);
        EXPECT_EQ(impl().UCodePage.get(), 6);
        EXPECT_EQ(impl().UDescription.get(), "Кассовый аппарат");
        EXPECT_EQ(impl().CapGetShortECRStatus.get(), row.shortState) << int(row.major) << "." << int(row.minor);
    }
    const auto requests = requestsOf(0xFC);
    ASSERT_FALSE(requests.empty());
    // Compares the whole request, so any byte after the command code fails the test.
    EXPECT_EQ(requests.back().request, emu::Bytes{0xFC});  // no password
}

TEST_P(Status, CashRegistersCarryTheirNumberInOneOrTwoBytes) {
    // 123456789012 needs more than 32 bits and would be cut by a narrower read.
    classic.emulator().model().with([](emu::RegisterState& s) { s.books.registers.cash[241] = 123456789012ULL; });
    impl().RegisterNumber.store(241);
    ASSERT_EQ(run("GetCashReg", [&] { impl().GetCashReg(); }), 0);
    EXPECT_EQ(impl().ContentsOfCashRegister.get(), 123456789012LL);
    EXPECT_EQ(impl().NameCashReg.get(), cashRegisterName(241, currentLanguage()));
    EXPECT_EQ(impl().OperatorNumber.get(), 30);

    // 255 is the last number that fits one byte, and 4096 (0x1000) goes out as two, low byte
    // first. GetCashRegEx chooses the width by the number.
    for (const auto& [number, wire] : {std::pair{255, "FF"}, std::pair{4096, "0010"}}) {
        impl().RegisterNumber.store(number);
        ASSERT_EQ(run("GetCashRegEx", [&] { impl().GetCashRegEx(); }), 0) << number;
        // Ten hex digits are the command byte and the four password bytes; what is left is the
        // register number alone.
        EXPECT_EQ(emu::toHex(requestsOf(kCashRegister).back().request, 0).substr(10), wire);
        EXPECT_EQ(impl().NameCashRegEx.get(), cashRegisterExName(number, currentLanguage()));
    }
}

TEST_P(Status, TheCashInTheDrawerIsRegister241AndWritesSumm1Alone) {
    classic.emulator().model().with([](emu::RegisterState& s) { s.books.registers.cash[241] = 50000; });
    // The recorded list must contain no RegisterNumber, ContentsOfCashRegister or NameCashReg: the
    // operation reads register 241 (F1 on the wire) without disturbing the properties that
    // GetCashReg uses.
    recorder.attach(impl());
    ASSERT_EQ(run("ReadCashDrawerSum", [&] { impl().ReadCashDrawerSum(); }), 0);
    EXPECT_EQ(impl().Summ1.get(), 50000);
    EXPECT_EQ(recorder.names(Kind::Touched), (std::vector<std::string>{"ResultCode", "OperatorNumber", "Summ1",
                                                                        "ResultCode", "ResultCodeDescription"}));
    EXPECT_EQ(emu::toHex(requestsOf(kCashRegister).back().request, 0).substr(10), "F1");
}

TEST_P(Status, OperationRegistersGiveTheirCountAndName) {
    // 0xBEEF has the top bit of its sixteen set. Read as signed it would come out as -16657
    // instead of 48879.
    classic.emulator().model().with([](emu::RegisterState& s) { s.books.registers.operations[148] = 0xBEEF; });
    impl().RegisterNumber.store(148);
    ASSERT_EQ(run("GetOperationReg", [&] { impl().GetOperationReg(); }), 0);
    EXPECT_EQ(impl().ContentsOfOperationRegister.get(), 0xBEEF);
    EXPECT_EQ(impl().NameOperationReg.get(), operationRegisterName(148, currentLanguage()));
}

// The values lie just outside the field: 256 for a one-byte number, 65536 for the two bytes of
// GetCashRegEx, and -1 below zero. The check has to precede sending, since a cut-down 256 would
// otherwise address register 0.
TEST_P(Status, NumbersOutsideTheirFieldSendNothing) {
    const struct {
        const char* operation;
        void (classic_interface::Impl::*body)();
        Property<std::int32_t> classic_interface::Impl::*input;
        std::int32_t value;
        std::uint16_t code;
    } rows[] = {
        {"GetCashReg", &classic_interface::Impl::GetCashReg, &classic_interface::Impl::RegisterNumber, 256, kCashRegister},
        {"GetCashReg", &classic_interface::Impl::GetCashReg, &classic_interface::Impl::RegisterNumber, -1, kCashRegister},
        {"GetCashRegEx", &classic_interface::Impl::GetCashRegEx, &classic_interface::Impl::RegisterNumber, 65536,
         kCashRegister},
        {"GetOperationReg", &classic_interface::Impl::GetOperationReg, &classic_interface::Impl::RegisterNumber, 256,
         kOperationRegister},
        {"ReadErrorDescription", &classic_interface::Impl::ReadErrorDescription, &classic_interface::Impl::ErrorCode, -1,
         0x6B},
        {"ReadErrorDescription", &classic_interface::Impl::ReadErrorDescription, &classic_interface::Impl::ErrorCode, 256,
         0x6B},
    };
    for (const auto& row : rows) {
        // The input is reached through a member pointer, so the same property supplies the bad
        // value and the name expected in the error text.
        Property<std::int32_t>& input = impl().*row.input;
        input.store(row.value);
        EXPECT_EQ(run(row.operation, [&] { (impl().*row.body)(); }), -9) << row.operation << " " << row.value;
        // The temporary string lives until the end of the full expression, which keeps the pointer
        // valid while the message is built.
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty(std::string(input.name()).c_str()));
        EXPECT_EQ(sent(row.code), 0u) << row.operation;
    }
}

TEST_P(Status, ModelParametersComeFromTheCacheWithoutACommand) {
    classic.emulator().model().with([](emu::RegisterState& s) {
        auto& m = s.model;
        m.flags = 0x8000001000000001ULL;  // parameters 0, 36 and 63
        // Widths and the first line are signed bytes: 0x81 is read as -127 and, below, 0xFE as -2.
        // The drawing widths 0xF0 and 0xF1 are unsigned and stay 240 and 241.
        m.font1Width = 0x81;
        m.font2Width = 2;
        m.firstDrawLine = 0xFE;
        m.innDigits = 4;
        m.rnmDigits = 5;
        m.longRnmDigits = 6;
        m.longSerialDigits = 7;
        // Does not fit a positive 32-bit integer. The property keeps the same bits, which read as
        // -1985229329.
        m.taxPassword = 0x89ABCDEF;
        m.adminPassword = 90;
        m.bluetoothTable = 0x91;
        m.taxField = 12;
        m.maxCommandLength = 0xFFFE;
        m.drawLineWidth = 0xF0;
        m.drawLineWidth512 = 0xF1;
        m.drawLineCount512 = 0xF234;
        m.tables = {21, 22, 23, 24, 25};
    });
    // The model is filled in before connecting, and the properties are fetched before the counts
    // are taken, so that loading the cache is not mistaken for traffic of the reads below.
    classic.connect();
    impl().device->getDeviceProperties();
    const std::size_t loaded = sent(kModelParameters);
    const std::size_t before = requests().size();

    // Numbers 0 to 63 give single bits of the flags, and 64 to 83 give the separate fields. A
    // negative number is no error and yields 0.
    const struct {
        std::int32_t number;
        std::int32_t value;
    } rows[] = {{-5, 0},  {0, 1},   {1, 0},          {36, 1},      {63, 1},  {64, -127}, {65, 2},      {66, -2},
                {67, 4},  {68, 5},  {69, 6},         {70, 7},      {71, static_cast<std::int32_t>(0x89ABCDEF)},
                {72, 90}, {73, 0x91}, {74, 12},      {75, 0xFFFE}, {76, 0xF0}, {77, 0xF1}, {78, 0xF234},
                {79, 21}, {80, 22}, {81, 23},        {82, 24},     {83, 25}};
    for (const auto& row : rows) {
        impl().ModelParamNumber.store(row.number);
        ASSERT_EQ(run("ReadModelParamValue", [&] { impl().ReadModelParamValue(); }), 0) << row.number;
        EXPECT_EQ(impl().ModelParamValue.get(), row.value) << row.number;
    }
    EXPECT_EQ(sent(kModelParameters), loaded);
    // The total is compared too, so a read that asked the register by some other command would
    // also be caught.
    EXPECT_EQ(requests().size(), before);

    // 83 is the last known parameter. The 55 set beforehand shows that a refused number leaves the
    // old value alone.
    impl().ModelParamNumber.store(84);
    impl().ModelParamValue.set(55);
    EXPECT_EQ(run("ReadModelParamValue", [&] { impl().ReadModelParamValue(); }), -9);
    EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("ModelParamNumber"));
    EXPECT_EQ(impl().ModelParamValue.get(), 55);
}

TEST_P(Status, ModelParameterDescriptionsAreTheLocalTexts) {
    // The limits match those of the values: -1 succeeds with whatever text the lookup has for it,
    // and 84 is refused.
    for (const std::int32_t n : {-1, 0, 36, 63, 70, 83}) {
        impl().ModelParamNumber.store(n);
        ASSERT_EQ(run("ReadModelParamDescription", [&] { impl().ReadModelParamDescription(); }), 0) << n;
        EXPECT_EQ(impl().ModelParamDescription.get(), modelParamDescription(n, currentLanguage())) << n;
    }
    impl().ModelParamNumber.store(84);
    EXPECT_EQ(run("ReadModelParamDescription", [&] { impl().ReadModelParamDescription(); }), -9);
    EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("ModelParamNumber"));
}

TEST_P(Status, TheLoaderVersionIsItsDecimalNumber) {
    // The top bit is set, so a signed conversion would print -2147483647.
    classic.emulator().model().with([](emu::RegisterState& s) { s.loaderVersion = 0x80000001; });
    ASSERT_EQ(run("ReadLoaderVersion", [&] { impl().ReadLoaderVersion(); }), 0);
    EXPECT_EQ(impl().LoaderVersion.get(), "2147483649");
    const auto requests = requestsOf(0xFEEC);
    // Must stop the test on failure, because the next line indexes the first record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].password.has_value());
}

TEST_P(Status, ErrorTextsAreTheRegistersOwnInUtf8) {
    classic.control("error-text 79 Неверный пароль");
    impl().ErrorCode.store(79);
    ASSERT_EQ(run("ReadErrorDescription", [&] { impl().ReadErrorDescription(); }), 0);
    EXPECT_EQ(impl().ErrorDescription.get(), "Неверный пароль");
    // 4F is 79, the number asked for. The request holds nothing else, so no password goes with it.
    EXPECT_EQ(emu::toHex(requestsOf(0x6B).back().request, 0), "6B4F");

    classic.control("fault result code=13 value=79");
    // Beep is sent straight to the native printer, so the failure reaches the register without
    // passing through a classic operation.
    ASSERT_EQ(impl().device->nativePrinter()->beep().result, 79);
    ASSERT_EQ(run("ReadLastErrorDescription", [&] { impl().ReadLastErrorDescription(); }), 0);
    EXPECT_EQ(impl().ErrorDescription.get(), "Неверный пароль");
    // The text is the same as before and ErrorCode still holds 79, so only the request tells the
    // two operations apart: without a number the register describes its own last error.
    EXPECT_EQ(emu::toHex(requestsOf(0x6B).back().request, 0), "6B");
}

// A refusal, an answer cut short and an answer to another command end each operation with
// the code of the refusal or of the decoder, and write nothing of the answer.
TEST_P(Status, AnswersThatCannotBeUsedWriteNothing) {
    struct Operation {
        const char* name;
        void (classic_interface::Impl::*body)();
        std::uint16_t code;
    };
    const Operation operations[] = {
        {"GetECRStatus", &classic_interface::Impl::GetECRStatus, kLongState},
        {"GetShortECRStatus", &classic_interface::Impl::GetShortECRStatus, kShortState},
        {"GetDeviceMetrics", &classic_interface::Impl::GetDeviceMetrics, 0xFC},
        {"GetCashReg", &classic_interface::Impl::GetCashReg, kCashRegister},
        {"GetOperationReg", &classic_interface::Impl::GetOperationReg, kOperationRegister},
        {"ReadLoaderVersion", &classic_interface::Impl::ReadLoaderVersion, 0xFEEC},
    };
    // A refusal passes its code through unchanged. Three bytes cut off the fields of each answer,
    // which the decoder reports as -9. 18 is the command code of none of these operations and
    // gives -11.
    const struct {
        const char* fault;
        std::int32_t result;
    } faults[] = {{"result value=115", 115}, {"truncate value=3", -9}, {"wrong-code value=18", -11}};
    impl().autoReadDetailedErrorDescription = false;
    for (const auto& operation : operations) {
        for (const auto& fault : faults) {
            // The code is appended last, for example "fault truncate value=3 code=1A".
            classic.control(fmt::format("fault {} code={:X}", fault.fault, operation.code));
            recorder.attach(impl());
            // Drops what the round before recorded; otherwise its three names would precede those
            // of this one.
            recorder.clear();
            EXPECT_EQ(run(operation.name, [&] { (impl().*operation.body)(); }), fault.result)
                << operation.name << " " << fault.fault;
            // Not even OperatorNumber may appear, though it comes first in several answers: the
            // answer is checked before any field of it is written.
            EXPECT_EQ(recorder.names(Kind::Touched),
                      (std::vector<std::string>{"ResultCode", "ResultCodeDescription", "Connected"}))
                << operation.name << " " << fault.fault;
        }
    }
}

// Runs each test above once per framing, with V1 or V2 at the end of its name.
INSTANTIATE_TEST_SUITE_P(Framings, Status, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
