/*
 * Reads and writes little-endian fields and converts bytes to and from hexadecimal. The reader
 * checks the length before each read and moves on only afterwards, so a ShortRequest leaves its
 * position unchanged. The writer appends to one buffer and returns itself, which lets calls be
 * chained.
 */
#include "emulator/wire/bytes.hpp"

#include <algorithm>

namespace orvanta::emulator {

void ByteReader::need(std::size_t n) const {
    // Compared with what remains rather than added to the position, so a huge n cannot overflow
    // past the test.
    if (n > remaining()) throw ShortRequest();
}

std::uint8_t ByteReader::u8() {
    need(1);
    return data_[pos_++];
}

std::uint64_t ByteReader::unsignedOf(std::size_t n) {
    need(n);
    std::uint64_t v = 0;
    // The bytes 34 12 give 0x1234. Beyond 8 bytes the shift would reach the width of the type,
    // which is undefined.
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
}

Bytes ByteReader::bytes(std::size_t n) {
    need(n);
    Bytes b(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return b;
}

ByteWriter& ByteWriter::u8(std::uint8_t v) {
    out_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::unsignedOf(std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::bytes(const Bytes& b) { return bytes(b.data(), b.size()); }

ByteWriter& ByteWriter::bytes(const std::uint8_t* data, std::size_t size) {
    out_.insert(out_.end(), data, data + size);
    return *this;
}

ByteWriter& ByteWriter::fixedText(std::string_view text, std::size_t width) {
    // With width 4, "AB" becomes 41 42 00 00 and "ABCDE" loses its E; a text that fills the field
    // has no closing zero.
    std::size_t n = std::min(text.size(), width);
    out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out_.insert(out_.end(), width - n, 0);
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    return *this;
}

std::string toHex(const std::uint8_t* data, std::size_t size, char separator) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i && separator) s.push_back(separator);
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 0x0F]);
    }
    return s;
}

std::string codeHex(std::uint16_t code) {
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    // 0x1A gives "1A" and 0xFF01 gives "FF01".
    return code > 0xFF ? toHex(bytes, 2, 0) : toHex(bytes + 1, 1, 0);
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Pairs digits through high, which is -1 between bytes: "1F:2a" gives 1F 2A, while "1 F" and "1F2"
// are refused for a half-finished byte. Empty text succeeds with no bytes, and out is left alone
// on failure.
bool fromHex(std::string_view text, Bytes& out) {
    Bytes result;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':') {
            if (high >= 0) return false;
            continue;
        }
        int d = hexDigit(c);
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            result.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0) return false;
    out = std::move(result);
    return true;
}

}  // namespace orvanta::emulator
