#include "tools/log/line_formatter.hpp"

#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>

namespace ventrix {
namespace {

// Copies `text` to `at` and returns its end.
char* put(char* at, spdlog::string_view_t text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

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
    // The line's length is known before a byte is written: the buffer grows once and every
    // piece is one copy.
    const fmt::format_int thread(msg.thread_id);
    const spdlog::string_view_t level = spdlog::level::to_short_c_str(msg.level);
    const std::size_t length = sizeof stamp_ + 3 + 3 + thread.size() + 3 + msg.logger_name.size() + 2 + 1 +
                               level.size() + 2 + msg.payload.size() + 2;
    const std::size_t start = dest.size();
    dest.resize(start + length);
    char* const first = dest.data() + start;
    char* o = put(first, {stamp_, sizeof stamp_});
    appendDigits(o, static_cast<unsigned>(duration_cast<milliseconds>(sinceEpoch).count() % 1000), 3);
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
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const { return std::make_unique<LineFormatter>(); }

}  // namespace ventrix
