#include "device/services/barcodes/barcode_1d.hpp"

#include <array>
#include <climits>
#include <optional>

#include <zint.h>

#include "device/protocol/bits.hpp"
#include "device/services/barcodes/barcode_renderer.hpp"

namespace orvanta::barcodes {

namespace {

// zint's symbology for each barcode type; types 3 and 6 and above have none.
constexpr std::array<std::optional<int>, Barcode1D::kTypeLimit> kSymbologies{
    BARCODE_CODE128, BARCODE_CODE128B, BARCODE_CODE128, std::nullopt, BARCODE_CODE39, BARCODE_EANX};

// zint keeps module x of an encoded row in bit 1 << (x mod 8) of byte x / 8.
bool zintModule(const zint_symbol& symbol, int row, std::uint32_t x) {
    return (symbol.encoded_data[row][x / 8] & (1U << (x % 8))) != 0;
}

}  // namespace

BarcodeException::BarcodeException(std::string message) : Exception(kResultOutOfRange, std::move(message)) {}
BarcodeException::~BarcodeException() = default;

zint_symbol* createSymbol() { return ZBarcode_Create(); }
void deleteSymbol(zint_symbol* symbol) { ZBarcode_Delete(symbol); }

bool testBit(const std::vector<std::uint8_t>& row, std::size_t i) {
    return i / 8 < row.size() && (row[i / 8] & (0x80U >> (i % 8))) != 0;
}

std::vector<std::uint8_t> scaleBits(const std::vector<std::uint8_t>& row, std::uint32_t n) {
    std::vector<std::uint8_t> out(row.size() * n, 0);
    for (std::size_t bit = 0; bit < row.size() * 8; ++bit) {
        if (!testBit(row, bit)) continue;
        for (std::uint32_t k = 0; k < n; ++k) orvanta::setBit(out, bit * n + k);
    }
    return out;
}

Barcode1D::Barcode1D() {
    if (!symbol_) throw BarcodeException("no memory for a barcode symbol");
}

void Barcode1D::renderWith(receipt::IRenderer& renderer) { renderer.render(*this); }

void Barcode1D::encode() {
    symbol_->show_hrt = showText_ != 0 ? 1 : 0;
    if (type_ >= kSymbologies.size() || !kSymbologies[type_]) throw OutOfRangeException("unknown 1D barcode type");
    // A symbol that was encoded before keeps its rows unless cleared; its settings stay.
    ZBarcode_Clear(symbol_.get());
    symbol_->symbology = *kSymbologies[type_];
    if (data_.size() > static_cast<std::size_t>(INT_MAX)) throw BarcodeException("Input too long");
    // Warnings count as refusals too: a barcode zint had to alter is not the one asked for.
    // No data still goes as a real (empty) text, so that zint says what is missing.
    static const unsigned char kNothing = 0;
    const unsigned char* source = data_.empty() ? &kNothing : data_.data();
    if (ZBarcode_Encode(symbol_.get(), source, static_cast<int>(data_.size())) != 0)
        throw BarcodeException(symbol_->errtxt);
}

void Barcode1D::ensureEncoded() {
    if (!dirty_) return;
    encode();
    dirty_ = false;
}

std::uint32_t Barcode1D::width() {
    ensureEncoded();
    return static_cast<std::uint32_t>(symbol_->width);
}

std::uint32_t Barcode1D::height() {
    ensureEncoded();
    return static_cast<std::uint32_t>(symbol_->height);
}

std::uint64_t Barcode1D::scaledWidth() { return std::uint64_t{width()} * scale_; }

std::uint64_t Barcode1D::scaledHeight() { return height(); }

std::vector<std::uint8_t> Barcode1D::moduleRow() {
    const std::uint32_t modules = width();
    std::vector<std::uint8_t> row((modules + 7) / 8, 0);
    for (std::uint32_t x = 0; x < modules; ++x)
        if (zintModule(*symbol_, 0, x)) orvanta::setBit(row, x);
    return row;
}

std::vector<std::uint8_t> Barcode1D::scaledRow() {
    if (scale_ == 0) throw OutOfRangeException("barcode scale <= 0");
    return scaleBits(moduleRow(), scale_);
}

}  // namespace orvanta::barcodes
