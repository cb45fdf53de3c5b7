// The shared log sink is chosen once per process from the environment, so everything that
// makes a logger runs in a fresh child process; the parent only looks at what came out.
#include "tools/log/logger.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>

#include "tests/support/subprocess.hpp"
#include "tools/log/log_text.hpp"

namespace fs = std::filesystem;
using testsupport::runChildTest;
using testsupport::TempDir;

namespace {

const std::string kDashes(100, '-');
const std::string kFallback = "driver was unable to open log file path. fallback to console sink";

// Lines written by the child bodies; enough to roll a 300-byte part over several times.
void writeProbeLines(int count = 40) {
    // The first getLogger call in a process also chooses the sink and writes the start lines, so a
    // callback has to be stored before this runs.
    auto log = ventrix::getLogger("probe");
    for (int i = 0; i < count; ++i) log->info("probe line {}", i);
}

// Guards the collected lines while loggers run on several threads. The checks read them without
// the lock, which holds only once logging threads have been joined.
std::mutex received;
std::vector<std::string> lines;

void collect(const std::string& line) {
    std::lock_guard lock(received);
    lines.push_back(line);
}

// Hands the lines to the parent through stdout, since the child's memory is out of its reach. Each
// line brings its own CRLF, so the format adds none; the prefix is what the parent counts.
void printCollected() {
    for (const auto& line : lines) std::printf("CALLBACK %s", line.c_str());
}

// Moves on by one character after a hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// ---- child bodies -----------------------------------------------------------------------------

TEST(LogSinkChild, DISABLED_WriteLines) { writeProbeLines(); }

TEST(LogSinkChild, DISABLED_WriteLinesThroughCallback) {
    ventrix::installLogCallback(collect);
    writeProbeLines(3);
    printCollected();
}

TEST(LogSinkChild, DISABLED_StartLinesOnceUnderRace) {
    ventrix::installLogCallback(collect);
    // Holds the threads back until all sixteen exist, so that their first getLogger calls really
    // compete to set up the shared sink.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            ventrix::getLogger(fmt::format("racer{}", i))->info("racer line");
        });
    go = true;
    for (auto& t : threads) t.join();
    // Four start lines (dashes, start text, OS, ARCH) and one line from each of the sixteen
    // threads. The size is asserted because the fixed indexes below depend on it.
    ASSERT_EQ(lines.size(), 4u + 16u);
    EXPECT_NE(lines[0].find(kDashes), std::string::npos);
    EXPECT_NE(lines[1].find("] orvanta log start!\r\n"), std::string::npos);
    EXPECT_NE(lines[2].find("] OS: "), std::string::npos);
    EXPECT_NE(lines[3].find("] ARCH: "), std::string::npos);
    // No racer may get its line in before the start lines are complete, whichever thread did the
    // setup.
    for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_NE(lines[i].find("racer line"), std::string::npos);
    EXPECT_EQ(count(fmt::format("{}", fmt::join(lines, "")), "orvanta log start!"), 1);
}

TEST(LogSinkChild, DISABLED_LineForm) {
    ventrix::installLogCallback(collect);
    auto log = ventrix::getLogger("ProtocolV1_0x1234");
    // The clock is read on both sides of the call, because the second may change in between; the
    // line may carry either stamp.
    const std::time_t before = std::time(nullptr);
    log->warn("hello {}", 42);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(lines.size(), 5u);
    const std::string& line = lines.back();
    // The child runs with TZ pinned to five hours east of UTC: the stamp is local time.
    std::vector<std::string> stamps;
    for (std::time_t t : {before, after}) {
        // Adding 18000 seconds and formatting as UTC gives the expected local time without using
        // the time zone code that the logger itself depends on.
        std::time_t shifted = t + 5 * 3600;
        std::tm utc{};
        gmtime_r(&shifted, &utc);
        char text[32];
        std::strftime(text, sizeof text, "[%Y-%m-%d %H:%M:%S.", &utc);
        stamps.push_back(text);
    }
    EXPECT_TRUE(line.rfind(stamps[0], 0) == 0 || line.rfind(stamps[1], 0) == 0) << line;
    // The name has 17 characters, so 15 blanks fill its field to 32 columns. Milliseconds and
    // thread id vary and are checked only for their form.
    static const std::regex form(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[\d+\] \[ProtocolV1_0x1234 {15}\] \[W\] hello 42\r\n)");
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    for (const auto& start : lines) EXPECT_EQ(start.substr(start.size() - 2), "\r\n");
    EXPECT_NE(lines[0].find("] [orvanta                         ] [I] " + kDashes + "\r\n"), std::string::npos);
    // The machine lines come from uname: the kernel's major.minor and the machine name.
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"(\] \[I\] OS: Linux \d+\.\d+\r\n$)"))) << lines[2];
    // The expected machine name is compared only on x86_64; elsewhere the ARCH line is not
    // compared with uname.
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    if (std::string(u.machine) == "x86_64") {
        EXPECT_NE(lines[3].find("] [I] ARCH: x86_64\r\n"), std::string::npos) << lines[3];
    }
}

TEST(LogSinkChild, DISABLED_LateCallbackIsNeverCalled) {
    // This first logger settles the sink for the whole process. A callback stored afterwards is
    // ignored both by this logger and by those made later.
    auto log = ventrix::getLogger("early");
    ventrix::installLogCallback(collect);
    log->error("after the sink was fixed");
    ventrix::getLogger("later")->error("another");
    EXPECT_TRUE(lines.empty());
}

// Ends the child at once when called, so a wrongly chosen receiver shows up in the parent as a
// child that did not pass.
void otherReceiver(const std::string&) { std::abort(); }

TEST(LogSinkChild, DISABLED_OnlyTheFirstCallbackCounts) {
    ventrix::installLogCallback(collect);
    ventrix::installLogCallback(otherReceiver);
    ventrix::getLogger("x")->info("to the first receiver");
    // Four start lines and the one message, all at the first receiver.
    EXPECT_EQ(lines.size(), 5u);
}

TEST(LogSinkChild, DISABLED_NullFirstBlocksEveryLaterCallback) {
    // A null pointer uses up the single store as well. The test needs no expectation of its own:
    // if the second receiver were taken, the first line would abort the child.
    ventrix::installLogCallback(nullptr);
    ventrix::installLogCallback(otherReceiver);
    ventrix::getLogger("x")->info("not to any receiver");
}

void throwingReceiver(const std::string& line) {
    // The line is recorded before the throw, so the test can still count the calls that failed.
    collect(line);
    throw std::runtime_error("receiver failed");
}

TEST(LogSinkChild, DISABLED_ThrowingCallbackDoesNotStopTheCaller) {
    ventrix::installLogCallback(throwingReceiver);
    auto log = ventrix::getLogger("x");
    log->info("one");
    log->info("two");
    // The four start lines throw as well as the two messages, and yet each later line still
    // reaches the receiver: a failed call neither escapes to the caller nor switches the callback
    // off.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_NE(lines.back().find("two"), std::string::npos);
}

TEST(LogSinkChild, DISABLED_SameNameGivesSeparateLoggers) {
    auto a = ventrix::getLogger("twin");
    auto b = ventrix::getLogger("twin");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->name(), b->name());
    // Turning one twin off must leave the other at info, so callers that use the same name can't
    // silence each other. The flush level of off means that no line forces a flush by its level.
    a->set_level(spdlog::level::off);
    EXPECT_EQ(b->level(), spdlog::level::info);
    EXPECT_EQ(b->flush_level(), spdlog::level::off);
}

// ---- the sink choice ----------------------------------------------------------------------------

namespace {

// What the parent should observe, rather than a sink class: Fallback is the console plus a
// warning, and Nothing means neither a file nor console output.
enum class Sink { File, Console, Fallback, Nothing, Callback };

struct SinkCase {
    // Also becomes the test's name, so it must stay unique after everything but letters and digits
    // has turned into underscores.
    const char* what;
    // A value of exactly <dir> is replaced by the case's temporary directory, which doesn't exist
    // yet when the table is built.
    std::map<std::string, std::string> env;
    Sink sink;
    const char* file = "orvanta.log";  // for Sink::File
    int rotated = 0;                   // older files expected beside it
    bool callback = false;             // the child stores a log callback first
};

std::string describe(const SinkCase& c) { return c.what; }

}  // namespace

class LogSinkChoice : public ::testing::TestWithParam<SinkCase> {};

TEST_P(LogSinkChoice, ChosenFromTheEnvironment) {
    const SinkCase& c = GetParam();
    TempDir dir;
    // Makes a path such as blocker/orvanta.log impossible to open, since a plain file can't have
    // entries below it. The temporary stream closes at the end of the statement, before the child
    // starts.
    std::ofstream(dir.file("blocker")) << "a file, not a directory";
    auto env = c.env;
    for (auto& [name, value] : env)
        if (value == "<dir>") value = dir.path();
    // The child works inside the temporary directory, so relative log paths land there and cases
    // don't see each other's files.
    auto r = runChildTest(c.callback ? "LogSinkChild.DISABLED_WriteLinesThroughCallback" : "LogSinkChild.DISABLED_WriteLines",
                          testsupport::ProcessOptions(env).in(dir.path()));
    ASSERT_TRUE(r.childTestPassed()) << r.describe();

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename() != "blocker") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());

    switch (c.sink) {
    case Sink::File: {
        fs::path main = fs::path(dir.path()) / c.file;
        ASSERT_TRUE(fs::exists(main)) << fmt::format("{}", fmt::join(files, " "));
        EXPECT_EQ(r.err, "");
        const std::string text = testsupport::readFile(main.string());
        // The newest line is always in the current file; older ones may have rotated away.
        EXPECT_NE(text.find("] [I] probe line 39\r\n"), std::string::npos);
        // Without rotation the one file must hold the whole run: all 40 lines and a single start
        // block. With rotation the start block may be gone, so these counts would not hold.
        if (!c.rotated) {
            EXPECT_EQ(count(text, "probe line"), 40);
            EXPECT_EQ(count(text, "orvanta log start!"), 1);
            const auto dashes = text.find(kDashes), start = text.find("orvanta log start!"),
                       os = text.find("] [I] OS: Linux "), arch = text.find("] [I] ARCH: ");
            // The first line break follows straight after the dashes, so the dashed line is the
            // first in the file.
            EXPECT_EQ(text.find("\r\n"), dashes + kDashes.size());
            EXPECT_TRUE(dashes < start && start < os && os < arch && arch < text.find("probe line 0")) << text;
        }
        // Older files carry their number before the extension, as in orvanta.1.log. With two
        // expected, 1 and 2 must exist and 3 must not; with none expected, all three must be
        // absent.
        auto stem = main.stem().string(), ext = main.extension().string();
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(fs::exists(fs::path(dir.path()) / fmt::format("{}.{}{}", stem, i, ext)), i <= c.rotated) << i;
        break;
    }
    case Sink::Console:
    case Sink::Fallback: {
        EXPECT_TRUE(files.empty()) << fmt::format("{}", fmt::join(files, " "));
        EXPECT_EQ(count(r.err, "probe line"), 40);
        const auto start = r.err.find("orvanta log start!");
        ASSERT_NE(start, std::string::npos) << r.err;
        const auto warning = r.err.find(kFallback);
        if (c.sink == Sink::Console) {
            EXPECT_EQ(warning, std::string::npos);
        } else {
            ASSERT_NE(warning, std::string::npos) << r.err;
            // The warning comes after the start text and before the machine lines, so it is part
            // of the start block and not of the first logger's own output.
            EXPECT_GT(warning, start);
            EXPECT_LT(warning, r.err.find("OS: "));
            EXPECT_NE(r.err.find("[W] " + kFallback + "\r\n"), std::string::npos);
        }
        break;
    }
    case Sink::Nothing:
        EXPECT_TRUE(files.empty()) << fmt::format("{}", fmt::join(files, " "));
        EXPECT_EQ(r.err, "");
        break;
    case Sink::Callback:
        // A stored callback replaces the file completely: not even an empty kkm.txt is created.
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(r.err, "");
        // Four start lines and the three probe lines that this child body writes.
        EXPECT_EQ(count(r.out, "CALLBACK "), 4 + 3);
        EXPECT_NE(r.out.find("CALLBACK [") , std::string::npos);
        EXPECT_NE(r.out.find("probe line 2\r\n"), std::string::npos);
        break;
    }
}

// A probe line takes over 80 bytes, so a 300-byte part holds about three and 40 lines roll over
// often enough to fill every older file allowed. Unreadable numbers leave the default in place:
// 4294967297 doesn't fit 32 bits, so two older files stay. A readable but unusable number is not
// replaced by the default; count -1 becomes 4294967295 and ends at the console.
INSTANTIATE_TEST_SUITE_P(
    Variables, LogSinkChoice,
    ::testing::Values(
        SinkCase{"nothing set: rotating orvanta.log", {}, Sink::File},
        SinkCase{"small parts rotate, two older files kept", {{"ORVANTA_LOG_PART_SIZE", "300"}}, Sink::File, "orvanta.log", 2},
        SinkCase{"one older file", {{"ORVANTA_LOG_PART_SIZE", "300"}, {"ORVANTA_LOG_FILE_COUNT", "1"}}, Sink::File, "orvanta.log", 1},
        SinkCase{"size 0 and count 1: one growing file", {{"ORVANTA_LOG_PART_SIZE", "0"}, {"ORVANTA_LOG_FILE_COUNT", "1"}}, Sink::File},
        SinkCase{"size 0 alone is refused", {{"ORVANTA_LOG_PART_SIZE", "0"}}, Sink::Fallback},
        SinkCase{"letters as count keep 2", {{"ORVANTA_LOG_PART_SIZE", "300"}, {"ORVANTA_LOG_FILE_COUNT", "abc"}}, Sink::File, "orvanta.log", 2},
        SinkCase{"empty count keeps 2", {{"ORVANTA_LOG_PART_SIZE", "300"}, {"ORVANTA_LOG_FILE_COUNT", ""}}, Sink::File, "orvanta.log", 2},
        SinkCase{"count above 32 bits keeps 2", {{"ORVANTA_LOG_PART_SIZE", "300"}, {"ORVANTA_LOG_FILE_COUNT", "4294967297"}}, Sink::File, "orvanta.log", 2},
        SinkCase{"count -1 wraps beyond the file limit", {{"ORVANTA_LOG_FILE_COUNT", "-1"}}, Sink::Fallback},
        SinkCase{"count 3 after blanks and before letters", {{"ORVANTA_LOG_PART_SIZE", "300"}, {"ORVANTA_LOG_FILE_COUNT", " 3x"}}, Sink::File, "orvanta.log", 3},
        SinkCase{"size -1 wraps to 4 GiB", {{"ORVANTA_LOG_PART_SIZE", "-1"}}, Sink::File},
        SinkCase{"size of letters keeps 10 MiB", {{"ORVANTA_LOG_PART_SIZE", "big"}}, Sink::File},
        SinkCase{"empty size keeps 10 MiB", {{"ORVANTA_LOG_PART_SIZE", ""}}, Sink::File},
        SinkCase{"huge size keeps 10 MiB", {{"ORVANTA_LOG_PART_SIZE", "99999999999999999999999"}}, Sink::File},
        SinkCase{"/dev/null", {{"ORVANTA_LOG_PATH", "/dev/null"}}, Sink::Nothing},
        SinkCase{"NUL", {{"ORVANTA_LOG_PATH", "NUL"}}, Sink::Nothing},
        SinkCase{"nul in lower case is a file", {{"ORVANTA_LOG_PATH", "nul"}}, Sink::File, "nul"},
        SinkCase{"a path ending in NUL is a file", {{"ORVANTA_LOG_PATH", "xNUL"}}, Sink::File, "xNUL"},
        SinkCase{"own file name", {{"ORVANTA_LOG_PATH", "kkm.txt"}}, Sink::File, "kkm.txt"},
        SinkCase{"empty path", {{"ORVANTA_LOG_PATH", ""}}, Sink::Fallback},
        SinkCase{"a path longer than the system takes", {{"ORVANTA_LOG_PATH", std::string(5000, 'a')}}, Sink::Fallback},
        SinkCase{"a directory as path", {{"ORVANTA_LOG_PATH", "<dir>"}}, Sink::Fallback},
        SinkCase{"a path below a plain file", {{"ORVANTA_LOG_PATH", "blocker/orvanta.log"}}, Sink::Fallback},
        SinkCase{"console with value 0", {{"ORVANTA_DEBUG_CONSOLE", "0"}}, Sink::Console},
        SinkCase{"console with an empty value", {{"ORVANTA_DEBUG_CONSOLE", ""}}, Sink::Console},
        SinkCase{"console with a 4 KiB value", {{"ORVANTA_DEBUG_CONSOLE", std::string(4096, 'x')}}, Sink::Console},
        SinkCase{"console wins over the null path", {{"ORVANTA_DEBUG_CONSOLE", "1"}, {"ORVANTA_LOG_PATH", "NUL"}}, Sink::Console},
        SinkCase{"callback wins over the console", {{"ORVANTA_DEBUG_CONSOLE", "1"}}, Sink::Callback, "", 0, true},
        SinkCase{"callback wins over a file", {{"ORVANTA_LOG_PATH", "kkm.txt"}}, Sink::Callback, "", 0, true}),
    [](const ::testing::TestParamInfo<SinkCase>& info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here. The cast is needed because
        // isalnum is undefined for negative char values.
        for (char ch : describe(info.param)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// ---- one-process behaviours ---------------------------------------------------------------------

namespace {
// For children whose log text is of no interest: nothing is left in the working directory. A
// callback stored in time still wins over this path.
const std::map<std::string, std::string> kNoFile{{"ORVANTA_LOG_PATH", "/dev/null"}};
}

TEST(LogStart, StartLinesAreWrittenOnceWhenSixteenThreadsRaceTheFirstLogger) {
    auto r = runChildTest("LogSinkChild.DISABLED_StartLinesOnceUnderRace");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogStart, LinesFollowThePatternInLocalTimeAndEndInCrLf) {
    // POSIX counts offsets westward, so UTC-5 means five hours ahead of UTC, matching the shift in
    // the child body.
    auto r = runChildTest("LogSinkChild.DISABLED_LineForm", {{"TZ", "UTC-5"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogCallback, StoredAfterTheSinkWasFixedItIsNeverCalled) {
    auto r = runChildTest("LogSinkChild.DISABLED_LateCallbackIsNeverCalled", testsupport::ProcessOptions(kNoFile));
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LogCallback, OnlyTheFirstStoreCountsEvenWhenItIsNull) {
    for (auto child : {"LogSinkChild.DISABLED_OnlyTheFirstCallbackCounts",
                       "LogSinkChild.DISABLED_NullFirstBlocksEveryLaterCallback"}) {
        auto r = runChildTest(child, testsupport::ProcessOptions(kNoFile));
        EXPECT_TRUE(r.childTestPassed()) << child << "\n" << r.describe();
    }
}

TEST(LogCallback, AThrowingCallbackLosesItsLineButNotTheProcess) {
    // No path is needed, because the child stores its callback before the first logger and so
    // never opens a file.
    auto r = runChildTest("LogSinkChild.DISABLED_ThrowingCallbackDoesNotStopTheCaller");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

TEST(LoggerObjects, SameNameGivesTwoLoggersWithTheirOwnLevels) {
    auto r = runChildTest("LogSinkChild.DISABLED_SameNameGivesSeparateLoggers", testsupport::ProcessOptions(kNoFile));
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

// ---- whether a line will be written ------------------------------------------------------------

namespace {

using Level = spdlog::level::level_enum;

// Keeps what it is given: a sink that writes.
class KeepingSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    // Storing the message is unnecessary: lineWritten is only asked about a line, and none is
    // logged. What counts is that this is a different type from spdlog's null sink.
    void sink_it_(const spdlog::details::log_msg&) override {}
    void flush_() override {}
};

// Builds a logger outside the shared sink and asks it about one level, so these cases can run in
// the parent without settling the process's sink.
bool written(std::vector<spdlog::sink_ptr> sinks, Level loggerLevel, Level line) {
    spdlog::logger logger("asked", sinks.begin(), sinks.end());
    logger.set_level(loggerLevel);
    return ventrix::lineWritten(logger, line);
}

}  // namespace

// A line needs the logger's level and at least one sink that both writes and accepts the level. An
// empty sink list therefore gives false, and a null sink does no harm beside a writing one.
TEST(LineWritten, OnlyForALevelTheLoggerAndAWritingSinkTake) {
    const auto keeping = [] { return std::make_shared<KeepingSink>(); };
    const auto nothing = [] { return std::make_shared<spdlog::sinks::null_sink_mt>(); };
    EXPECT_TRUE(written({keeping()}, Level::trace, Level::trace));
    EXPECT_TRUE(written({keeping()}, Level::info, Level::warn));
    EXPECT_FALSE(written({keeping()}, Level::info, Level::trace));
    EXPECT_FALSE(written({keeping()}, Level::off, Level::critical));
    EXPECT_FALSE(written({nothing()}, Level::trace, Level::trace));
    EXPECT_FALSE(written({}, Level::trace, Level::trace));
    EXPECT_TRUE(written({nothing(), keeping()}, Level::trace, Level::trace));
    auto picky = keeping();
    // The logger lets everything through here, so the answer depends on the sink's own level: info
    // is below warn and is refused, err is above it.
    picky->set_level(Level::warn);
    EXPECT_FALSE(written({picky}, Level::trace, Level::info));
    EXPECT_TRUE(written({picky}, Level::trace, Level::err));
}

TEST(LogSinkChild, DISABLED_LineWrittenByTheChosenSink) {
    // Only the presence of the variable counts, not its value. The store has to come before
    // getLogger, which settles the sink.
    if (std::getenv("STORE_CALLBACK")) ventrix::installLogCallback([](const std::string&) {});
    const auto logger = ventrix::getLogger("asked");
    // EXPECTED must be set in every case, because building a std::string from a null pointer is
    // undefined.
    EXPECT_EQ(ventrix::lineWritten(*logger, Level::info), std::string(std::getenv("EXPECTED")) == "written");
    EXPECT_FALSE(ventrix::lineWritten(*logger, Level::debug));  // the logger stands at info
}

TEST(LineWritten, NotOnTheNullSinkNorByACallbackSinkWithoutACallback) {
    TempDir dir;
    // The null path alone gives nothing, but a callback or the console takes precedence over it
    // and makes the answer true. Without a path the default file is written in the temporary
    // directory.
    const std::map<std::string, std::string> cases[] = {
        {{"ORVANTA_LOG_PATH", "/dev/null"}, {"EXPECTED", "nothing"}},
        {{"ORVANTA_LOG_PATH", "NUL"}, {"EXPECTED", "nothing"}},
        {{"EXPECTED", "written"}},
        {{"ORVANTA_LOG_PATH", "/dev/null"}, {"STORE_CALLBACK", "1"}, {"EXPECTED", "written"}},
        {{"ORVANTA_LOG_PATH", "/dev/null"}, {"ORVANTA_DEBUG_CONSOLE", "1"}, {"EXPECTED", "written"}},
    };
    for (const auto& env : cases) {
        auto r = runChildTest("LogSinkChild.DISABLED_LineWrittenByTheChosenSink",
                              testsupport::ProcessOptions(env).in(dir.path()));
        EXPECT_TRUE(r.childTestPassed()) << fmt::format("{}", env) << "\n" << r.describe();
    }
    // A callback sink made where no callback was stored hands its lines to nobody.
    EXPECT_FALSE(written({std::make_shared<ventrix::callback_sink>()}, Level::trace, Level::info));
}

// ---- numbers of the file variables ---------------------------------------------------------------

TEST(LogConfigNumber, ThirtyTwoBitUnsignedAsTheCConversionReadsIt) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // The digits must fit 32 bits before the sign is applied, and a minus then negates modulo
    // 2^32: -4294967295 becomes 4294967296 - 4294967295 = 1, while -4294967296 is refused. Blanks
    // may come before the sign but not after it.
    const std::vector<Case> cases{
        {"5", 5u},           {"+5", 5u},          {"  7z", 7u},         {"007", 7u},
        {"4294967295", 4294967295u},                {"-1", 4294967295u},  {"-4294967295", 1u},
        {"4294967296", std::nullopt},               {"-4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},  {"", std::nullopt},   {"-", std::nullopt},
        {"- 1", std::nullopt},                      {"x1", std::nullopt}, {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // A marker no case expects: after a refused text it must be unchanged, which lets a caller
        // put its default there first.
        std::uint32_t value = 1234;
        const bool read = ventrix::parseUnsigned32(c.text, value);
        EXPECT_EQ(read, c.value.has_value()) << (c.text ? c.text : "<absent>");
        EXPECT_EQ(value, c.value.value_or(1234)) << (c.text ? c.text : "<absent>");
    }
}

// ---- names ---------------------------------------------------------------------------------------

TEST(LoggerName, PaddedTo32ColumnsAndCutAtACharacterWithAnEllipsis) {
    const std::string exact32(32, 'n');
    const std::string forty = "0123456789012345678901234567890123456789";
    // Three bytes but one column, so 31 bytes of ASCII and the ellipsis fill the field exactly.
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string cyrillic;
    // Twenty letters are only 20 columns but 40 bytes, and the limit is in bytes. The cut at 31
    // would split a letter, so 15 letters (30 bytes) stay; with the ellipsis that is 16 columns,
    // and 16 blanks follow.
    for (int i = 0; i < 20; ++i) cyrillic += "Ж";
    struct Case {
        std::string name, padded;
    };
    const std::vector<Case> cases{
        {"ProtocolV1_0x5581", "ProtocolV1_0x5581" + std::string(15, ' ')},
        {"", std::string(32, ' ')},
        {exact32, exact32},
        {forty, forty.substr(0, 31) + ellipsis},
        // Cyrillic takes two bytes a column: padded by columns, so more than 32 bytes.
        {"Касса_1", "Касса_1" + std::string(25, ' ')},
        // 30 ASCII bytes and two-byte letters: the cut falls before the letter it would split.
        {std::string(30, 'a') + "ЖЖ", std::string(30, 'a') + ellipsis + " "},
        {cyrillic, cyrillic.substr(0, 30) + ellipsis + std::string(16, ' ')},
        // A line break in a name is shown, never written: it would split every line.
        {"ci_A\r\nB", "ci_A\\x0D\\x0AB" + std::string(19, ' ')},
        {"ci_\xFF\xD0", "ci_\\xFF\\xD0" + std::string(21, ' ')},
        // Counted as shown, and no \xNN is split: 28 bytes and the escape would pass 31.
        {std::string(28, 'c') + "\r\r", std::string(28, 'c') + ellipsis + "   "},
    };
    // A failing name is printed through logText, since some of them contain line breaks or bytes
    // that are not valid UTF-8.
    for (const auto& c : cases) EXPECT_EQ(ventrix::paddedLoggerName(c.name), c.padded) << ventrix::logText(c.name);
}

TEST(LogSinkChild, DISABLED_NameCutInsideALetterStillLogs) {
    ventrix::installLogCallback(collect);
    // The name is 36 bytes long and byte 31 is the first half of a letter. The cut falls before
    // it, leaving 31 columns with the ellipsis and one blank of padding.
    ventrix::getLogger(std::string(30, 'a') + "ЖЖЖ")->info("cut");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines.back().find("] [" + std::string(30, 'a') + "\xE2\x80\xA6 ] [I] cut\r\n"), std::string::npos);
}

TEST(LoggerName, NameCutInsideAMultibyteLetterStillLogs) {
    auto r = runChildTest("LogSinkChild.DISABLED_NameCutInsideALetterStillLogs");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}
