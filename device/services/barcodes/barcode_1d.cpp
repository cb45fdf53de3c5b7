#include "device/services/barcodes/barcode_1d.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include <zint.h>

#include "device/protocol/bits.hpp"
#include "device/services/barcodes/barcode_renderer.hpp"

namespace orvanta::barcodes {

namespace {

using Data = std::vector<std::uint8_t>;

// What the bars carry must be the data as given: each type checks that its symbology takes the
// data unchanged and names the zint symbology that encodes it, or refuses with a text that says
// why. Characters a symbology has no bars for at all are zint's to refuse, in its own words.
struct Symbology {
    int (*forData)(const Data& data);
    // The text under the bars is zint's: the data with the check digit the bars carry too.
    bool textFromBars;
};

std::string textOf(const Data& data) { return std::string(data.begin(), data.end()); }
bool digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int code128(const Data&) { return BARCODE_CODE128; }
int code128SetB(const Data&) { return BARCODE_CODE128B; }

// zint would print lower case letters as capitals, under a text that still says lower case.
int code39(const Data& data) {
    if (std::any_of(data.begin(), data.end(), [](std::uint8_t c) { return c >= 'a' && c <= 'z'; }))
        throw BarcodeException("Code 39 has no lower case letters: " + textOf(data));
    return BARCODE_CODE39;
}

// EAN-8 from 7 digits and EAN-13 from 12, zint adding the check digit; 8 and 13 digits bring
// their own, which zint checks. Other counts zint would pad with zeros into another number, or
// take for an add-on alone; an add-on after '+' must be 2 or 5 digits for the same reason.
int ean(const Data& data) {
    if (!std::all_of(data.begin(), data.end(), [](std::uint8_t c) { return digit(c) || c == '+'; })) return BARCODE_EANX;
    const auto plus = std::find(data.begin(), data.end(), '+');
    const auto digits = static_cast<std::size_t>(plus - data.begin());
    const bool addOnFits = plus == data.end() || data.end() - plus == 3 || data.end() - plus == 6;
    constexpr std::array<std::size_t, 4> kLengths{7, 8, 12, 13};
    if (std::find(kLengths.begin(), kLengths.end(), digits) == kLengths.end() || !addOnFits)
        throw BarcodeException("EAN takes 7 or 12 digits, or 8 or 13 with their check digit, and after a '+' 2 or 5: " +
                               textOf(data));
    return digits == 8 || digits == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
}

// Each barcode type's symbology; types 3 and 6 and above have none.
constexpr std::array<std::optional<Symbology>, Barcode1D::kTypeLimit> kSymbologies{
    Symbology{code128, false}, Symbology{code128SetB, false}, Symbology{code128, false}, std::nullopt,
    Symbology{code39, false},  Symbology{ean, true}};

const std::optional<Symbology>& symbologyOf(std::uint32_t type) {
    static const std::optional<Symbology> kNone;
    return type < kSymbologies.size() ? kSymbologies[type] : kNone;
}

// zint keeps module x of an encoded row in bit 1 << (x mod 8) of byte x / 8.
bool zintModule(const zint_symbol& symbol, int row, std::uint32_t x) {
    return (symbol.encoded_data[row][x / 8] & (1U << (x % 8))) != 0;
}

}  // namespace

BarcodeException::BarcodeException(std::string message) : OutOfRangeException(std::move(message)) {}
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
    const std::optional<Symbology>& symbology = symbologyOf(type_);
    if (!symbology) throw OutOfRangeException("unknown 1D barcode type");
    // A symbol that was encoded before keeps its rows unless cleared; its settings stay.
    ZBarcode_Clear(symbol_.get());
    symbol_->symbology = symbology->forData(data_);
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

std::string Barcode1D::printedText() {
    ensureEncoded();
    return symbologyOf(type_)->textFromBars ? std::string(reinterpret_cast<const char*>(symbol_->text)) : dataText();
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
