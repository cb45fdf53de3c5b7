#pragma once
// The requisites of fiscal documents as values: a 16-bit tag, a 16-bit length and the value
// bytes, all little-endian; a structured requisite (STLV) carries further requisites as its
// value. One small class per kind of value knows its length, its wire bytes and its text.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::tlv {

using Bytes = std::vector<std::uint8_t>;

// The longest value a 16-bit length can announce.
inline constexpr std::size_t kMaxValueLength = 0xFFFF;

class AbstractTLV {
public:
    AbstractTLV(std::uint16_t tag, std::uint32_t level) : tag_(tag), level_(level) {}
    AbstractTLV(const AbstractTLV&) = delete;
    AbstractTLV& operator=(const AbstractTLV&) = delete;

    // The value length as the wire's 16 bits carry it.
    virtual std::uint16_t valueLength() const = 0;
    virtual Bytes valueBytes() const = 0;
    // The text a person reads: the tag's own formatter when the tag table names one, else
    // `toString`. Fails with the tag table's LogicException for a tag it does not know.
    virtual std::string formattedValue() const;
    virtual ~AbstractTLV() = default;
    // The plain text of the value, valid UTF-8; never fails.
    virtual std::string toString() const = 0;

    std::uint16_t tag() const { return tag_; }
    // 0 for a value made in code; the parser numbers the requisites of a buffer 1, their
    // children 2 and so on. Only the text dump reads it, for indentation.
    std::uint32_t level() const { return level_; }
    void setLevel(std::uint32_t level) { level_ = level; }
    std::string valueString() const;

private:
    std::uint16_t tag_;
    std::uint32_t level_;
};

// `value` in fixed notation with exactly `decimals` digits after a '.', none (and no point)
// for 0, whatever the global locale says.
std::string fixedText(double value, int decimals);

using TlvList = std::vector<std::unique_ptr<AbstractTLV>>;

// An unsigned number of a fixed width. `Kind` tells apart requisite kinds that share a width;
// every requisite of the fiscal data format so far is kind 0.
template <typename T, int Kind = 0>
class UintTLV : public AbstractTLV {
public:
    UintTLV(std::uint16_t tag, T value) : AbstractTLV(tag, 0), value_(value) {}
    std::uint16_t valueLength() const override { return sizeof(T); }
    Bytes valueBytes() const override;
    std::string toString() const override { return std::to_string(value_); }
    T value() const { return value_; }

private:
    T value_;
};

// Seconds since 1970-01-01 00:00:00 UTC, shown as the UTC calendar time "dd.mm.yyyy hh:mm:ss".
class UnixTimeTLV : public UintTLV<std::uint32_t, 0> {
public:
    // Keeps the low 32 bits of `seconds`.
    UnixTimeTLV(std::uint16_t tag, std::int64_t seconds);
    std::string toString() const override;
};

// A variable-length unsigned number: the bytes up to its highest non-zero one, at least one.
class VlnTlv : public AbstractTLV {
public:
    VlnTlv(std::uint16_t tag, std::uint64_t value) : AbstractTLV(tag, 0), value_(value) {}
    std::uint16_t valueLength() const override;
    Bytes valueBytes() const override;
    std::string toString() const override { return std::to_string(value_); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_;
};

// A decimal fraction: a point-position byte (digits after the point) before the VLN bytes of
// the mantissa.
class FvlnTLV : public VlnTlv {
public:
    FvlnTLV(std::uint16_t tag, std::uint64_t mantissa, std::uint8_t pointPosition);
    // From a decimal text of digits with at most one '.', read in the C locale: "1.50" is
    // mantissa 15, point 1. Any other text fails with std::bad_cast; a mantissa past 64 bits or
    // more than 255 digits after the point with std::out_of_range.
    FvlnTLV(std::uint16_t tag, const std::string& text);
    // `value` written with `precision` decimals, then read as the text above. Only a
    // floating-point value comes here, so FvlnTLV(tag, 1500, 3) is always a mantissa.
    template <std::floating_point Double>
    FvlnTLV(std::uint16_t tag, Double value, std::uint8_t precision)
        : FvlnTLV(tag, fixedText(static_cast<double>(value), precision)) {}

    std::uint16_t valueLength() const override;
    Bytes valueBytes() const override;
    // The value with exactly `pointPosition` decimals, written from the mantissa itself so
    // that no digit is lost to a double's precision.
    std::string toString() const override;

    std::uint8_t pointPosition() const { return point_; }
    double doubleValue() const { return double_; }

    // The text check of the text constructor.
    static bool isDecimalText(std::string_view text);

private:
    struct Decimal {
        std::uint64_t mantissa;
        std::uint8_t point;
    };
    static Decimal decimalOfText(const std::string& text);
    FvlnTLV(std::uint16_t tag, Decimal decimal);

    std::uint8_t point_;
    double double_;
};

// A text requisite. The value bytes are CP866; `toString` gives them back as UTF-8.
class StringTLV : public AbstractTLV {
public:
    // The bytes as they are (already CP866).
    StringTLV(std::uint16_t tag, std::string bytes) : AbstractTLV(tag, 0), bytes_(std::move(bytes)) {}
    StringTLV(std::uint16_t tag, const char* data, std::size_t length) : StringTLV(tag, std::string(data, length)) {}
    // A UTF-8 text converted to CP866 (see `requisiteText`).
    static std::unique_ptr<StringTLV> fromUtf8(std::uint16_t tag, std::string_view utf8Text);
    // A text requisite of an application's text: converted as by `fromUtf8`, then padded by
    // the tag's normaliser when the tag table names one. A tag the table lacks is logged and
    // built all the same.
    static std::unique_ptr<AbstractTLV> make_taginfo_tlv(std::uint16_t tag, const std::string& utf8Text);

    std::uint16_t valueLength() const override { return static_cast<std::uint16_t>(bytes_.size()); }
    Bytes valueBytes() const override { return Bytes(bytes_.begin(), bytes_.end()); }
    std::string toString() const override;
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class ByteArrayTLV : public AbstractTLV {
public:
    ByteArrayTLV(std::uint16_t tag, Bytes bytes) : AbstractTLV(tag, 0), bytes_(std::move(bytes)) {}
    std::uint16_t valueLength() const override { return static_cast<std::uint16_t>(bytes_.size()); }
    Bytes valueBytes() const override { return bytes_; }
    // "0A FF": upper-case pairs with one blank between them.
    std::string toString() const override;

private:
    Bytes bytes_;
};

// A structured requisite: its value is the wire forms of its children, in the order added.
class Stlv : public AbstractTLV {
public:
    explicit Stlv(std::uint16_t tag) : AbstractTLV(tag, 0) {}
    void add(std::unique_ptr<AbstractTLV>&& child) { children_.push_back(std::move(child)); }
    const TlvList& children() const { return children_; }

    // The children's wire lengths summed in 16 bits; `toBytes` refuses what does not fit.
    std::uint16_t valueLength() const override;
    Bytes valueBytes() const override;
    // Each child's formattedValue after a blank, one a line.
    std::string toString() const override;

private:
    TlvList children_;
};

// The wire form: tag, length, value. A value longer than 65535 bytes has none and fails with
// OutOfRangeException rather than announcing a wrapped length.
Bytes toBytes(const AbstractTLV& tlv);

// `count` bytes of `value`, least significant first; bytes past the eighth are 0.
Bytes intToBytes(std::uint64_t value, std::uint16_t count);

// The little-endian number of the first eight of `count` bytes; later bytes are ignored.
std::uint64_t readLittleEndian(const std::uint8_t* data, std::size_t count);

// The value of an item-code requisite: the marking type (2 bytes big-endian), the low 6 bytes
// of the GTIN big-endian when it is not 0, then the serial bytes as they are.
Bytes makeItemCodeData(std::uint16_t markingType, std::uint64_t gtin, std::string_view serial);

// A UTF-8 text as the CP866 bytes of a requisite: a character CP866 lacks becomes a blank, so
// a non-empty text never becomes empty. Text that is not valid UTF-8 fails with
// OutOfRangeException.
std::string requisiteText(std::string_view utf8Text);

}  // namespace orvanta::tlv
