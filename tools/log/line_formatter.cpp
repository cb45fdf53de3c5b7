#include "tools/log/line_formatter.hpp"

#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>

#include "tools/log/log_text.hpp"

namespace ventrix {
namespace {

// Copies `text` to `at` and returns its end.
char* put(char* at, spdlog::string_view_t text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

void append(spdlog::memory_buf_t& dest, spdlog::string_view_t text) { dest.append(text.data(), text.data() + text.size()); }

void appendDigits(char* at, unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

void LineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    using namespace std::chrono;
    const auto sinceEpoch = msg.time.time_since_epoch();
    const std::time_t second = duration_cast<seconds>(sinceEpoch).count();
    if (second != second_) {
        std::tm local{};
        ::localtime_r(&second, &local);
        stamp_[0] = '[';
        appendDigits(stamp_ + 1, static_cast<unsigned>(local.tm_year + 1900), 4);
        stamp_[5] = '-';
        appendDigits(stamp_ + 6, static_cast<unsigned>(local.tm_mon + 1), 2);
        stamp_[8] = '-';
        appendDigits(stamp_ + 9, static_cast<unsigned>(local.tm_mday), 2);
        stamp_[11] = ' ';
        appendDigits(stamp_ + 12, static_cast<unsigned>(local.tm_hour), 2);
        stamp_[14] = ':';
        appendDigits(stamp_ + 15, static_cast<unsigned>(local.tm_min), 2);
        stamp_[17] = ':';
        appendDigits(stamp_ + 18, static_cast<unsigned>(local.tm_sec), 2);
        stamp_[20] = '.';
        second_ = second;
    }
    const auto millis = static_cast<unsigned>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    const fmt::format_int thread(msg.thread_id);
    const spdlog::string_view_t level = spdlog::level::to_short_c_str(msg.level);
    const std::string_view name(msg.logger_name.data(), msg.logger_name.size());
    const std::string_view text(msg.payload.data(), msg.payload.size());
    const std::size_t start = dest.size();
    if (text.size() <= kLogMessageLimit && plainLogTextSize(text) == text.size() &&
        plainLogTextSize(name) == name.size()) {
        // Nothing to show otherwise, the common case: the line's length is known before a
        // byte is written, the buffer grows once and every piece is one copy.
        const std::size_t length = sizeof stamp_ + 3 + 3 + thread.size() + 3 + name.size() + 2 + 1 + level.size() + 2 +
                                   text.size() + 2;
        dest.resize(start + length);
        char* const first = dest.data() + start;
        char* o = put(first, {stamp_, sizeof stamp_});
        appendDigits(o, millis, 3);
        o = put(o + 3, "] [");
        o = put(o, {thread.data(), thread.size()});
        o = put(o, "] [");
        o = put(o, msg.logger_name);
        o = put(o, "] ");
        msg.color_range_start = start + static_cast<std::size_t>(o - first);
        o = put(o, "[");
        o = put(o, level);
        o = put(o, "] ");
        o = put(o, msg.payload);
        msg.color_range_end = start + static_cast<std::size_t>(o - first);
        put(o, "\r\n");
        return;
    }
    // A name or text that holds what must be shown, or a text too long for one line: piece by
    // piece, each shown and bounded. The line's own CR LF stays the only line end.
    char digits[3];
    appendDigits(digits, millis, 3);
    append(dest, {stamp_, sizeof stamp_});
    append(dest, {digits, sizeof digits});
    append(dest, "] [");
    append(dest, {thread.data(), thread.size()});
    append(dest, "] [");
    appendLogMessage(dest, name);
    append(dest, "] ");
    msg.color_range_start = dest.size();
    append(dest, "[");
    append(dest, level);
    append(dest, "] ");
    appendLogMessage(dest, text);
    msg.color_range_end = dest.size();
    append(dest, "\r\n");
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const { return std::make_unique<LineFormatter>(); }

}  // namespace ventrix
