#include "classic/impl/table_file_text.hpp"

#include <fmt/format.h>

#include "classic/impl/table_file_line.hpp"
#include "texts/driver_exception.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether a line starting with `byte` is one the import writes.
bool startsFieldLine(int byte) {
    const char first = static_cast<char>(byte);
    return isTableFieldLine(std::string_view(&first, 1));
}

}  // namespace

bool Utf8Check::take(std::uint8_t byte) noexcept {
    if (needed_ > 0) {
        if (byte < low_ || byte > high_) return false;
        --needed_;
        low_ = 0x80;
        high_ = 0xBF;
        return true;
    }
    const ventrix::Utf8Lead lead = ventrix::utf8Lead(byte);
    if (lead.length == 0) return false;
    needed_ = static_cast<std::uint8_t>(lead.length - 1);
    low_ = lead.low;
    high_ = lead.high;
    return true;
}

bool TableFileText::refill() {
    if (!in_) return false;
    in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    at_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    if (end_ > 0) heldAnything_ = true;
    return end_ > 0;
}

int TableFileText::peekByte() {
    if (at_ == end_ && !refill()) return kEnd;
    return static_cast<unsigned char>(chunk_[at_]);
}

int TableFileText::takeByte() {
    const int byte = peekByte();
    if (byte != kEnd) ++at_;
    return byte;
}

void TableFileText::refuse(std::string_view why) const {
    throw OutOfRangeException(fmt::format("line {}: {}", number_, why));
}

void TableFileText::readStart() {
    started_ = true;
    // The first read holds the whole start of any file bigger than a mark.
    if (!refill()) return;
    const std::string_view start(chunk_.data(), end_);
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
        number_ = 1;
        refuse("the file is UTF-16 text; a table file is UTF-8");
    }
    if (start.starts_with(kUtf8Mark)) at_ = kUtf8Mark.size();
}

std::optional<std::string_view> TableFileText::next() {
    if (!started_) readStart();
    while (peekByte() != kEnd) {
        ++number_;
        const bool fieldLine = startsFieldLine(peekByte());
        line_.clear();
        Utf8Check utf8;
        std::size_t bytes = 0;        // of the line so far
        std::size_t characterAt = 0;  // where the character being read started, from 1
        std::string head;             // the line's first bytes, to tell a stray mark
        int byte = takeByte();
        for (; byte != kEnd && byte != '\n' && byte != '\r'; byte = takeByte()) {
            ++bytes;
            if (utf8.atCharacterEnd()) characterAt = bytes;
            if (byte == 0) refuse(fmt::format("byte {} is a NUL byte; a table file is UTF-8 text", bytes));
            if (!utf8.take(static_cast<std::uint8_t>(byte)))
                refuse(fmt::format("byte {} is not UTF-8; a table file is UTF-8 text", characterAt));
            if (head.size() < kUtf8Mark.size()) {
                head.push_back(static_cast<char>(byte));
                // A mark inside the file (files joined together): the line after it would be
                // taken for a comment.
                if (head == kUtf8Mark) refuse("a byte-order mark inside the file");
            }
            if (!fieldLine) continue;
            if (line_.size() == kLongestFieldLine) refuse(fmt::format("longer than {} bytes", kLongestFieldLine));
            line_.push_back(static_cast<char>(byte));
        }
        if (!utf8.atCharacterEnd())
            refuse(fmt::format("byte {} is not UTF-8; a table file is UTF-8 text", characterAt));
        // A CR and the LF after it end one line.
        if (byte == '\r' && peekByte() == '\n') takeByte();
        if (fieldLine) return std::string_view(line_);
    }
    return std::nullopt;
}

}  // namespace orvanta
