#pragma once
// One-dimensional barcodes, encoded by zint and printed as one graphics line that the
// register repeats for the height of the bars.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol/exceptions.hpp"
#include "device/services/receipt/receipt_model.hpp"

struct zint_symbol;

namespace orvanta::barcodes {

// The data or the settings refused, by zint or because the bars would not carry the data as
// given: code -9 with the text that says why, which the operations report as they do any other
// value out of range.
class BarcodeException : public OutOfRangeException {
public:
    explicit BarcodeException(std::string message);
    BarcodeException(const BarcodeException&) = default;
    ~BarcodeException() override;
};

zint_symbol* createSymbol();
void deleteSymbol(zint_symbol* symbol);

// Module or dot i of a row is bit 0x80 >> (i mod 8) of byte i / 8, as orvanta::setBit sets it.
bool testBit(const std::vector<std::uint8_t>& row, std::size_t i);
// A row of row.size() x n bytes in which each bit of `row`, in order, becomes n bits.
std::vector<std::uint8_t> scaleBits(const std::vector<std::uint8_t>& row, std::uint32_t n);

class BasicBarcode : public receipt::item::Abstract {
public:
    virtual void encode() = 0;
    // In modules.
    virtual std::uint32_t width() = 0;
    virtual std::uint32_t height() = 0;
    virtual std::uint64_t scaledWidth() = 0;
    virtual std::uint64_t scaledHeight() = 0;
    // The modules of the bars, first module in the highest bit.
    virtual std::vector<std::uint8_t> moduleRow() = 0;
    // The modules widened to dots by the scale.
    virtual std::vector<std::uint8_t> scaledRow() = 0;
};

class Barcode1D final : public BasicBarcode {
public:
    // Barcode types, as the classic model numbers them; 3 and 6 and above have no symbology.
    static constexpr std::uint32_t kTypeLimit = 6;
    // Text positions: none, after the bars, before them, or both.
    static constexpr std::uint32_t kTextAfter = 1;
    static constexpr std::uint32_t kTextBefore = 2;
    static constexpr std::uint32_t kTextBoth = 3;
    // Alignments of the bars in the register's line.
    static constexpr std::uint32_t kCentre = 0;
    static constexpr std::uint32_t kLeft = 1;
    static constexpr std::uint32_t kRight = 2;

    Barcode1D();

    void renderWith(receipt::IRenderer& renderer) override;

    // Fails with -9 "unknown 1D barcode type" for a type without a symbology, with
    // BarcodeException for data the symbology cannot carry as given (a character outside its
    // set, named; an EAN of another number of digits, a wrong check digit) and anything zint
    // refuses or warns about.
    void encode() override;
    std::uint32_t width() override;
    std::uint32_t height() override;
    std::uint64_t scaledWidth() override;
    // The register repeats the line `linesHeight` times; the scale does not apply.
    std::uint64_t scaledHeight() override;
    std::vector<std::uint8_t> moduleRow() override;
    // Scale 0 fails with -9 "barcode scale <= 0".
    std::vector<std::uint8_t> scaledRow() override;

    // The data as given.
    std::string dataText() const { return std::string(data_.begin(), data_.end()); }
    // The text printed with the bars: what they encode, an EAN's check digit included.
    std::string printedText();

    void setScale(std::uint32_t scale) { scale_ = scale; }
    void setTextFont(const std::uint32_t& font) { textFont_ = font; }
    void setAlignment(const std::uint32_t& alignment) { alignment_ = alignment; dirty_ = true; }
    void setTextPosition(const std::uint32_t& position) { textPosition_ = position; }
    void setShowText(const std::uint32_t& show) { showText_ = show; dirty_ = true; }
    void setLinesHeight(std::uint32_t lines) { linesHeight_ = lines; }
    void setType(std::uint32_t type) { type_ = type; dirty_ = true; }
    void setReverseBytes(bool reverse) { reverseBytes_ = reverse; }
    // Replaces the data; the symbol is encoded again before it is next read.
    void setData(std::vector<std::uint8_t> data) { data_ = std::move(data); dirty_ = true; }

    std::uint32_t scale() const noexcept { return scale_; }
    std::uint32_t textFont() const noexcept { return textFont_; }
    std::uint32_t alignment() const noexcept { return alignment_; }
    std::uint32_t textPosition() const noexcept { return textPosition_; }
    std::uint32_t linesHeight() const noexcept { return linesHeight_; }
    std::uint32_t type() const noexcept { return type_; }
    bool reverseBytes() const noexcept { return reverseBytes_; }

private:
    void ensureEncoded();

    std::uint32_t scale_ = 1;
    std::uint32_t textFont_ = 1;
    std::uint32_t alignment_ = kCentre;
    std::uint32_t textPosition_ = kTextAfter;
    std::uint32_t showText_ = 1;
    bool dirty_ = true;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol_{createSymbol(), deleteSymbol};
    std::uint32_t linesHeight_ = 50;
    std::uint32_t type_ = 0;
    bool reverseBytes_ = false;
};

}  // namespace orvanta::barcodes
