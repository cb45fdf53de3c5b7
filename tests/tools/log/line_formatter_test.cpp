// The line formatter writes what spdlog's pattern formatter writes for the library's pattern:
// the reference is spdlog itself, over every level, times across seconds, days and years, and
// texts of every length, colour span included.
#include "tools/log/line_formatter.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>

namespace {

using namespace std::chrono;

std::string formatted(spdlog::formatter& formatter, spdlog::details::log_msg& msg, std::size_t& start, std::size_t& end) {
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    start = msg.color_range_start;
    end = msg.color_range_end;
    return std::string(out.data(), out.size());
}

TEST(LineFormatter, WritesWhatThePatternFormatterWrites) {
    spdlog::pattern_formatter reference("[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$", spdlog::pattern_time_type::local,
                                        "\r\n");
    ventrix::LineFormatter ours;
    const std::string name = "TcpSocketIO_0x55d5d5d5d5d5      ";
    const std::vector<std::string> texts{"", "-> 02 05 13 ** ** ** ** 08", std::string(1000, 'x'), "Молоко"};
    const std::vector<spdlog::log_clock::time_point> times{
        spdlog::log_clock::time_point{} + seconds(1798408800) + milliseconds(7),    // 2026-12-27
        spdlog::log_clock::time_point{} + seconds(1798408800) + milliseconds(999),
        spdlog::log_clock::time_point{} + seconds(1798408801),                      // the next second
        spdlog::log_clock::time_point{} + seconds(1830297599) + milliseconds(500),  // the last of 2027
        spdlog::log_clock::time_point{} + seconds(1830297600) + milliseconds(1),
        spdlog::log_clock::time_point{} + seconds(1798408800) + milliseconds(7),    // back again
    };
    for (int level = spdlog::level::trace; level <= spdlog::level::off; ++level) {
        for (const auto& when : times) {
            for (const auto& text : texts) {
                spdlog::details::log_msg msg(name, static_cast<spdlog::level::level_enum>(level), text);
                msg.time = when;
                msg.thread_id = 4711 + static_cast<std::size_t>(level);
                std::size_t referenceStart = 0, referenceEnd = 0, start = 0, end = 0;
                const std::string expected = formatted(reference, msg, referenceStart, referenceEnd);
                ASSERT_EQ(formatted(ours, msg, start, end), expected);
                EXPECT_EQ(start, referenceStart);
                EXPECT_EQ(end, referenceEnd);
            }
        }
    }
    EXPECT_NE(ours.clone(), nullptr);
}

}  // namespace
