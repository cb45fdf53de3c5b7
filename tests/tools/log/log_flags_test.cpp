/*
 * Checks how ORVANTA_LOG_FLAGS turns into a flag mask, with one table of values driving both
 * direct calls of the parser and runs in child processes. Children are needed because one copy of
 * the mask is taken while the program loads and another on the first logFlags() call, so neither
 * can be read anew in the same process. The DISABLED_ bodies run in those children and print or
 * check what they see, while the parent tests set the environment and examine the output, console
 * lines and log file.
 */
#include "tools/log/log_flags.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"
#include "tools/log/logger.hpp"

using ventrix::kAllLogFlags;

namespace {

// Starts at the bracket that closes the field before the name, so the changing time and thread id
// stay out of the search.
const std::string kErrorLine = "] [getLogFlags                     ] [E] invalid ORVANTA_LOG_FLAGS value, only numbers allowed\r\n";

struct FlagCase {
    std::optional<std::string> value;  // none: the variable is absent
    std::uint64_t flags;
    bool valid;
};

// Digits are read up to the first other character, so 0x10 gives 0, and a minus negates modulo
// 2^64, so -1 sets all 64 bits. A magnitude of 2^64 or text without digits is refused and leaves
// every flag on.
const std::vector<FlagCase> kFlagCases{
    {std::nullopt, kAllLogFlags, true},
    {"0", 0, true},
    {"16", 16, true},
    {"12abc", 12, true},
    {" 12", 12, true},
    {"0x10", 0, true},
    {"-1", kAllLogFlags, true},
    {"18446744073709551615", kAllLogFlags, true},
    {"abc", kAllLogFlags, false},
    {"", kAllLogFlags, false},
    {"18446744073709551616", kAllLogFlags, false},
    {"-18446744073709551616", kAllLogFlags, false},
};

}  // namespace

TEST(LogFlagParsing, ReadsTheValueAsTheCDecimalConversionDoes) {
    for (const auto& c : kFlagCases) {
        // Starts as the opposite of the expected answer, so the parser has to write it in both
        // outcomes.
        bool valid = !c.valid;
        EXPECT_EQ(ventrix::parseLogFlags(c.value ? c.value->c_str() : nullptr, &valid), c.flags) << c.value.value_or("<absent>");
        EXPECT_EQ(valid, c.valid) << c.value.value_or("<absent>");
    }
}

TEST(LogFlagsChild, DISABLED_PrintFlags) {
    std::printf("FLAGS load=%llu first=%llu again=%llu\n", static_cast<unsigned long long>(ventrix::logFlagsAtLoad),
                static_cast<unsigned long long>(ventrix::logFlags()), static_cast<unsigned long long>(ventrix::logFlags()));
}

TEST(LogFlags, BothCopiesFollowTheVariableAndABadValueIsReportedTwice) {
    for (const auto& c : kFlagCases) {
        // Puts log lines on stderr, where the parent can count them.
        testsupport::ProcessOptions options{{"ORVANTA_DEBUG_CONSOLE", "1"}};
        if (c.value) options.env["ORVANTA_LOG_FLAGS"] = *c.value;
        auto r = testsupport::runChildTest("LogFlagsChild.DISABLED_PrintFlags", options);
        const std::string what = c.value.value_or("<absent>");
        ASSERT_TRUE(r.childTestPassed()) << what << "\n" << r.describe();
        const auto n = std::to_string(c.flags);
        EXPECT_NE(r.out.find("FLAGS load=" + n + " first=" + n + " again=" + n + "\n"), std::string::npos) << what << r.out;
        std::size_t errors = 0;
        for (auto at = r.err.find(kErrorLine); at != std::string::npos; at = r.err.find(kErrorLine, at + 1)) ++errors;
        // One report belongs to the copy taken at load and one to the first logFlags() call; the
        // second call adds none.
        EXPECT_EQ(errors, c.valid ? 0u : 2u) << what << "\n" << r.err;
        // A good value makes no logger at all, so nothing reaches the console.
        if (c.valid) {
            EXPECT_EQ(r.err, "") << what;
        }
    }
}

TEST(LogFlagsChild, DISABLED_ChangeBeforeTheFirstCall) {
    ::setenv("ORVANTA_LOG_FLAGS", "4", 1);
    // The load copy took the parent's 16 before this body ran. The first call then reads 4 and
    // keeps it, although the variable changes to 8.
    EXPECT_EQ(ventrix::logFlagsAtLoad, 16u);
    EXPECT_EQ(ventrix::logFlags(), 4u);
    ::setenv("ORVANTA_LOG_FLAGS", "8", 1);
    EXPECT_EQ(ventrix::logFlags(), 4u);
}

TEST(LogFlags, LoadCopyAndFirstCallCopyAreReadIndependently) {
    auto r = testsupport::runChildTest("LogFlagsChild.DISABLED_ChangeBeforeTheFirstCall",
                                       {{"ORVANTA_LOG_FLAGS", "16"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogFlagsChild, DISABLED_DiagnosticLevel) {
    auto log = ventrix::getLogger("orvanta::getTimeout");
    ventrix::applyDiagnosticLevel(*log);
    std::printf("LEVEL %d\n", static_cast<int>(log->level()));
}

TEST(LogFlags, DiagnosticLoggersFollowBitFour) {
    // Bit four is worth 16: 31 contains it, whereas 15 is just the four bits below it.
    const std::vector<std::pair<std::string, spdlog::level::level_enum>> cases{
        {"16", spdlog::level::debug}, {"31", spdlog::level::debug}, {"0", spdlog::level::off}, {"15", spdlog::level::off}};
    for (const auto& [value, level] : cases) {
        auto r = testsupport::runChildTest("LogFlagsChild.DISABLED_DiagnosticLevel",
                                           {{"ORVANTA_LOG_FLAGS", value}, {"ORVANTA_LOG_PATH", "/dev/null"}});
        ASSERT_TRUE(r.childTestPassed()) << r.describe();
        EXPECT_NE(r.out.find("LEVEL " + std::to_string(level) + "\n"), std::string::npos) << value << r.out;
    }
}

namespace {
std::vector<std::string> received;
void receive(const std::string& line) { received.push_back(line); }
}  // namespace

TEST(LogFlagsChild, DISABLED_CallbackAfterABadValueAtLoad) {
    // Comes too late to matter: reporting the bad value at load already made a logger, and that
    // chose the file sink.
    ventrix::installLogCallback(receive);
    ventrix::logFlags();
    ventrix::getLogger("after load")->info("line after the callback was stored");
    EXPECT_TRUE(received.empty());
}

TEST(LogFlags, ABadValueFixesTheSinkWhileTheLibraryLoads) {
    testsupport::TempDir dir;
    auto r = testsupport::runChildTest("LogFlagsChild.DISABLED_CallbackAfterABadValueAtLoad",
                                       testsupport::ProcessOptions{{"ORVANTA_LOG_FLAGS", "abc"}}.in(dir.path()));
    ASSERT_TRUE(r.childTestPassed()) << r.describe();
    const auto log = testsupport::readFile(dir.file("orvanta.log"));
    const auto first = log.find(kErrorLine);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(log.find("orvanta log start!"), first);
    EXPECT_NE(log.find(kErrorLine, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find("line after the callback was stored\r\n"), std::string::npos) << log;
}
