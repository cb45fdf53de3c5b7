/*
 * Gives each kind of value its wire bytes and its text, with the integer and code-page helpers
 * they share. toBytes frames what valueBytes returns with tag and length, and Stlv::valueBytes
 * calls toBytes for each child, so a tree is serialised by mutual recursion. Fractions are held as
 * an integer mantissa and a point position; both their text and their double are derived from that
 * pair. UTF-8 text becomes CP866 through requisiteText and turns back into UTF-8 in
 * StringTLV::toString.
 */
#include "device/services/tlv/tlv_values.hpp"

#include <charconv>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include <fmt/format.h>

#include "device/protocol/exceptions.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/codepage/hex_text.hpp"

namespace orvanta::tlv {

namespace {

// Starts at 8 and drops one for each leading zero byte. The lowest byte is not tested, so 0 still
// takes one byte; 0x0100 drops six and takes two.
std::uint16_t vlnLength(std::uint64_t value) {
    std::uint16_t count = 8;
    for (int shift = 56; shift >= 8; shift -= 8) {
        if ((value >> shift) & 0xFF) break;
        --count;
    }
    return count;
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

// These are the raw value bytes, so a text requisite comes out in CP866, not UTF-8.
std::string AbstractTLV::valueString() const {
    const Bytes bytes = valueBytes();
    return std::string(bytes.begin(), bytes.end());
}

template <typename T, int Kind>
Bytes UintTLV<T, Kind>::valueBytes() const {
    return intToBytes(value_, sizeof(T));
}

// The template member is defined in this source file, so a further width or kind needs its own
// line here to link.
template class UintTLV<std::uint8_t, 0>;
template class UintTLV<std::uint16_t, 0>;
template class UintTLV<std::uint32_t, 0>;

UnixTimeTLV::UnixTimeTLV(std::uint16_t tag, std::int64_t seconds)
    : UintTLV<std::uint32_t, 0>(tag, static_cast<std::uint32_t>(seconds)) {}

std::string UnixTimeTLV::toString() const {
    // Widened to time_t for gmtime_r, which fills the caller's struct rather than a shared static
    // one. tm_mon counts from 0 and tm_year from 1900, hence the additions below.
    const std::time_t seconds = value();
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:02d}.{:02d}.{:04d} {:02d}:{:02d}:{:02d}", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::uint16_t VlnTlv::valueLength() const { return vlnLength(value_); }

Bytes VlnTlv::valueBytes() const { return intToBytes(value_, vlnLength(value_)); }

FvlnTLV::FvlnTLV(std::uint16_t tag, std::uint64_t mantissa, std::uint8_t pointPosition)
    : VlnTlv(tag, mantissa), point_(pointPosition), double_(0) {
    // Read back from the exact decimal text: the nearest double, not one rounded per digit.
    const std::string text = toString();
    std::from_chars(text.data(), text.data() + text.size(), double_);
}

// Trailing zeros after the point go, so "1.50" is 15 with point 1 and "10.000" is 10 with
// point 0.
FvlnTLV::Decimal FvlnTLV::decimalOfText(const std::string& text) {
    // The check leaves only digits and at most one dot, with at least one digit. The
    // zero-stripping loop below therefore stops at the dot at the latest.
    if (!FvlnTLV::isDecimalText(text)) throw std::bad_cast();
    std::string digits = text;
    std::size_t point = 0;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        while (digits.back() == '0') digits.pop_back();
        point = digits.size() - dot - 1;
        digits.erase(dot, 1);
    }
    // Counted after the zeros are stripped, so "1." followed by 300 zeros passes with point 0.
    if (point > 0xFF) throw std::out_of_range("FVLN text has more than 255 decimals");
    std::uint64_t mantissa = 0;
    // ".0" is stripped to nothing; from_chars would report an error on that, while the mantissa is
    // simply 0.
    if (!digits.empty()) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), mantissa);
        // Covers both a number past 64 bits and characters left unread.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            throw std::out_of_range("FVLN text does not fit in 64 bits");
        }
    }
    return {mantissa, static_cast<std::uint8_t>(point)};
}

FvlnTLV::FvlnTLV(std::uint16_t tag, const std::string& text) : FvlnTLV(tag, decimalOfText(text)) {}

FvlnTLV::FvlnTLV(std::uint16_t tag, Decimal decimal) : FvlnTLV(tag, decimal.mantissa, decimal.point) {}

bool FvlnTLV::isDecimalText(std::string_view text) {
    bool digit = false, dot = false;
    for (char c : text) {
        if (c == '.') {
            if (dot) return false;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::uint16_t FvlnTLV::valueLength() const { return static_cast<std::uint16_t>(VlnTlv::valueLength() + 1); }

// The point byte comes first: "1.50", held as 15 with point 1, is written as 01 0F.
Bytes FvlnTLV::valueBytes() const {
    Bytes bytes{point_};
    append(bytes, VlnTlv::valueBytes());
    return bytes;
}

std::string FvlnTLV::toString() const {
    std::string digits = std::to_string(value());
    if (point_ == 0) return digits;
    // Pads until a digit stands before the point: mantissa 5 with point 3 becomes "0005", then
    // "0.005".
    if (digits.size() <= point_) digits.insert(0, point_ + 1 - digits.size(), '0');
    digits.insert(digits.size() - point_, 1, '.');
    return digits;
}

std::unique_ptr<StringTLV> StringTLV::fromUtf8(std::uint16_t tag, std::string_view utf8Text) {
    return std::make_unique<StringTLV>(tag, requisiteText(utf8Text));
}

std::string StringTLV::toString() const { return ventrix::cp866ToUtf8(bytes_); }

std::string ByteArrayTLV::toString() const { return ventrix::toHexString(bytes_, false, true); }

std::uint16_t Stlv::valueLength() const {
    std::uint16_t length = 0;
    // The 4 is each child's own tag and length, so two one-byte children make 10.
    for (const auto& child : children_) length = static_cast<std::uint16_t>(length + 4 + child->valueLength());
    return length;
}

Bytes Stlv::valueBytes() const {
    Bytes bytes;
    for (const auto& child : children_) append(bytes, toBytes(*child));
    return bytes;
}

std::string Stlv::toString() const {
    std::string text;
    for (const auto& child : children_) {
        text += ' ';
        text += child->formattedValue();
        text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

Bytes toBytes(const AbstractTLV& tlv) {
    const Bytes value = tlv.valueBytes();
    // Tests the bytes actually built, because valueLength can wrap: 65536 bytes would be announced
    // as 0.
    if (value.size() > kMaxValueLength) {
        throw OutOfRangeException(fmt::format("tlv {} value of {} bytes is longer than 65535", tlv.tag(), value.size()));
    }
    Bytes bytes = intToBytes(tlv.tag(), 2);
    append(bytes, intToBytes(value.size(), 2));
    append(bytes, value);
    return bytes;
}

Bytes intToBytes(std::uint64_t value, std::uint16_t count) {
    Bytes bytes(count, 0);
    // Stopping at 8 keeps the shift below 64, past which it is undefined; the remaining bytes keep
    // their initial 0.
    for (std::size_t i = 0; i < count && i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::uint64_t readLittleEndian(const std::uint8_t* data, std::size_t count) {
    std::uint64_t value = 0;
    // The byte is widened before the shift; as a plain int it could not be moved beyond 32 bits.
    for (std::size_t i = 0; i < count && i < 8; ++i) value |= std::uint64_t{data[i]} << (8 * i);
    return value;
}

std::string fixedText(double value, int decimals) {
    std::ostringstream out;
    // Guarantees '.' as separator, the only one isDecimalText accepts. A negative value still gets
    // its '-', which that check refuses.
    out.imbue(std::locale::classic());
    out << std::setprecision(decimals) << std::fixed << value;
    return out.str();
}

Bytes makeItemCodeData(std::uint16_t markingType, std::uint64_t gtin, std::string_view serial) {
    Bytes bytes{static_cast<std::uint8_t>(markingType >> 8), static_cast<std::uint8_t>(markingType)};
    if (gtin != 0) {
        // Always six bytes, high zeros included: 0x0102 gives 00 00 00 00 01 02. With a GTIN of 0
        // the serial starts right after the marking type.
        for (int shift = 40; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(gtin >> shift));
    }
    bytes.insert(bytes.end(), serial.begin(), serial.end());
    return bytes;
}

std::string requisiteText(std::string_view utf8Text) {
    // The code-page conversion refuses four-byte characters as a whole text; a requisite
    // keeps its other characters and shows a blank for each of those, like for any other
    // character CP866 lacks.
    std::string checked;
    checked.reserve(utf8Text.size());
    for (std::size_t i = 0; i < utf8Text.size();) {
        const std::size_t length = ventrix::utf8CharacterLength(utf8Text, i);
        // A length of 0 marks an invalid sequence, and it would also keep the loop from advancing.
        if (length == 0) throw OutOfRangeException(fmt::format("invalid UTF-8 text at byte {}", i));
        if (length == 4) {
            checked += ' ';
        } else {
            checked.append(utf8Text.substr(i, length));
        }
        i += length;
    }
    std::string text = ventrix::utf8ToCp866(checked);
    // An empty result for non-empty input is taken as a failed conversion; an empty input passes
    // and stays empty.
    if (text.empty() && !checked.empty()) throw OutOfRangeException("text cannot be converted to CP866");
    return text;
}

}  // namespace orvanta::tlv
