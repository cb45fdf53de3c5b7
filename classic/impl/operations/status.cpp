// The register's view of itself: its full and short state, its type, its cash and operation
// registers, its model parameters and its own texts of error codes, spread over the output
// properties. A refused command ends the operation in processResult, before anything is written.
#include <array>
#include <cstdint>
#include <string>

#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tlv/tlv_text.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

using Impl = classic_interface::Impl;
using FlagProperty = Property<bool> Impl::*;

// The register-flag word of both state answers, bit by bit from bit 0. Two sensors of the
// presenter share bits 12 and 13 with the printer's sensor failures.
struct FlagBit {
    // A bit position counted from 0, not a mask: writeFlags shifts by it.
    unsigned bit;
    // A pointer to a member of Impl, so the tables can be compile-time constants and the object to
    // write into is supplied later, by writeFlags.
    FlagProperty property;
};
// The array's length is deduced from the entries, and their order carries no meaning, since each
// entry names its own bit. A bit may appear twice; both properties then receive the same value.
constexpr std::array kRegisterFlags{
    FlagBit{0, &Impl::JournalRibbonIsPresent},
    FlagBit{1, &Impl::ReceiptRibbonIsPresent},
    FlagBit{2, &Impl::SlipDocumentIsMoving},
    FlagBit{3, &Impl::SlipDocumentIsPresent},
    FlagBit{4, &Impl::PointPosition},
    FlagBit{5, &Impl::EKLZIsPresent},
    FlagBit{6, &Impl::JournalRibbonOpticalSensor},
    FlagBit{7, &Impl::ReceiptRibbonOpticalSensor},
    FlagBit{8, &Impl::JournalRibbonLever},
    FlagBit{9, &Impl::ReceiptRibbonLever},
    FlagBit{10, &Impl::LidPositionSensor},
    FlagBit{11, &Impl::IsDrawerOpen},
    FlagBit{12, &Impl::IsPrinterRightSensorFailure},
    FlagBit{12, &Impl::PresenterIn},
    FlagBit{13, &Impl::IsPrinterLeftSensorFailure},
    FlagBit{13, &Impl::PresenterOut},
    FlagBit{14, &Impl::IsEKLZOverflow},
    FlagBit{15, &Impl::QuantityPointPosition},
};

// The fiscal-memory flag byte of the full state; bit 2 means nothing to the driver.
constexpr std::array kFiscalMemoryFlags{
    FlagBit{0, &Impl::FM1IsPresent},
    FlagBit{1, &Impl::FM2IsPresent},
    FlagBit{3, &Impl::FMOverflow},
    FlagBit{4, &Impl::IsBatteryLow},
    FlagBit{5, &Impl::IsLastFMRecordCorrupted},
    FlagBit{6, &Impl::IsFMSessionOpen},
    FlagBit{7, &Impl::IsFM24HoursOver},
};

// N lets one function serve both tables, whose lengths differ. The flags come as a plain unsigned,
// wide enough for the 16-bit register word and the fiscal-memory byte alike.
template <std::size_t N>
void writeFlags(Impl& impl, const std::array<FlagBit, N>& table, unsigned flags) {
    // A clear bit writes false rather than being skipped, so nothing from an earlier answer
    // survives in a listed property. With flags 0x1001, bits 0 and 12 are set:
    // JournalRibbonIsPresent, IsPrinterRightSensorFailure and PresenterIn become true, the other
    // listed properties false.
    for (const auto& [bit, property] : table) (impl.*property).set(((flags >> bit) & 1U) != 0);
}

// A register that was never given a taxpayer number sends all six bytes 0xFF.
std::string innText(const orvanta::Number6& inn) {
    // Six bytes need 48 bits, so a 32-bit accumulator would lose the top of the number.
    std::uint64_t value = 0;
    bool unset = true;
    // The index is tested before it is decremented, so the body sees 5 down to 0 and the unsigned
    // counter never wraps inside it. Going backwards makes byte 0 the least significant: 01 02 00
    // 00 00 00 reads as 0x0201, that is 513.
    for (std::size_t i = inn.size(); i-- > 0;) {
        value = (value << 8) | inn[i];
        // A single byte other than 0xFF settles that the number was given; later bytes cannot turn
        // the flag back on.
        unset = unset && inn[i] == 0xFF;
    }
    // Without this case the unset number would appear as 281474976710655, which looks like a real
    // one.
    return unset ? "?? ??????" : std::to_string(value);
}

// Registers answer the short state from protocol 1.2 on.
bool hasShortStatus(std::uint8_t major, std::uint8_t minor) { return major > 1 || (major == 1 && minor >= 2); }

// Model parameters 0 to 63 are flags, 64 to 83 numbers; nothing lies beyond.
constexpr std::int32_t kFirstNumberParameter = 64;
// One past the last parameter, 83. It also sizes kNumberParameters, so the two must grow together:
// raising it without adding a reader still compiles but leaves a null pointer at the end of that
// array.
constexpr std::int32_t kModelParameterCount = 84;

std::int32_t checkedModelParamNumber(const Property<std::int32_t>& number) {
    const std::int32_t n = number.get();
    // The limit is the upper one: 83 passes and 84 is refused under the property's own name. A
    // negative number goes through to the caller, and ReadModelParamValue answers 0 for it.
    if (n >= kModelParameterCount) orvanta::throwInvalidProperty(number.name());
    return n;
}

// How each numeric parameter reads: the digit counts and line numbers are signed bytes on
// the register, every other parameter unsigned.
using orvanta::DeviceProperties;
using ParameterReader = std::int32_t (*)(const DeviceProperties&);
// The getter is a template argument, so each instance is an ordinary function of the one
// ParameterReader type, whatever the getter itself returns.
template <auto Getter>
std::int32_t asSignedByte(const DeviceProperties& p) {
    // The narrowing restores the sign: a byte of 0xFF reads as -1, not 255.
    return static_cast<std::int8_t>((p.*Getter)());
}
template <auto Getter>
std::int32_t asUnsigned(const DeviceProperties& p) {
    return static_cast<std::int32_t>((p.*Getter)());
}
// Indexed by parameter number less 64, so the order of the entries is the numbering itself. Number
// 79, for example, takes entry 15, the fiscal storage table that ReadSerialNumber also uses.
constexpr std::array<ParameterReader, kModelParameterCount - kFirstNumberParameter> kNumberParameters{
    asSignedByte<&DeviceProperties::getFont1Width>,              // 64
    asSignedByte<&DeviceProperties::getFont2Width>,              // 65
    asSignedByte<&DeviceProperties::getFirstDrawLine>,           // 66
    asSignedByte<&DeviceProperties::getInnDigitCount>,           // 67
    asSignedByte<&DeviceProperties::getRnmDigitCount>,           // 68
    asSignedByte<&DeviceProperties::getLongRnmDigitCount>,       // 69
    asSignedByte<&DeviceProperties::getLongSerialDigitCount>,    // 70
    asUnsigned<&DeviceProperties::getDefaultTaxPassword>,        // 71
    asUnsigned<&DeviceProperties::getDefaultAdminPassword>,      // 72
    asUnsigned<&DeviceProperties::getBluetoothTableNumber>,      // 73
    asUnsigned<&DeviceProperties::getTaxFieldNumber>,            // 74
    asUnsigned<&DeviceProperties::getMaxCmdLength>,              // 75
    asUnsigned<&DeviceProperties::getMaxDrawLineWidth>,          // 76
    asUnsigned<&DeviceProperties::getMaxDrawLineWidth512>,       // 77
    asUnsigned<&DeviceProperties::getMaxDrawLineCount512>,       // 78
    asUnsigned<&DeviceProperties::getFsTableNmb>,                // 79
    asUnsigned<&DeviceProperties::getOfdTableNmb>,               // 80
    asUnsigned<&DeviceProperties::getEmbeddedTableNmb>,          // 81
    asUnsigned<&DeviceProperties::getFFDVersionTableNumber>,     // 82
    asUnsigned<&DeviceProperties::getFFDVersionFieldNumber>,     // 83
};

// The mode byte and submode of both state answers.
void writeMode(Impl& impl, std::uint8_t mode, std::uint8_t submode) {
    const auto language = orvanta::currentLanguage();
    // The low nibble is the mode number and the high nibble its status: a byte of 0x28 gives mode
    // 8 here and status 2 below.
    impl.ECRMode.set(mode & 0x0F);
    // The description names the whole byte: the status nibble changes what the mode means.
    impl.ECRModeDescription.set(orvanta::deviceModeName(mode, language));
    impl.ECRMode8Status.set(mode >> 4);
    impl.ECRModeStatus.set(mode >> 4);
    impl.ECRAdvancedMode.set(submode);
    impl.ECRAdvancedModeDescription.set(orvanta::deviceSubmodeName(submode, language));
}

// One cash register into ContentsOfCashRegister, and its name by the table given.
using RegisterName = const char* (*)(std::int32_t, orvanta::Language);
// Number takes the type the caller's range check returned, so one body serves both the plain and
// the extended request.
template <class Number>
void readCashRegister(Impl& impl, Number number, Property<std::string>& name, RegisterName nameOf) {
    const auto answer = impl.device->nativePrinter()->cashRegisterRequest(number);
    impl.updateOperatorNumber(answer);
    impl.ContentsOfCashRegister.set(static_cast<std::int64_t>(answer.contents));
    // The name is looked up by the property rather than by the argument; both hold the same
    // number, because the callers derive the argument from RegisterNumber.
    name.set(nameOf(impl.RegisterNumber.get(), orvanta::currentLanguage()));
}

// Cash register 241 holds the cash in the drawer.
constexpr std::uint8_t kCashInDrawerRegister = 241;

}  // namespace

// Shared by the full and the short state, which carry the same flag word. It also writes
// PointPosition, the property SetPointPosition sends, so reading a state replaces a value prepared
// there.
void classic_interface::Impl::applyStatusFlags(std::uint16_t flags) { writeFlags(*this, kRegisterFlags, flags); }

void classic_interface::Impl::GetECRStatus() {
    const auto state = device->nativePrinter()->readLongStatus();
    processResult(state);
    OperatorNumber.set(state.operatorNumber);
    ECRSoftVersion.set(ventrix::cp1251ToUtf8(state.softVersion));
    ECRBuild.set(state.softBuild);
    ECRSoftDate.set(orvanta::deviceDateToTime(state.softDate));
    LogicalNumber.set(state.logicalNumber);
    OpenDocumentNumber.set(state.openDocumentNumber);
    ECRFlags.set(state.flags);
    applyStatusFlags(state.flags);
    writeMode(*this, state.mode, state.advancedMode);
    // GetExchangeParam and SetExchangeParam take their port from this same property, so after a
    // full state read they address the port reported here unless the caller sets it again.
    PortNumber.set(state.portNumber);
    FMSoftVersion.set(ventrix::cp1251ToUtf8(state.fmSoftVersion));
    FMBuild.set(state.fmSoftBuild);
    FMSoftDate.set(orvanta::deviceDateToTime(state.fmSoftDate));
    // Date and time of day are joined into one value, and both Time and Date receive it whole.
    // TimeStr is formatted from the time bytes directly.
    const std::int64_t registerClock = orvanta::makeLocalTime(state.date, state.time);
    Time.set(registerClock);
    Date.set(registerClock);
    TimeStr.set(orvanta::formatTimeOfDay(state.time.data()));
    FMFlags.set(state.fmFlags);
    writeFlags(*this, kFiscalMemoryFlags, state.fmFlags);
    // This is also the property SetSerialNumber programs from, so a number prepared there has to
    // be set after reading the state.
    SerialNumber.set(std::to_string(state.serialNumber));
    SessionNumber.set(state.sessionNumber);
    FreeRecordInFM.set(state.freeFmRecords);
    RegistrationNumber.set(state.registrationNumber);
    FreeRegistration.set(state.freeRegistrations);
    INN.set(innText(state.inn));
}

// Properties that the short answer does not carry, such as PortNumber, Date or SessionNumber, are
// not touched here and keep what an earlier full read left.
void classic_interface::Impl::GetShortECRStatus() {
    const auto state = device->nativePrinter()->readShortStatus();
    processResult(state);
    OperatorNumber.set(state.operatorNumber);
    ECRFlags.set(state.flags);
    applyStatusFlags(state.flags);
    writeMode(*this, state.mode, state.advancedMode);
    QuantityOfOperations.set(state.operationCount);
    BatteryVoltage.set(state.batteryVoltage);
    PowerSourceVoltage.set(state.powerSourceVoltage);
    FMResultCode.set(state.fmResultCode);
    EKLZResultCode.set(state.eklzResultCode);
}

void classic_interface::Impl::GetDeviceMetrics() {
    const auto model = device->nativePrinter()->getDeviceModel();
    processResult(model);
    UMajorProtocolVersion.set(model.majorProtocolVersion);
    UMinorProtocolVersion.set(model.minorProtocolVersion);
    UMajorType.set(model.majorType);
    UMinorType.set(model.minorType);
    UModel.set(model.model);
    UCodePage.set(model.codePage);
    UDescription.set(ventrix::cp1251ToUtf8(model.description));
    // Protocol 1.1 gives false, 1.2 and 2.0 give true. GetShortECRStatus sends its command without
    // consulting this property.
    CapGetShortECRStatus.set(hasShortStatus(model.majorProtocolVersion, model.minorProtocolVersion));
}

void classic_interface::Impl::GetCashReg() {
    // The number is checked while the arguments are evaluated, so one that does not fit is refused
    // before any exchange with the register.
    readCashRegister(*this, orvanta::checkedByteProperty(RegisterNumber, "RegisterNumber"), NameCashReg,
                     orvanta::cashRegisterName);
}

// The same command: the number goes in two bytes above 255, and the name comes from the table
// of the extended registers.
void classic_interface::Impl::GetCashRegEx() {
    readCashRegister(*this, orvanta::checkedWordProperty(RegisterNumber, "RegisterNumber"), NameCashRegEx,
                     orvanta::cashRegisterExName);
}

void classic_interface::Impl::GetOperationReg() {
    const std::uint8_t number = orvanta::checkedByteProperty(RegisterNumber, "RegisterNumber");
    const auto answer = device->nativePrinter()->operationRegisterRequest(number);
    updateOperatorNumber(answer);
    ContentsOfOperationRegister.set(answer.contents);
    NameOperationReg.set(orvanta::operationRegisterName(RegisterNumber.get(), orvanta::currentLanguage()));
}

void classic_interface::Impl::ReadCashDrawerSum() {
    const auto answer = device->nativePrinter()->cashRegisterRequest(kCashInDrawerRegister);
    updateOperatorNumber(answer);
    // The sum goes to Summ1 alone; RegisterNumber and ContentsOfCashRegister stay as they were,
    // unlike after GetCashReg.
    Summ1.set(static_cast<std::int64_t>(answer.contents));
}

void classic_interface::Impl::ReadModelParamDescription() {
    const std::int32_t n = checkedModelParamNumber(ModelParamNumber);
    // The text comes from the driver's own tables in the current language, with no command sent to
    // the register.
    ModelParamDescription.set(orvanta::modelParamDescription(n, orvanta::currentLanguage()));
}

void classic_interface::Impl::ReadModelParamValue() {
    const std::int32_t n = checkedModelParamNumber(ModelParamNumber);
    const DeviceProperties& parameters = device->getDeviceProperties();
    if (n < kFirstNumberParameter) {
        // The sign is tested first because shifting by a negative count is undefined. The shift
        // goes up to 63, so the flag word has to stay 64 bits wide. With flags 0b101, parameters 0
        // and 2 read 1 and parameter 1 reads 0.
        ModelParamValue.set(n >= 0 && ((parameters.getFlags() >> n) & 1U) != 0 ? 1 : 0);
        return;
    }
    // Here n is 64 to 83, so the index runs from 0 to 19 and stays inside the array.
    ModelParamValue.set(kNumberParameters[static_cast<std::size_t>(n - kFirstNumberParameter)](parameters));
}

void classic_interface::Impl::ReadLoaderVersion() {
    const auto answer = device->nativePrinter()->readBootloaderVersion();
    processResult(answer);
    LoaderVersion.set(std::to_string(answer.version));
}

void classic_interface::Impl::ReadErrorDescription() {
    const std::uint8_t code = orvanta::checkedByteProperty(ErrorCode, "ErrorCode");
    const auto answer = device->nativePrinter()->getErrorDescription(code);
    processResult(answer);
    // The text is the register's own, sent in code page 1251 and converted to UTF-8 for the
    // property.
    ErrorDescription.set(ventrix::cp1251ToUtf8(answer.description));
}

void classic_interface::Impl::ReadLastErrorDescription() {
    const auto answer = device->nativePrinter()->getLastErrorDescription();
    processResult(answer);
    // The description lands in the same property as in ReadErrorDescription, but ErrorCode is
    // neither read nor written here, so the two may then speak of different errors.
    ErrorDescription.set(ventrix::cp1251ToUtf8(answer.description));
}
