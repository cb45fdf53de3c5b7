// Barcodes: the register's own EAN-13 (0xC2), two-dimensional codes printed from data
// uploaded in blocks (0xDD, 0xDE), and one-dimensional codes the driver renders into a dot
// line with its text lines.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "classic/impl/impl.hpp"
#include "classic/impl/property_override.hpp"
#include "device/protocol/byte_stream.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/exceptions.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/barcodes/barcode_1d.hpp"
#include "device/services/barcodes/barcode_renderer.hpp"

namespace {

// The digits of the number the register's barcode takes; it adds the check digit itself.
constexpr std::size_t kBarcodeDigits = 12;
// What one 0xDD block carries.
constexpr std::size_t kBlockBytes = 64;
constexpr std::int32_t kLastBlockNumber = 255;
constexpr std::uint8_t kBarcodeDataKind = 0;
// Added to the 2D barcode type: the register keeps the code to print with the receipt.
constexpr std::uint8_t kDelayedPrint = 0x40;
// The register's alignment codes for BarcodeAlignment 0 (centre), 1 (left) and 2 (right);
// anything else centres.
constexpr std::uint8_t kAlignmentCodes[] = {1, 0, 2};
constexpr std::uint8_t kCentreCode = 1;
// Barcode type 3 is two-dimensional: nothing a single dot line can show.
constexpr std::int32_t kTwoDimensionalType = 3;
constexpr std::int32_t kLastTextPosition = 3;

std::uint8_t alignmentCode(std::int32_t alignment) {
    if (alignment < 0 || alignment >= static_cast<std::int32_t>(std::size(kAlignmentCodes))) return kCentreCode;
    return kAlignmentCodes[alignment];
}

// The register draws an EAN-13 of a number of up to 12 digits and its own check digit. The
// number is the leading digits as the standard conversion reads them (blanks first, stopping
// at the first non-digit); a 13th digit is taken for the check digit the caller expects, so a
// wrong one, or more digits than the bars hold, is refused rather than printed as another
// product's number. A minus sign would wrap into an enormous number: refused like any other
// text without digits.
std::uint64_t barcodeNumber(const std::string& barcode) {
    const auto start = barcode.find_first_not_of(" \t\n\v\f\r");
    if (start != std::string::npos && barcode[start] == '-') throw std::invalid_argument("barcode starts with a minus sign");
    const auto first = start != std::string::npos && barcode[start] == '+' ? start + 1 : start;
    const auto end = first == std::string::npos ? first : barcode.find_first_not_of("0123456789", first);
    const std::string digits = first == std::string::npos ? std::string() : barcode.substr(first, end - first);
    if (digits.size() > kBarcodeDigits + 1)
        throw orvanta::barcodes::BarcodeException("EAN-13 takes 12 digits, or 13 with their check digit: " + digits);
    if (digits.size() == kBarcodeDigits + 1) {
        int sum = 0;
        for (std::size_t i = 0; i < kBarcodeDigits; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
        const char expected = static_cast<char>('0' + (10 - sum % 10) % 10);
        if (digits.back() != expected)
            throw orvanta::barcodes::BarcodeException(
                fmt::format("invalid check digit '{}' of {}, expecting '{}'", digits.back(), digits, expected));
    }
    return std::stoull(digits.substr(0, kBarcodeDigits));
}

// A block the upload command takes no such (numbered past its limit, or longer than a block)
// fails with the command's own refusal here, unsent, so that the register is not asked for
// the text of a result it never gave.
void uploadBlock(classic_interface::Impl& impl, std::uint8_t kind, std::uint8_t block, const std::vector<std::uint8_t>& data) {
    if (block >= orvanta::UploadDataCommand::kBlockLimit || data.size() > orvanta::UploadDataCommand::kMaxData)
        throw orvanta::BadCommandResultException(orvanta::kResultInvalidCommand);
    impl.updateOperatorNumber(impl.device->nativePrinter()->uploadData(kind, block, data));
}

}  // namespace

void classic_interface::Impl::LoadBlockData() {
    const auto kind = static_cast<std::uint8_t>(BlockType.get());
    const std::uint8_t block = orvanta::checkedByteProperty(BlockNumber, "BlockNumber");
    uploadBlock(*this, kind, block, BlockData.get());
}

void classic_interface::Impl::PrintBarCode() {
    updateOperatorNumber(device->nativePrinter()->printBarcode(orvanta::toWireNumber<5>(barcodeNumber(BarCode.get()))));
}

void classic_interface::Impl::Print2DBarcode() {
    auto type = orvanta::checkedByteProperty(BarcodeType, "BarcodeType");
    const std::uint8_t alignment = alignmentCode(BarcodeAlignment.get());
    if (DelayedPrint.get()) type = static_cast<std::uint8_t>(type | kDelayedPrint);
    const std::uint8_t p5 = orvanta::checkedByteProperty(BarcodeParameter5, "BarcodeParameter5");
    const std::uint8_t p4 = orvanta::checkedByteProperty(BarcodeParameter4, "BarcodeParameter4");
    const std::uint8_t p3 = orvanta::checkedByteProperty(BarcodeParameter3, "BarcodeParameter3");
    const std::uint8_t p2 = orvanta::checkedByteProperty(BarcodeParameter2, "BarcodeParameter2");
    const std::uint8_t p1 = orvanta::checkedByteProperty(BarcodeParameter1, "BarcodeParameter1");
    const std::uint8_t start = orvanta::checkedByteProperty(BarcodeStartBlockNumber, "BarcodeStartBlockNumber");
    const std::uint16_t length = orvanta::checkedWordProperty(BarcodeDataLength, "BarcodeDataLength");
    updateOperatorNumber(device->nativePrinter()->print2DBarcode(type, length, start, p1, p2, p3, p4, p5, alignment));
}

// Each block number is checked as its block is about to go, so the blocks before a bad one
// are in the register already; blocks 128 and up are the upload command's own refusal (51),
// made before that block is sent.
void classic_interface::Impl::LoadAndPrint2DBarcode() {
    const std::string& data = BarCode.get();
    std::int32_t block = BlockNumber.get();
    for (std::size_t offset = 0; offset < data.size(); offset += kBlockBytes, ++block) {
        const std::size_t size = std::min(kBlockBytes, data.size() - offset);
        if (block < 0 || block > kLastBlockNumber) orvanta::throwInvalidProperty("blockNumber");
        const std::vector<std::uint8_t> piece(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                              data.begin() + static_cast<std::ptrdiff_t>(offset + size));
        uploadBlock(*this, kBarcodeDataKind, static_cast<std::uint8_t>(block), piece);
    }
    const Property<std::int32_t> uploaded("BarcodeDataLength", nullptr, static_cast<std::int32_t>(data.size()));
    const PropertyOverride lent(BarcodeDataLength, uploaded);
    Print2DBarcode();
}

// The renderer lays the line out first dot in the highest bit and reverses it unless told
// not to: it is told to exactly when PrintLine would not reverse, so a picture line and a
// barcode line reach the register in one bit order.
void classic_interface::Impl::PrintBarcodeLine() {
    if (BarcodeType.get() == kTwoDimensionalType)
        orvanta::throwInvalidProperty("BarcodeType: PrintBarcodeLine is only for 1D barcodes");
    auto barcode = std::make_shared<orvanta::barcodes::Barcode1D>();
    barcode->setTextFont(static_cast<std::uint32_t>(FontType.get()));
    const std::string& data = BarCode.get();
    barcode->setData(std::vector<std::uint8_t>(data.begin(), data.end()));
    barcode->setLinesHeight(static_cast<std::uint32_t>(LineNumber.get()));
    barcode->setScale(static_cast<std::uint32_t>(BarWidth.get()));
    barcode->setReverseBytes(!needSwapBytes());
    barcode->setType(static_cast<std::uint32_t>(BarcodeType.get()));
    barcode->setAlignment(static_cast<std::uint32_t>(BarcodeAlignment.get()));
    barcode->setShowText(static_cast<std::uint32_t>(barcodeShowText));
    const std::int32_t position = PrintBarcodeText.get();
    if (position < 0 || position > kLastTextPosition) orvanta::throwInvalidProperty("BarcodeTextPosition");
    barcode->setTextPosition(static_cast<std::uint32_t>(position));
    orvanta::barcodes::BarcodeRenderer renderer(device.get());
    device->executeCommands({barcode}, renderer);
}
