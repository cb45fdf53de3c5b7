// The lines of a table file as its format's text, without a register: where lines end, what
// is handed out, and where reading across the reader's own chunks could go wrong.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "classic/impl/table_file_text.hpp"
#include "texts/driver_exception.hpp"

namespace {

using orvanta::TableFileText;

// The field lines of `bytes` with their numbers.
std::vector<std::pair<std::size_t, std::string>> fieldLines(const std::string& bytes) {
    std::istringstream in(bytes);
    TableFileText text(in);
    std::vector<std::pair<std::size_t, std::string>> lines;
    while (const auto line = text.next()) lines.emplace_back(text.number(), std::string(*line));
    return lines;
}

std::string refusalOf(const std::string& bytes) {
    try {
        fieldLines(bytes);
    } catch (const orvanta::OutOfRangeException& refusal) {
        return refusal.what();
    }
    return "";
}

using Lines = std::vector<std::pair<std::size_t, std::string>>;

TEST(TableFileText, EachLineEndEndsOneLine) {
    EXPECT_EQ(fieldLines("1a\n2b\r3c\r\n\r\n4d\n\r5e"),
              (Lines{{1, "1a"}, {2, "2b"}, {3, "3c"}, {5, "4d"}, {7, "5e"}}));
    EXPECT_EQ(fieldLines("\xEF\xBB\xBF" "1a\r// c\r2b\r"), (Lines{{1, "1a"}, {3, "2b"}}));
}

// The file is read in chunks: a CR LF split between two of them is still one line end, and a
// character split between them is still one character.
TEST(TableFileText, NothingIsLostBetweenReads) {
    for (std::size_t comment = 16 * 1024 - 4; comment <= 16 * 1024 + 1; ++comment) {
        SCOPED_TRACE(comment);
        EXPECT_EQ(fieldLines(std::string(comment, '#') + "\r\n1a\r\n"), (Lines{{2, "1a"}}));
        EXPECT_EQ(fieldLines(std::string(comment, '#') + "\xD0\x96\n1\xD0\x96"), (Lines{{2, "1\xD0\x96"}}));
    }
}

TEST(TableFileText, AFieldLineIsBounded) {
    const std::string longest = "1" + std::string(TableFileText::kLongestFieldLine - 1, 'x');
    EXPECT_EQ(fieldLines(longest + "\r\n"), (Lines{{1, longest}}));
    EXPECT_EQ(refusalOf("// c\n" + longest + "x\n"), "line 2: longer than 65536 bytes");
    // A comment is passed over whatever its length, but still read as text.
    EXPECT_EQ(refusalOf("#" + longest + longest + "\xFF\n"), "line 1: byte 131074 is not UTF-8; a table file is UTF-8 text");
}

TEST(TableFileText, OnlyTheFirstMarkIsPassedOver) {
    EXPECT_EQ(refusalOf("\xEF\xBB\xBF\xEF\xBB\xBF" "1a\n"), "line 1: a byte-order mark inside the file");
    EXPECT_EQ(refusalOf("\xFF\xFE" "1\0"), "line 1: the file is UTF-16 text; a table file is UTF-8");
    EXPECT_EQ(refusalOf("\xEF\xBB"), "line 1: byte 1 is not UTF-8; a table file is UTF-8 text");
}

}  // namespace
