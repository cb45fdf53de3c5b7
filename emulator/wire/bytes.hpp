#pragma once
// Little-endian reading of requests and writing of answers, as the register lays them out.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::emulator {

using Bytes = std::vector<std::uint8_t>;

// A request ended before a field its layout needs.
class ShortRequest : public std::runtime_error {
public:
    ShortRequest() : std::runtime_error("request shorter than its layout") {}
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

    std::uint8_t u8();
    std::uint16_t u16() { return static_cast<std::uint16_t>(unsignedOf(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
    // n bytes (at most 8), least significant first.
    std::uint64_t unsignedOf(std::size_t n);
    Bytes bytes(std::size_t n);
    Bytes rest() { return bytes(remaining()); }

private:
    void need(std::size_t n) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v);
    ByteWriter& u16(std::uint16_t v) { return unsignedOf(v, 2); }
    ByteWriter& u32(std::uint32_t v) { return unsignedOf(v, 4); }
    // The low n bytes of v (n at most 8), least significant first.
    ByteWriter& unsignedOf(std::uint64_t v, std::size_t n);
    ByteWriter& bytes(const Bytes& b);
    ByteWriter& bytes(const std::uint8_t* data, std::size_t size);
    // A text field of exactly `width` bytes: cut, or padded with zero bytes.
    ByteWriter& fixedText(std::string_view text, std::size_t width);
    ByteWriter& text(std::string_view text);

    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Upper-case hexadecimal, bytes separated by `separator` (none when it is 0).
std::string toHex(const std::uint8_t* data, std::size_t size, char separator = ' ');
inline std::string toHex(const Bytes& b, char separator = ' ') { return toHex(b.data(), b.size(), separator); }
// A command code in hexadecimal: two digits, four for the two-byte codes.
std::string codeHex(std::uint16_t code);
// Hexadecimal digits, blanks allowed between bytes; false on anything else.
bool fromHex(std::string_view text, Bytes& out);

}  // namespace orvanta::emulator
