// A log line stays one line of bounded length: an instance name that holds a line break and a
// forged line start splits none of its object's lines, and a 50 MB text set and read back
// makes no line longer than 64 KiB and its prefix, nor a log file past its part size. Each in
// a fresh process with a log file of its own.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/subprocess.hpp"

namespace {

const std::string kForgedName = "A\r\n[2026-01-01 00:00:00.000] [1] [forged] [E] B";
constexpr std::size_t kBigText = 50u * 1024 * 1024;
constexpr std::size_t kValueLimit = 64 * 1024;
// "[date time.ms] [thread] [name of 32] [T] " and the member's name around the value.
constexpr std::size_t kPrefixAllowance = 256;
constexpr std::size_t kPartSize = 10 * 1024 * 1024;

// The log's lines, each without its CR LF; a last piece without one is a line too.
std::vector<std::string> linesOf(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < log.size()) {
        const auto end = log.find("\r\n", from);
        lines.push_back(log.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 2;
    }
    return lines;
}

TEST(LogLineShapeChild, DISABLED_LogsUnderAForgedName) {
    classic_interface object(kForgedName);
    object.Set_StringForPrinting("text");
    (void)object.Get_StringForPrinting();
    EXPECT_NE(object.Beep(), 0);  // not connected: the failure lines too
}

TEST(LogLineShape, AnInstanceNameWithALineBreakSplitsNoLine) {
    const auto run = testsupport::runChildTestLogging("LogLineShapeChild.DISABLED_LogsUnderAForgedName",
                                                      testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}});
    ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe();
    std::size_t ofTheObject = 0;
    for (const auto& line : linesOf(run.text)) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("[20", 0), 0u) << line;
        EXPECT_EQ(line.find("[2026-01-01 00:00:00.000]"), std::string::npos) << line;
        if (line.find("[ci_A\\x0D\\x0A[2026-01-01 00:0") != std::string::npos) ++ofTheObject;
    }
    // The constructor's line, two members' entry and exit lines and the operation's.
    EXPECT_GE(ofTheObject, 6u) << run.text;
}

TEST(LogLineShapeChild, DISABLED_SetsAndReadsABigText) {
    std::string text(kBigText, 'x');
    text[0] = '\n';  // escaped, so the shown part is longer than the bytes it shows
    classic_interface object("big");
    object.Set_StringForPrinting(text);
    EXPECT_TRUE(object.Get_StringForPrinting() == text);
}

TEST(LogLineShape, ABigTextMakesNoLongLineAndNoFilePastItsPart) {
    testsupport::TempDir dir;
    // The default rotation: parts of 10 MiB, the current file and two older ones.
    const auto run = testsupport::runChildTest(
        "LogLineShapeChild.DISABLED_SetsAndReadsABigText",
        testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}, {"ORVANTA_LOG_PATH", dir.file("orvanta.log")}}.timeoutAfter(
            std::chrono::seconds(120)));
    ASSERT_TRUE(run.childTestPassed()) << run.describe().substr(0, 4000);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_LE(entry.file_size(), kPartSize) << entry.path();
        log += testsupport::readFile(entry.path().string());
    }
    std::size_t cut = 0;
    for (const auto& line : linesOf(log)) {
        EXPECT_LE(line.size(), kValueLimit + kPrefixAllowance) << line.substr(0, 200);
        if (line.find("... (52428800 bytes)`") != std::string::npos) ++cut;
    }
    EXPECT_EQ(cut, 2u) << "the setter's entry line and the getter's exit line";
}

}  // namespace
