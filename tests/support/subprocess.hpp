#pragma once
// Runs a program in a fresh process with an exact environment, for tests of behaviour that
// depends on the environment (language, log flags, log files, working directory).
//
// Typical use: re-run one test of the current test binary as the child. Name the child body
// with gtest's DISABLED_ prefix so it runs only when asked for, and check it in the parent:
//
//   TEST(LogFlags, DISABLED_ChildReadsTwelve) {            // runs only in the child
//       EXPECT_EQ(ventrix::logFlags(), 12u);
//   }
//   TEST(LogFlags, DigitsFollowedByLettersGiveTheDigits) {
//       auto r = testsupport::runChildTest("LogFlags.DISABLED_ChildReadsTwelve",
//                                          {{"ORVANTA_LOG_FLAGS", "12abc"}});
//       EXPECT_TRUE(r.childTestPassed()) << r.describe();
//   }
//
// The child's environment holds only the variables given (as `env -i NAME=VALUE ...`), plus
// the sanitizer option variables of this process unless `inheritSanitizerOptions` is false.
#include <chrono>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessOptions {
    ProcessOptions() = default;
    // The child's whole environment: ProcessOptions{{"ORVANTA_LOG_FLAGS", "12abc"}, {"TZ", "UTC"}}.
    ProcessOptions(std::initializer_list<std::pair<const std::string, std::string>> environment) : env(environment) {}
    explicit ProcessOptions(std::map<std::string, std::string> environment) : env(std::move(environment)) {}

    // Chainable: ProcessOptions().set("TZ", "UTC").in(dir.path()).timeoutAfter(500ms).
    ProcessOptions& set(const std::string& name, const std::string& value) { env[name] = value; return *this; }
    ProcessOptions& in(const std::string& directory) { workingDirectory = directory; return *this; }
    ProcessOptions& timeoutAfter(std::chrono::milliseconds limit) { timeout = limit; return *this; }
    ProcessOptions& arg(const std::string& argument) { args.push_back(argument); return *this; }

    std::vector<std::string> args;              // argv[1...]; argv[0] is the program
    std::map<std::string, std::string> env;     // the child's whole environment
    std::string workingDirectory;               // empty: this process's
    std::chrono::milliseconds timeout{20000};   // killed with SIGKILL when it runs longer
    bool inheritSanitizerOptions = true;        // ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS, TSAN_OPTIONS
};

struct ProcessResult {
    bool started = false;   // false: the program could not be run (see `err`)
    bool timedOut = false;  // killed at the deadline
    int exitCode = -1;      // the exit status when the child exited, else -1
    int signal = 0;         // the signal that ended the child, else 0
    std::string out;        // everything written to stdout
    std::string err;        // everything written to stderr

    bool exitedWith(int code) const { return started && !timedOut && signal == 0 && exitCode == code; }
    // True when exactly one gtest test ran in the child and it passed (a filter that matches
    // nothing is a failure here, not a silent pass).
    bool childTestPassed() const;
    // A summary with both streams, for assertion messages.
    std::string describe() const;
};

// Runs `program` (a path; no PATH search) with the given options and waits for it.
ProcessResult runProcess(const std::string& program, const ProcessOptions& options = {});

// The path of the running executable (/proc/self/exe).
std::string currentExecutable();

// Re-runs the one test `fullName` ("Suite.Test", disabled tests included) of this test binary
// in a fresh process. `options.args` are appended after the gtest flags.
ProcessResult runChildTest(const std::string& fullName, ProcessOptions options = {});

// A fresh empty directory under the system's temporary directory; removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::string& path);

// What a child test wrote to its log file, with how the child ended.
struct ChildLog {
    ProcessResult process;
    std::string text;
};

// runChildTest with the child's log in one file of its own in a fresh temporary directory
// (ORVANTA_LOG_PATH, one part of no size limit: ORVANTA_LOG_PART_SIZE 0, ORVANTA_LOG_FILE_COUNT 1,
// whatever `options` said of them), and that file's text once the child has ended.
ChildLog runChildTestLogging(const std::string& fullName, ProcessOptions options = {});

}  // namespace testsupport
