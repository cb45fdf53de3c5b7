// The line formatter writes what spdlog's pattern formatter writes for the library's pattern:
// the reference is spdlog itself, over every level, times across seconds, days and years, and
// texts of every length, colour span included. Whatever the name and the text hold, the line
// is one line of valid UTF-8 with a message of at most 64 KiB: glibc's iconv judges the UTF-8.
#include "tools/log/line_formatter.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>

#include "tests/support/glibc_utf8.hpp"
#include "tools/log/log_text.hpp"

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

// ---- what a line shows ----------------------------------------------------------------------

// The formatted line of `text` under `name`, and the message part of it.
struct Line {
    std::string whole, message;
};

Line lineOf(const std::string& text, const std::string& name = "probe") {
    ventrix::LineFormatter formatter;
    spdlog::details::log_msg msg(name, spdlog::level::err, text);
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    Line line{std::string(out.data(), out.size()), {}};
    const auto at = line.whole.find("] [E] ");
    if (at != std::string::npos && line.whole.size() >= at + 8)
        line.message = line.whole.substr(at + 6, line.whole.size() - at - 8);
    EXPECT_EQ(msg.color_range_end, line.whole.size() - 2);
    return line;
}

// One line: its CR LF at the end and no other byte below 0x20, no DEL, all of it UTF-8.
void expectOneLine(const std::string& line) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::string body = line.substr(0, line.size() - 2);
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << ventrix::logText(body);
    }
    EXPECT_TRUE(testsupport::validUtf8(body)) << ventrix::logText(body);
}

TEST(LineFormatterText, ShowsControlBytesAndWhatIsNoUtf8AsHex) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases{
        {"a\rb\nc", "a\\x0Db\\x0Ac"},
        {std::string("n\0l", 3), "n\\x00l"},
        {"\t\x1B\x7F\x1F", "\\x09\\x1B\\x7F\\x1F"},
        {"x\r\n[1999-01-01 00:00:00.000] [1] [forged] [E] y", "x\\x0D\\x0A[1999-01-01 00:00:00.000] [1] [forged] [E] y"},
        // Valid UTF-8 of two, three and four bytes stays.
        {"Молоко € 😀", "Молоко € 😀"},
        {"\x80", "\\x80"},                                      // a lone continuation byte
        {"\xD0", "\\xD0"},                                      // a lead byte at the end
        {"\xD0x", "\\xD0x"},                                    // a lead byte without its continuation
        {"\xC0\xAF", "\\xC0\\xAF"},                             // an overlong form of '/'
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},                    // an overlong three-byte form
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                    // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},           // past U+10FFFF
        {"\xF5\xFF\xFE", "\\xF5\\xFF\\xFE"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "\\xCF\\xF0\\xE8\\xE2\\xE5\\xF2"},  // "Привет" in Windows-1251
        {"\xD0\x9F\xD1", "\xD0\x9F\\xD1"},                      // a letter, then half of one
        {"\\x0A", "\\x0A"},                                     // a backslash is no control byte
    };
    for (const auto& c : cases) {
        const Line line = lineOf(c.text);
        EXPECT_EQ(line.message, c.shown) << ventrix::logText(c.text);
        expectOneLine(line.whole);
        EXPECT_EQ(ventrix::logText(c.text), c.shown);
    }
}

TEST(LineFormatterText, ALoggerNameIsShownLikeAText) {
    const Line line = lineOf("text", "ci_A\r\n\xFF");
    EXPECT_NE(line.whole.find("] [ci_A\\x0D\\x0A\\xFF] [E] text\r\n"), std::string::npos) << line.whole;
    expectOneLine(line.whole);
}

TEST(LineFormatterText, AMessageOfAtMost64KiBIsWholeALongerOneCutWithItsSize) {
    const std::size_t limit = ventrix::kLogMessageLimit;
    const std::string fits(limit, 'x');
    EXPECT_EQ(lineOf(fits).message, fits);

    const std::string longer(limit + 1, 'x');
    const std::string note = "... (65537 bytes)";
    EXPECT_EQ(lineOf(longer).message, std::string(limit - note.size(), 'x') + note);

    // Ten megabytes of line breaks: whole escapes only, within the limit.
    const std::string breaks(10'000'000, '\n');
    const std::string shown = lineOf(breaks).message;
    EXPECT_LE(shown.size(), limit);
    const std::string cutNote = "... (10000000 bytes)";
    ASSERT_EQ(shown.substr(shown.size() - cutNote.size()), cutNote);
    const std::string escapes = shown.substr(0, shown.size() - cutNote.size());
    EXPECT_EQ(escapes.size() % 4, 0u);
    EXPECT_GT(escapes.size() + 4, limit - cutNote.size());
    for (std::size_t i = 0; i < escapes.size(); i += 4) ASSERT_EQ(escapes.substr(i, 4), "\\x0A") << i;
}

TEST(LineFormatterText, ACutFallsBetweenCharactersWhereverTheLimitFalls) {
    // The letters (two, three and four bytes) shifted by 0 to 3 bytes against the limit.
    for (const std::string letter : {"я", "€", "😀"}) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::string text(shift, 'x');
            while (text.size() < ventrix::kLogMessageLimit + 8) text += letter;
            const Line line = lineOf(text);
            expectOneLine(line.whole);
            EXPECT_LE(line.message.size(), ventrix::kLogMessageLimit);
            const std::string note = "... (" + std::to_string(text.size()) + " bytes)";
            const std::string shown = line.message.substr(0, line.message.size() - note.size());
            EXPECT_EQ(line.message.substr(shown.size()), note);
            EXPECT_EQ(shown, text.substr(0, shown.size()));
            EXPECT_GT(shown.size() + letter.size(), ventrix::kLogMessageLimit - note.size()) << letter << shift;
        }
    }
}

TEST(LineFormatterText, CharacterCutNeverSplitsAValidCharacter) {
    struct Case {
        std::string text;
        std::size_t limit, cut;
    };
    const std::vector<Case> cases{
        {"abc", 5, 3},      {"abc", 2, 2},           {"aя", 2, 1},           {"aя", 3, 3},
        {"a€", 3, 1},       {"a😀", 4, 1},           {"a😀b", 5, 5},         {"a\xFF\xFF", 2, 2},
        {"a\x80\x80\x80\x80", 3, 3},                 {"\xD0\xD0\xD0", 2, 2},  {"я", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ventrix::characterCut(c.text, c.limit), c.cut) << c.text << " " << c.limit;
}

}  // namespace

