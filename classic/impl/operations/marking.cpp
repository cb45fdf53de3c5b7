// Marking codes of marked goods: the storage checks a code and keeps it until the application
// accepts or declines it, the marking server's verdict may come with the check, and a code is
// bound to its receipt position either by the older command or as the product-code tag 1162
// built from properties.
//
// The driver keeps no state of the procedure: the storage does, and every answer field goes
// to its property.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "classic/impl/impl.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tlv/tlv_values.hpp"
#include "tools/codepage/code_pages.hpp"

namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// Both the code and the extra TLVs of a check go with a length byte.
constexpr std::size_t kLongestCheckField = 255;
constexpr std::int32_t kCheckMode = 0;
constexpr std::int32_t kItemStatuses[] = {1, 2, 3, 4, 255};

// The answer codes of the marking server after which its checking status follows, and after
// which its TLVs do.
constexpr std::uint8_t kServerOk = 0x00;
constexpr std::uint8_t kServerCodeNotValid = 0x20;

constexpr std::uint8_t kDecline = 0;
constexpr std::uint8_t kAccept = 1;
constexpr std::uint8_t kClearBuffer = 2;

// The numbers of a product code (GTIN and the number-only kinds) take six bytes.
constexpr std::uint64_t kSixByteLimit = std::uint64_t{1} << 48;
constexpr std::size_t kSixBytes = 6;

constexpr std::uint16_t kMeasureUnitTag = 2108;
constexpr std::uint16_t kQuantityTag = 1023;
constexpr std::uint16_t kFractionTag = 1291;
constexpr std::uint16_t kNumeratorTag = 1293;
constexpr std::uint16_t kDenominatorTag = 1294;
constexpr std::uint16_t kProductCodeTag = 1162;
constexpr double kLargestQuantity = 999999.999999;
constexpr double kMillionths = 1000000.0;
constexpr std::uint64_t kOneWhole = 1000000;
constexpr std::uint8_t kMillionthsPoint = 6;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The server's part of a check answer. -1 stands for what the server did not answer.
void writeServerAnswer(Impl& impl, const orvanta::MarkingCheckResult& check) {
    impl.KMServerErrorCode.set(-1);
    impl.KMServerCheckingStatus.set(-1);
    impl.TLVData.set(Bytes{});
    if (check.serverAnswerLength < 1) return;
    impl.KMServerErrorCode.set(check.serverErrorCode);
    const bool statusFollows = check.serverErrorCode == kServerOk || check.serverErrorCode == kServerCodeNotValid;
    if (check.serverAnswerLength >= 2 && statusFollows) impl.KMServerCheckingStatus.set(check.serverCheckingStatus);
    if (check.serverAnswerLength >= 3 && check.serverErrorCode == kServerOk) impl.TLVData.set(check.tlv);
}

void settleCode(Impl& impl, std::uint8_t how) {
    impl.processResult(impl.device->nativePrinter()->acceptOrDeclineMarkingCode(how));
}

// A decimal number of a product code, read as the standard library reads one: leading blanks
// and a sign are taken, reading stops at the first character that is not a digit.
std::uint64_t decimalOf(const std::string& text) {
    try {
        return std::stoull(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoull argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoull argument out of range");
    }
}

std::uint64_t sixByteNumber(const std::string& text, const char* name) {
    const std::uint64_t number = decimalOf(text);
    if (number >= kSixByteLimit) orvanta::throwInvalidProperty(name);
    return number;
}

// How the value of tag 1162 is made for each kind of product code.
enum class Source {
    GtinAndSerial,  // the GTIN as six bytes, then the serial number
    Serial,         // the serial number alone
    BarCode,        // BarCode's bytes
    BarCodeNumber,  // BarCode as a decimal number in six bytes
};
enum class Fit {
    AsIs,
    SpacesToAtLeast,  // filled with blanks up to `length`
    ZerosToExactly,   // cut, or filled with zero bytes, to `length`
};

struct CodeKind {
    std::int32_t markingType;
    std::uint16_t kindWritten;
    Source source;
    Fit fit;
    std::size_t length;
};

// Any kind not listed sends BarCode's bytes as they are under its own number.
constexpr CodeKind kCodeKinds[] = {
    {0x444D, 0x444D, Source::GtinAndSerial, Fit::AsIs, 0},
    {3, 0x444D, Source::GtinAndSerial, Fit::SpacesToAtLeast, 13},
    {5, 0x444D, Source::GtinAndSerial, Fit::ZerosToExactly, 24},
    {0x1520, 0x444D, Source::GtinAndSerial, Fit::AsIs, 0},
    {2, 0x5246, Source::Serial, Fit::SpacesToAtLeast, 20},
    {0, 0, Source::BarCode, Fit::ZerosToExactly, 30},
    {0x4508, 0x4508, Source::BarCodeNumber, Fit::AsIs, 0},
    {0x450D, 0x450D, Source::BarCodeNumber, Fit::AsIs, 0},
    {0x490E, 0x490E, Source::BarCodeNumber, Fit::AsIs, 0},
};

CodeKind codeKindOf(std::int32_t markingType) {
    for (const auto& kind : kCodeKinds)
        if (kind.markingType == markingType) return kind;
    return {markingType, static_cast<std::uint16_t>(markingType), Source::BarCode, Fit::AsIs, 0};
}

std::string fitted(std::string bytes, const CodeKind& kind) {
    switch (kind.fit) {
        case Fit::AsIs: break;
        case Fit::SpacesToAtLeast:
            if (bytes.size() < kind.length) bytes.resize(kind.length, ' ');
            break;
        case Fit::ZerosToExactly: bytes.resize(kind.length, '\0'); break;
    }
    return bytes;
}

std::string serialOf(const Impl& impl) {
    std::string serial = ventrix::utf8ToCp866(impl.SerialNumber.get());
    if (serial.empty()) orvanta::throwInvalidProperty("SerialNumber");
    return serial;
}

std::string bigEndianSixBytes(std::uint64_t number) {
    std::string bytes(kSixBytes, '\0');
    for (std::size_t i = kSixBytes; i-- > 0; number >>= 8) bytes[i] = static_cast<char>(number & 0xFF);
    return bytes;
}

// The value of the product-code tag for the kind MarkingType names.
Bytes productCodeValue(const Impl& impl) {
    const CodeKind kind = codeKindOf(impl.MarkingType.get());
    switch (kind.source) {
        case Source::GtinAndSerial: {
            const std::string& gtin = impl.GTIN.get();
            if (gtin.empty()) orvanta::throwInvalidProperty("GTIN");
            const std::string serial = serialOf(impl);
            return orvanta::tlv::makeItemCodeData(kind.kindWritten, sixByteNumber(gtin, "GTIN"), fitted(serial, kind));
        }
        case Source::Serial:
            return orvanta::tlv::makeItemCodeData(kind.kindWritten, 0, fitted(serialOf(impl), kind));
        case Source::BarCode:
            return orvanta::tlv::makeItemCodeData(kind.kindWritten, 0, fitted(impl.BarCode.get(), kind));
        case Source::BarCodeNumber:
            return orvanta::tlv::makeItemCodeData(kind.kindWritten, 0,
                                                  bigEndianSixBytes(sixByteNumber(impl.BarCode.get(), "BarCode")));
    }
    return {};
}

// The quantity of a position in millionths; a fractional one is one whole of its fraction.
std::uint64_t quantityMantissa(const Impl& impl) {
    if (impl.DivisionalQuantity.get()) return kOneWhole;
    const double quantity = orvanta::checkedDouble(impl.Quantity.get(), 0.0, kLargestQuantity, "Quantity");
    return static_cast<std::uint64_t>(std::llround(quantity * kMillionths));
}

}  // namespace

void classic_interface::Impl::FNCheckItemBarcode() {
    const std::string& code = BarCode.get();
    if (code.size() > kLongestCheckField) orvanta::throwInvalidProperty("BarCode");
    // The TLVs go with a length byte as well: a longer list would be cut on the wire.
    if (TLVData.get().size() > kLongestCheckField) orvanta::throwInvalidProperty("TLVData");
    bool knownStatus = false;
    for (const std::int32_t status : kItemStatuses) knownStatus = knownStatus || ItemStatus.get() == status;
    if (!knownStatus) orvanta::throwInvalidProperty("ItemStatus");
    if (CheckItemMode.get() != kCheckMode) orvanta::throwInvalidProperty("CheckItemMode");
    auto& printer = device->nativePrinter();
    const auto answer = printer->checkMarkingItem(orvanta::checkedByteProperty(ItemStatus, "ItemStatus"),
                                                  orvanta::checkedByteProperty(CheckItemMode, "CheckItemMode"),
                                                  bytesOf(code), TLVData.get());
    processResult(answer);
    CheckItemLocalResult.set(answer.check.localResult);
    CheckItemLocalError.set(answer.check.localError);
    MarkingType2.set(answer.check.markingType);
    writeServerAnswer(*this, answer.check);
}

void classic_interface::Impl::FNCheckItemBarcode2() {
    // A container only: its value bytes are the TLVs one after another.
    orvanta::tlv::Stlv list(0);
    if (MeasureUnit.get() != 0) {
        list.add(std::make_unique<orvanta::tlv::UintTLV<std::uint8_t>>(
            kMeasureUnitTag, orvanta::checkedByteProperty(MeasureUnit, "MeasureUnit")));
        list.add(std::make_unique<orvanta::tlv::FvlnTLV>(kQuantityTag, quantityMantissa(*this), kMillionthsPoint));
    }
    if (DivisionalQuantity.get()) {
        auto fraction = std::make_unique<orvanta::tlv::Stlv>(kFractionTag);
        fraction->add(std::make_unique<orvanta::tlv::VlnTlv>(
            kNumeratorTag, static_cast<std::uint64_t>(orvanta::checkedInt64Property(Numerator, "Numerator"))));
        fraction->add(std::make_unique<orvanta::tlv::VlnTlv>(
            kDenominatorTag, static_cast<std::uint64_t>(orvanta::checkedInt64Property(Denominator, "Denominator"))));
        list.add(std::move(fraction));
    }
    TLVData.set(list.valueBytes());
    FNCheckItemBarcode();
}

void classic_interface::Impl::FNAcceptMarkingCode() { settleCode(*this, kAccept); }
void classic_interface::Impl::FNDeclineMarkingCode() { settleCode(*this, kDecline); }
void classic_interface::Impl::FNMarkingClearBuffer() { settleCode(*this, kClearBuffer); }

void classic_interface::Impl::FNGetMarkingCodeWorkStatus() {
    const auto answer = device->nativePrinter()->getMarkingCheckState();
    processResult(answer);
    MCCheckStatus.set(answer.checkStatus);
    MCNotificationStatus.set(answer.notificationStatus);
    MCCommandFlags.set(answer.commandFlags);
    MCCheckResultSavedCount.set(answer.savedCheckResults);
    MCRealizationCount.set(answer.realizations);
    MCStorageSize.set(answer.storageSize);
    MessageCount.set(answer.messageCount);
}

void classic_interface::Impl::FNSendItemBarcode() {
    auto& printer = device->nativePrinter();
    const auto answer = printer->assignMark(BarCode.get(), MCOSUSign.get() ? 1 : 0);
    processResult(answer);
    // The kind's two bytes come first byte high; the answer field read them low byte first.
    const auto kind = static_cast<std::uint16_t>(answer.markingType);
    MarkingType.set((kind & 0xFF) << 8 | kind >> 8);
    MarkingTypeEx.set(answer.markingTypeEx);
    if (answer.hasCheckResult) writeServerAnswer(*this, answer.check);
}

void classic_interface::Impl::FNSendItemCodeData() {
    TLVData.set(orvanta::tlv::toBytes(orvanta::tlv::ByteArrayTLV(kProductCodeTag, productCodeValue(*this))));
    // A structured requisite half built belongs to no position any more.
    stlvLevels.clear();
    stlvUnderConstruction.reset();
    FNSendTLVOperation();
}
