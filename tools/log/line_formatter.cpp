#include "tools/log/line_formatter.hpp"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>

namespace ventrix {
namespace {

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
    dest.append(stamp_, stamp_ + sizeof stamp_);
    char millis[3];
    appendDigits(millis, static_cast<unsigned>(duration_cast<milliseconds>(sinceEpoch).count() % 1000), 3);
    dest.append(millis, millis + 3);
    append(dest, "] [");
    fmt::format_int thread(msg.thread_id);
    dest.append(thread.data(), thread.data() + thread.size());
    append(dest, "] [");
    append(dest, msg.logger_name);
    append(dest, "] ");
    msg.color_range_start = dest.size();
    append(dest, "[");
    append(dest, spdlog::level::to_short_c_str(msg.level));
    append(dest, "] ");
    append(dest, msg.payload);
    msg.color_range_end = dest.size();
    append(dest, "\r\n");
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const { return std::make_unique<LineFormatter>(); }

}  // namespace ventrix
