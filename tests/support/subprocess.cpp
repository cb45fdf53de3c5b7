/*
 * Runs a program as a child process with its output captured and its run time limited, and builds
 * the gtest helpers on top of that. `runProcess` prepares arguments and environment, forks, lets
 * `drain` collect both streams until they close or time runs out, then reaps the child and
 * translates its status. `runChildTest` calls it on the current executable with a one-test filter,
 * and `runChildTestLogging` adds a temporary directory whose log file is read back before the
 * directory goes.
 */
#include "tests/support/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

constexpr std::array<const char*, 4> kSanitizerVariables{"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                                         "TSAN_OPTIONS"};

// Both ends are close-on-exec, so the child keeps just the copies that dup2 makes, which do not
// carry the flag. The destructor closes whatever is still open on any return path.
struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    void closeWrite() {
        ::close(write);
        // Without the reset the destructor would close the same number again, by then perhaps
        // another file's.
        write = -1;
    }
};

// Reads both pipes until both are closed or the deadline passes. True when both closed.
bool drain(Pipe& out, Pipe& err, ProcessResult& result, std::chrono::steady_clock::time_point deadline) {
    // Both pipes are polled together: reading one to its end first would stall a child that has
    // filled the other.
    std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // Recomputed every round, so the deadline bounds the whole run and not each read. A rest
        // below one millisecond truncates to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A pipe closed with no data left may report POLLHUP alone; the read that then returns
            // 0 is what marks the stream as ended.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips negative descriptors, so an ended stream keeps its slot and its sink
                // index. The descriptor itself stays with the Pipe, which closes it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const ProcessOptions& options) {
    ProcessResult result;

    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls are allowed in a threaded parent.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    auto env = options.env;
    // A sanitizer variable the caller set wins over the one of this process.
    if (options.inheritSanitizerOptions)
        for (const char* name : kSanitizerVariables)
            if (const char* value = std::getenv(name); value && !env.count(name)) env[name] = value;
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    // These pointers refer into `argStrings` and `envStrings`, which must not change from here
    // until the exec.
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const char* cwd = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

    Pipe out, err;
    if (!out.open() || !err.open()) {
        result.err = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork, so the child's start-up counts towards the timeout.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;

    pid_t pid = ::fork();
    if (pid < 0) {
        result.err = std::string("fork: ") + std::strerror(errno);
        if (devNull >= 0) ::close(devNull);
        return result;
    }
    if (pid == 0) {
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::dup2(out.write, STDOUT_FILENO);
        ::dup2(err.write, STDERR_FILENO);
        // _exit leaves without running the parent's exit handlers or flushing stdio buffers copied
        // by the fork. 126 tells a failed chdir from 127, a failed exec.
        if (cwd && ::chdir(cwd) != 0) _exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    // While the parent holds a write end, the pipes never report end of file and `drain` would run
    // to its deadline.
    out.closeWrite();
    err.closeWrite();

    result.started = true;
    const bool finished = drain(out, err, result, deadline);
    if (!finished) {
        result.timedOut = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // Needed after a kill as well, or the child would stay behind as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // A failed exec is recognised by status 127 with both streams empty; a program that prints
        // something and then exits with 127 still counts as started.
        if (result.exitCode == 127 && !result.timedOut && result.out.empty() && result.err.empty()) {
            result.started = false;
            result.err = "could not run " + program;
        }
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string currentExecutable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

ProcessResult runChildTest(const std::string& fullName, ProcessOptions options) {
    std::vector<std::string> args{"--gtest_filter=" + fullName, "--gtest_also_run_disabled_tests",
                                  "--gtest_color=no"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    options.args = std::move(args);
    return runProcess(currentExecutable(), options);
}

bool ProcessResult::childTestPassed() const {
    // Exit status 0 is not enough, as gtest also returns it for a skipped test or a filter without
    // a match. The text comparison relies on the --gtest_color=no that `runChildTest` passes.
    return exitedWith(0) && out.find("[  PASSED  ] 1 test.") != std::string::npos &&
           out.find("[  SKIPPED ]") == std::string::npos;
}

std::string ProcessResult::describe() const {
    std::ostringstream s;
    s << "started=" << started << " timedOut=" << timedOut << " exitCode=" << exitCode << " signal=" << signal
      << "\n--- stdout ---\n"
      << out << "\n--- stderr ---\n"
      << err;
    return s.str();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-test-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure `path_` stays empty, and the destructor then
    // removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ChildLog runChildTestLogging(const std::string& fullName, ProcessOptions options) {
    const TempDir dir;
    const auto log = dir.file("orvanta.log");
    options.set("ORVANTA_LOG_PATH", log).set("ORVANTA_LOG_PART_SIZE", "0").set("ORVANTA_LOG_FILE_COUNT", "1");
    ChildLog result{runChildTest(fullName, std::move(options)), {}};
    // Read while `dir` still exists; its destructor deletes the log on return.
    result.text = readFile(log);
    return result;
}

}  // namespace testsupport
