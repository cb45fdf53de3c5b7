/*
 * Builds the commands for one barcode in a local list: an optional text line, one line of dots for
 * the bars, another optional text line. The bars are placed by copying their set bits into a
 * zeroed line as wide as the device draws. The commands share one password and are handed to
 * append only at the end, in printing order, so a check that throws on the way leaves nothing of
 * the barcode behind.
 */
#include "device/services/barcodes/barcode_renderer.hpp"

#include <limits>

#include <fmt/format.h>

#include "device/protocol/bits.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/device_context.hpp"
#include "tools/codepage/hex_text.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::barcodes {

namespace {

// Both the text lines and the bars go to the receipt.
constexpr std::uint8_t kReceiptFlags = 2;
constexpr int kCentredText = 2;

std::string hex(const std::vector<std::uint8_t>& bytes) { return ventrix::toHexString(bytes, false, true); }

// The first dot of the bars in a line of `lineDots`; the alignment is one of the three.
std::uint64_t offsetOf(std::uint32_t alignment, std::uint64_t lineDots, std::uint64_t barDots) {
    // With a 64-byte line (512 dots) and 190 dots of bars this gives 0 for left, 322 for right and
    // 161 for the centre; an odd remainder leaves the spare dot on the right. barDots must not
    // exceed lineDots, as the unsigned difference would wrap to a huge offset.
    if (alignment == Barcode1D::kLeft) return 0;
    if (alignment == Barcode1D::kRight) return lineDots - barDots;
    return (lineDots - barDots) / 2;
}

}  // namespace

BarcodeRenderer::BarcodeRenderer(DeviceContext* context)
    : InContextRenderer(context), logger_(ventrix::getLogger(fmt::format("BarcodeRenderer_{}", fmt::ptr(this)))) {
    logger_->set_level(spdlog::level::debug);
}

void BarcodeRenderer::render(Barcode1D& item) {
    logger_->debug("rendering 1D barcode");
    logger_->debug("data: {}", item.dataText());
    logger_->debug("type: {}", item.type());
    logger_->debug("reverseBytes: {}", item.reverseBytes());
    logger_->debug("height: {}", item.height());
    logger_->debug("width: {}", item.width());
    logger_->debug("scale: {}", item.scale());
    logger_->debug("linesHeight: {}", item.linesHeight());
    logger_->debug("scaledWidth: {}", item.scaledWidth());
    logger_->debug("text position: {}", item.textPosition());
    logger_->debug("text font: {}", item.textFont());

    // Checked before anything is prepared: a blank line or a cut repeat count would print
    // something else than what was asked, and report success.
    if (item.alignment() > Barcode1D::kRight) throw OutOfRangeException("unknown barcode alignment");
    // The height is narrowed to 16 bits when the bar command is made: 65536 would become 0 there.
    if (item.linesHeight() > std::numeric_limits<std::uint16_t>::max())
        throw OutOfRangeException("barcode lines height > 65535");
    if (item.textFont() > std::numeric_limits<std::uint8_t>::max()) throw OutOfRangeException("unknown font");
    const auto font = static_cast<std::uint8_t>(item.textFont());

    DeviceContext& device = context();
    const std::uint32_t password = device.getCurrentPassword();
    const std::string text = item.textPosition() == 0 ? std::string() : device.alignLine(item.printedText(), kCentredText, font);
    receipt::InContextRenderer::Commands prepared;
    const auto addText = [&] {
        prepared.push_back(std::make_unique<PrintBasicLineWithFontCommand>(password, text, kReceiptFlags, font));
    };
    if (item.textPosition() == Barcode1D::kTextBefore || item.textPosition() == Barcode1D::kTextBoth) addText();

    const std::vector<std::uint8_t> row = item.moduleRow();
    logger_->debug("plainData: {}", hex(row));
    // This width is in bytes, eight dots each. With 64 bytes, a 20-byte row passes at scale 3 (60)
    // and is refused at scale 4 (80).
    const std::size_t lineBytes = device.getDeviceProperties().getMaxDrawLineWidth();
    // Measured before the row is widened: a scale far beyond the line must not allocate it.
    if (item.scale() != 0 && std::uint64_t{row.size()} * item.scale() > lineBytes)
        throw OutOfRangeException("Barcode data does not fit in receipt width");
    const std::vector<std::uint8_t> scaled = item.scaledRow();
    logger_->debug("scaledData: {}", hex(scaled));

    std::vector<std::uint8_t> line(lineBytes, 0);
    const std::uint64_t barDots = item.scaledWidth();
    const std::uint64_t offset = offsetOf(item.alignment(), std::uint64_t{lineBytes} * 8, barDots);
    // Only set bits are copied. Dots outside the bars keep the zero the line was filled with,
    // which forms the blank margins.
    for (std::uint64_t dot = 0; dot < barDots; ++dot)
        if (testBit(scaled, dot)) orvanta::setBit(line, offset + dot);
    logger_->debug("alignedData: {}", hex(line));
    // The bits are changed inside each byte and the bytes keep their places, so this has to come
    // after the alignment, which counts dots in the order testBit and setBit use.
    if (!item.reverseBytes()) {
        for (auto& byte : line) byte = reverseBits(byte);
        logger_->debug("swappedScaledData: {}", hex(line));
    }
    prepared.push_back(std::make_unique<PrintBarcodeLineCommand>(
        password, static_cast<std::uint16_t>(item.linesHeight()), kReceiptFlags, std::move(line)));
    if (item.textPosition() == Barcode1D::kTextAfter || item.textPosition() == Barcode1D::kTextBoth) addText();

    // The list is moved out one by one, since each command has a single owner.
    for (auto& command : prepared) append(std::move(command));
}

}  // namespace orvanta::barcodes
