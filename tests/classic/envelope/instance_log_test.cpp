// The implementation object's log: the instance's logger name, the start lines of the
// process and the construction and destruction lines. Each case runs in a fresh process, so
// that it sees the first interface of its process.
#include <algorithm>
#include <latch>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "classic/impl/impl.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"

namespace {

// Checks which log lines building and destroying interface objects writes, under which logger, and
// that the process's start lines appear once and before the first construction line. The tests
// with the DISABLED_ prefix hold the real checks; an ordinary run skips them, and the two tests at
// the end start each one by name in a child process. The start lines belong to the whole process,
// so a second case in the same process could not see them written anew.
static const bool caught = testsupport::LogLines::catchAll();


std::vector<std::string> messagesOf(const std::string& logger) {
    std::vector<std::string> found;
    for (const auto& line : testsupport::LogLines::lines())
        if (line.logger == logger) found.push_back(line.message);
    return found;
}

// The three start lines, checked, and where in the log the last of them stands.
std::size_t checkBanner() {
    const auto banner = messagesOf("classic_orvanta");
    EXPECT_EQ(banner.size(), 3u);
    // EXPECT_EQ lets the function go on after a failure, so it must leave here before indexing
    // lines that may not exist.
    if (banner.size() != 3) return 0;
    EXPECT_EQ(banner[0], "classic_orvanta log start!");
    EXPECT_EQ(banner[1], "classic_orvanta version: 1.6.0.419");
    EXPECT_TRUE(std::regex_match(banner[2], std::regex(R"(build date: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << banner[2];
    const auto lines = testsupport::LogLines::lines();
    std::size_t last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].logger == "classic_orvanta") last = i;
    return last;
}

// Gives the index of the first construction line under any logger, comparable with the index
// checkBanner() returns.
std::size_t firstConstruction() {
    const auto lines = testsupport::LogLines::lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].message == "classic_interface()") return i;
    return lines.size();
}

TEST(InstanceLog, DISABLED_ChildNamedAndUnnamed) {
    std::string unnamedLogger;
    {
        classic_interface::Impl named("pos1");
        classic_interface::Impl unnamed;
        // An unnamed object's logger is named after its address, so the name has to be built while
        // the object lives; its lines are read after both are gone.
        unnamedLogger = "ci_" + fmt::format("{}", static_cast<const void*>(&unnamed));
    }
    EXPECT_TRUE(std::regex_match(unnamedLogger, std::regex("ci_0x[0-9a-f]+"))) << unnamedLogger;
    EXPECT_EQ(messagesOf("ci_pos1"), (std::vector<std::string>{"classic_interface()", "~classic_interface()"}));
    EXPECT_EQ(messagesOf(unnamedLogger), (std::vector<std::string>{"classic_interface()", "~classic_interface()"}));
    EXPECT_LT(checkBanner(), firstConstruction());
}

TEST(InstanceLog, DISABLED_ChildEightThreadsAtOnce) {
    constexpr int kThreads = 8;
    // Releases all eight threads together, so that their constructors compete to write the start
    // lines.
    std::latch start(kThreads);
    std::latch built(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            classic_interface::Impl impl("t" + std::to_string(i));
            // Every object lives until all are built.
            built.arrive_and_wait();
        });
    for (auto& t : threads) t.join();
    EXPECT_LT(checkBanner(), firstConstruction());
    // The two counts are separate: a line with the tilde does not count as a construction, or this
    // would give 16.
    EXPECT_EQ(testsupport::LogLines::count("classic_interface()"), std::size_t(kThreads));
    EXPECT_EQ(testsupport::LogLines::count("~classic_interface()"), std::size_t(kThreads));
}

TEST(InstanceLog, NamedAndUnnamedInterfacesLogUnderTheirNamesAfterTheStartLines) {
    auto child = testsupport::runChildTest("InstanceLog.DISABLED_ChildNamedAndUnnamed");
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
}

TEST(InstanceLog, EightThreadsBuildingAtOnceWriteTheStartLinesOnce) {
    auto child = testsupport::runChildTest("InstanceLog.DISABLED_ChildEightThreadsAtOnce");
    EXPECT_TRUE(child.childTestPassed()) << child.describe();
}

}  // namespace
