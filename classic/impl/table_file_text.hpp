#pragma once
// The lines of a table file, read as its format's text: UTF-8 (one byte-order mark at the very
// start is passed over), no NUL byte, and CR LF, LF and CR alone each ending a line, so that a
// file saved by any editor is either read as it was written or refused at the line where it
// is not that text, before anything is written.
//
// Only field lines (starting with a digit) are handed out, each bounded in length; every other
// line (the caption, comments, blank lines) is checked and passed over without being kept, so a
// file of any size costs no more than its longest field line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Whether bytes given one at a time form well-formed UTF-8: no stray continuation byte,
// overlong form, surrogate or code point past U+10FFFF.
class Utf8Check {
public:
    // False when `byte` cannot come next.
    bool take(std::uint8_t byte) noexcept;
    // Whether the bytes so far end with a whole character.
    bool atCharacterEnd() const noexcept { return needed_ == 0; }

private:
    std::uint8_t needed_ = 0;
    std::uint8_t low_ = 0x80;
    std::uint8_t high_ = 0xBF;
};

class TableFileText {
public:
    // No field line the register's fields could need is longer.
    static constexpr std::size_t kLongestFieldLine = 64 * 1024;

    explicit TableFileText(std::istream& in) : in_(in) {}

    // The next field line without its line end; nothing at the end of the file. Valid until the
    // next call. A file that is not the format's text fails with -9 "line N: ...".
    std::optional<std::string_view> next();
    // The number of the line `next` gave last, counted from 1.
    std::size_t number() const noexcept { return number_; }
    // Whether the file held any byte at all, once `next` has given nothing.
    bool heldAnything() const noexcept { return heldAnything_; }

private:
    static constexpr int kEnd = -1;

    int peekByte();
    int takeByte();
    bool refill();
    // Passes over the byte-order mark of UTF-8 and refuses those of UTF-16.
    void readStart();
    [[noreturn]] void refuse(std::string_view why) const;

    std::istream& in_;
    std::array<char, 16 * 1024> chunk_{};
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool started_ = false;
    bool heldAnything_ = false;
    std::size_t number_ = 0;
    std::string line_;
};

}  // namespace orvanta
