#pragma once
// The little-endian buffer a command is written into and its answer read back from.
//
// A stream moves bytes and knows no command: it keeps a read position, a logical end (the
// vector behind it may be longer) and the width rules of the next text field. Every read
// checks the bytes left before the end and leaves the stream untouched when it fails.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "device/protocol/exceptions.hpp"

namespace orvanta {

// Width rules of a text or byte-array field: written texts are cut to `max` bytes and padded
// with zero bytes to `min`; a read field is exactly `min` bytes wide.
struct StringLimits {
    // A field of exactly `width` bytes.
    StringLimits(std::uint32_t width = 0) : min(width), max(width) {}
    // Throws OutOfRangeException when `max` is below `min`.
    StringLimits(std::uint32_t min, std::uint32_t max);

    std::uint32_t min;
    std::uint32_t max;
};

// Amounts and quantities travel as 5 (and one quantity as 6) bytes, least significant first.
using Amount5 = std::array<std::uint8_t, 5>;
using Number6 = std::array<std::uint8_t, 6>;

// A bytes-as-they-lie value the stream can read and write.
template <class T>
concept StreamNumber = std::unsigned_integral<T> && !std::same_as<T, bool>;

class ByteStream {
public:
    struct Position {
        constexpr explicit Position(std::uint32_t offset) : value(offset) {}
        std::uint32_t value;
    };

    // Where a written secret (a password) lies in the stream, so that whoever frames and
    // logs these bytes can mark them secret.
    struct SecretRange {
        std::uint32_t offset;
        std::uint32_t size;
    };

    // An own buffer of `size` zero bytes; position and end at `size`.
    explicit ByteStream(std::uint32_t size);
    // Works on the caller's vector, which must outlive the stream; position and end at its size.
    explicit ByteStream(std::vector<std::uint8_t>& data);

    // The stream may point at its own buffer: neither copying nor moving could keep that right.
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Appends at the end; the vector grows when needed and never shrinks.
    ByteStream& write(std::span<const std::uint8_t> bytes);
    // Appends bytes that must never reach a log line in the clear (see `secretRanges`).
    ByteStream& writeSecret(std::span<const std::uint8_t> bytes);
    // Copies bytes from the position and advances it; OutOfRangeException (-9) when fewer
    // bytes are left.
    ByteStream& read(std::span<std::uint8_t> bytes);

    template <StreamNumber T>
    ByteStream& writeValue(T value) {
        std::array<std::uint8_t, sizeof(T)> bytes;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return write(bytes);
    }
    template <std::size_t N>
    ByteStream& writeValue(const std::array<std::uint8_t, N>& bytes) {
        return write(bytes);
    }

    template <StreamNumber T>
    ByteStream& readValue(T& value) {
        std::array<std::uint8_t, sizeof(T)> bytes;
        read(bytes);
        T result = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            result |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
        }
        value = result;
        return *this;
    }
    template <std::size_t N>
    ByteStream& readValue(std::array<std::uint8_t, N>& bytes) {
        return read(bytes);
    }

    // One byte, zero-extended (the result byte of every answer).
    ByteStream& readByteAsU32(std::uint32_t& value);

    ByteStream& writeBytes(const std::vector<std::uint8_t>& bytes);
    // Exactly min-limit bytes into the first places of `bytes` (enlarged when shorter).
    ByteStream& readBytes(std::vector<std::uint8_t>& bytes);
    // `bytes` becomes everything left before the end.
    ByteStream& readRestAsBytes(std::vector<std::uint8_t>& bytes);

    // Writes the text cut to the max limit and zero-padded to the min limit.
    ByteStream& writeString(const std::string& text);
    // Reads a field of min-limit bytes; the text is what lies before its first zero byte.
    ByteStream& readString(std::string& text);
    // Reads everything left before the end as a text field, up to its first zero byte.
    ByteStream& readRestAsString(std::string& text);

    ByteStream& setStringLimits(StringLimits limits);
    // Both throw Exception(-11) when position and end would cross; an end past the vector's
    // size is refused the same way, so no read can leave the vector.
    ByteStream& setPosition(Position position);
    ByteStream& setEnd(Position end);

    std::uint32_t position() const noexcept { return position_; }
    std::uint32_t size() const noexcept { return end_; }
    std::uint32_t remaining() const noexcept { return end_ - position_; }
    std::uint32_t minStringSize() const noexcept { return limits_.min; }
    std::uint32_t maxStringSize() const noexcept { return limits_.max; }
    std::vector<std::uint8_t>& buffer() noexcept { return *buffer_; }
    const std::vector<std::uint8_t>& buffer() const noexcept { return *buffer_; }
    std::span<const SecretRange> secretRanges() const noexcept {
        return secretCount_ <= inlineSecrets_.size() ? std::span<const SecretRange>(inlineSecrets_.data(), secretCount_)
                                                     : std::span<const SecretRange>(moreSecrets_);
    }

    // Position, limits and end become 0 and the secret ranges are forgotten; with `zeroFill`
    // the whole vector is overwritten with zero bytes first (its size stays).
    void reset(bool zeroFill);

private:
    void requireReadable(std::uint32_t count) const;

    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>* buffer_;
    std::uint32_t position_ = 0;
    StringLimits limits_;
    std::uint32_t end_ = 0;
    // A request holds a password or two: those ranges stay in the stream itself, so that a
    // stream made for every exchange costs no allocation. More move to the vector, all of them.
    std::array<SecretRange, 4> inlineSecrets_{};
    std::vector<SecretRange> moreSecrets_;
    std::size_t secretCount_ = 0;
};

// Throws OutOfRangeException with the text of -9 in the process's language.
[[noreturn]] void throwValueOutOfRange();

// The N wire bytes of `value`, least significant first. A value that does not fit in N
// bytes is refused with OutOfRangeException (-9): an amount is never cut silently.
template <std::size_t N>
std::array<std::uint8_t, N> toWireNumber(std::uint64_t value) {
    static_assert(N >= 1 && N <= 8);
    if constexpr (N < 8) {
        if (value >> (8 * N) != 0) {
            throwValueOutOfRange();
        }
    }
    std::array<std::uint8_t, N> bytes;
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// The value of N wire bytes, least significant first.
template <std::size_t N>
std::uint64_t fromWireNumber(const std::array<std::uint8_t, N>& bytes) {
    static_assert(N >= 1 && N <= 8);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < N; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

// Leading or trailing white space (space, tab, LF, VT, FF, CR) removed in place.
void trimLeft(std::string& text);
void trimRight(std::string& text);

}  // namespace orvanta
