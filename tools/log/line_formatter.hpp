#pragma once
// The form of every log line, "[2026-12-27 18:00:00.123] [4711] [name padded to 32] [D] text"
// ending in CR LF, local time, with the span from the level to the end of the text marked for
// the console's colours. It writes exactly what spdlog's pattern formatter writes for the
// pattern "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$", straight into the line, taking the
// local time once a second.
//
// Whatever the name and the text hold, the line is one line of valid UTF-8: what the pattern
// would write raw and could end the line, forge another or be no UTF-8 is shown as \xNN, and
// a text past `kLogMessageLimit` is cut at a character with its size after it (log_text.hpp).
// Every sink of the library writes through this formatter, so this is the one place where a
// line is made safe.
#include <ctime>
#include <memory>

#include <spdlog/formatter.h>

namespace ventrix {

class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    std::unique_ptr<spdlog::formatter> clone() const override;

private:
    // "[YYYY-MM-DD HH:MM:SS." of the second last seen.
    std::time_t second_ = -1;
    char stamp_[21] = {};
};

}  // namespace ventrix
