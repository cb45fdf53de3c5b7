/*
 * Moves bytes between a vector and typed values. Writes append at the logical end and reads
 * advance the position, which never passes that end; the two are independent, so written bytes can
 * be read back only after the position is moved back. Text fields also depend on width limits that
 * stay in force until they are replaced or the stream is reset. Ranges written as secrets are
 * recorded beside the data, and the bytes themselves are stored unchanged.
 */
#include "device/protocol/byte_stream.hpp"

#include <algorithm>
#include <cstring>

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta {
namespace {

constexpr const char* kShortData = "ByteStream logical data size < buffer for output";
constexpr const char* kPositionPastEnd = "ByteStream data position > command end position";

// A fixed set of characters, so the outcome does not depend on the locale.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

StringLimits::StringLimits(std::uint32_t minimum, std::uint32_t maximum) : min(minimum), max(maximum) {
    if (max < min) {
        throw OutOfRangeException("min string size must be less then max string size");
    }
}

ByteStream::ByteStream(std::uint32_t size)
    : own_(size, 0), buffer_(&own_), position_(size), end_(size) {}

// The end copies the position, which works because position_ is declared, and so initialized,
// before end_. Existing bytes count as already read: call setPosition with 0 to read them.
ByteStream::ByteStream(std::vector<std::uint8_t>& data)
    : buffer_(&data),
      position_(static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX))),
      end_(position_) {}

ByteStream& ByteStream::write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return *this;
    }
    // Written as a subtraction because adding the size to the 32-bit end first could wrap.
    if (bytes.size() > UINT32_MAX - end_) {
        throwValueOutOfRange();
    }
    const auto newEnd = static_cast<std::uint32_t>(end_ + bytes.size());
    std::vector<std::uint8_t>& data = *buffer_;
    if (data.size() < newEnd) {
        // The bytes may come from this very vector; growing it would move them.
        const std::uint8_t* first = data.data();
        if (bytes.data() >= first && bytes.data() < first + data.size()) {
            std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
            data.resize(newEnd);
            std::memcpy(data.data() + end_, copy.data(), copy.size());
            end_ = newEnd;
            return *this;
        }
        data.resize(newEnd);
    }
    // The source may overlap the target inside the same vector even when no growth is needed, so
    // memcpy would not do.
    std::memmove(data.data() + end_, bytes.data(), bytes.size());
    end_ = newEnd;
    return *this;
}

ByteStream& ByteStream::writeSecret(std::span<const std::uint8_t> bytes) {
    const std::uint32_t offset = end_;
    write(bytes);
    if (!bytes.empty()) {
        const SecretRange range{offset, static_cast<std::uint32_t>(bytes.size())};
        if (secretCount_ < inlineSecrets_.size()) {
            inlineSecrets_[secretCount_] = range;
        } else {
            // The fifth range first copies the four inline ones over, because secretRanges returns
            // a single contiguous span. Later ranges are only appended.
            if (secretCount_ == inlineSecrets_.size()) moreSecrets_.assign(inlineSecrets_.begin(), inlineSecrets_.end());
            moreSecrets_.push_back(range);
        }
        ++secretCount_;
    }
    return *this;
}

void ByteStream::requireReadable(std::uint32_t count) const {
    // The subtraction cannot go below zero, since the position never exceeds the end, and unlike
    // position plus count it cannot overflow.
    if (count > end_ - position_) {
        throw OutOfRangeException(kShortData);
    }
}

ByteStream& ByteStream::read(std::span<std::uint8_t> bytes) {
    // Clamping keeps a size above 32 bits from wrapping into a small count that would pass the
    // check.
    requireReadable(static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX)));
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), buffer_->data() + position_, bytes.size());
        position_ += static_cast<std::uint32_t>(bytes.size());
    }
    return *this;
}

ByteStream& ByteStream::readByteAsU32(std::uint32_t& value) {
    std::uint8_t byte = 0;
    readValue(byte);
    value = byte;
    return *this;
}

ByteStream& ByteStream::writeBytes(const std::vector<std::uint8_t>& bytes) { return write(bytes); }

ByteStream& ByteStream::readBytes(std::vector<std::uint8_t>& bytes) {
    const std::uint32_t width = limits_.min;
    requireReadable(width);
    // A longer vector is not shortened, so its bytes past the width keep their old values.
    if (bytes.size() < width) {
        bytes.resize(width);
    }
    return read(std::span<std::uint8_t>(bytes.data(), width));
}

ByteStream& ByteStream::readRestAsBytes(std::vector<std::uint8_t>& bytes) {
    bytes.assign(buffer_->begin() + position_, buffer_->begin() + end_);
    position_ = end_;
    return *this;
}

ByteStream& ByteStream::writeString(const std::string& text) {
    // Limits start at 0, so nothing is written until setStringLimits allows it. With limits 4 and
    // 6, "ab" is followed by two zero bytes and "abcdefgh" is cut to "abcdef".
    const std::size_t n = std::min<std::size_t>(text.size(), limits_.max);
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), n));
    if (n < limits_.min) {
        const std::vector<std::uint8_t> padding(limits_.min - n, 0);
        write(padding);
    }
    return *this;
}

ByteStream& ByteStream::readString(std::string& text) {
    const std::uint32_t width = limits_.min;
    if (width > end_ - position_) {
        // A text field that is too short counts as a protocol error here, whereas read reports an
        // out-of-range error.
        throw Exception(kResultProtocolError, kPositionPastEnd);
    }
    const auto* first = reinterpret_cast<const char*>(buffer_->data() + position_);
    const auto* zero = static_cast<const char*>(std::memchr(first, 0, width));
    text.assign(first, zero != nullptr ? static_cast<std::size_t>(zero - first) : width);
    // The whole width is consumed even when the text ends sooner, so the next field starts in the
    // right place: width 5 holding "ab", a zero and two more bytes gives "ab" and advances by 5.
    position_ += width;
    return *this;
}

ByteStream& ByteStream::readRestAsString(std::string& text) {
    // These limits remain set afterwards, so a later text field needs its own.
    setStringLimits(StringLimits(remaining()));
    return readString(text);
}

ByteStream& ByteStream::setStringLimits(StringLimits limits) {
    limits_ = limits;
    return *this;
}

ByteStream& ByteStream::setPosition(Position position) {
    if (position.value > end_) {
        throw Exception(kResultProtocolError, kPositionPastEnd);
    }
    position_ = position.value;
    return *this;
}

ByteStream& ByteStream::setEnd(Position end) {
    if (end.value < position_ || end.value > buffer_->size()) {
        throw Exception(kResultProtocolError, kPositionPastEnd);
    }
    // Writes append at the end, so after lowering it the next write replaces bytes already in the
    // vector.
    end_ = end.value;
    return *this;
}

void ByteStream::reset(bool zeroFill) {
    if (zeroFill) {
        std::fill(buffer_->begin(), buffer_->end(), std::uint8_t{0});
    }
    position_ = 0;
    limits_ = StringLimits();
    end_ = 0;
    // Clearing the count is enough for the inline ranges, as entries beyond it are not returned.
    secretCount_ = 0;
    moreSecrets_.clear();
}

void throwValueOutOfRange() {
    throw OutOfRangeException(errorText(kResultOutOfRange, currentLanguage()));
}

void trimLeft(std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isWhiteSpace);
    text.erase(text.begin(), first);
}

void trimRight(std::string& text) {
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isWhiteSpace);
    // The base of the reverse iterator lies just after the last kept character; for text that is
    // all white space it is the beginning, and everything is erased.
    text.erase(last.base(), text.end());
}

}  // namespace orvanta
