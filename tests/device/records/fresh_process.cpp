/*
 * Starts the running test binary again for a single test, with a changed environment, and waits
 * for its exit status.
 */
#include "tests/device/records/fresh_process.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace orvanta::testing {

int runTestInFreshProcess(const std::string& test, const std::map<std::string, std::string>& environment) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        // Inherited variables that the caller names are dropped here, so a name does not appear
        // twice. One given with an empty value is not added back below and is thus removed.
        if (environment.count(name) == 0 && name != "ORVANTA_TEST_CHILD") {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : environment) {
        if (!value.empty()) {
            variables.push_back(name + "=" + value);
        }
    }
    variables.emplace_back("ORVANTA_TEST_CHILD=1");
    // The pointers lead into the strings of `variables`, so that vector must not change from here
    // until the child is started.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    // posix_spawn finds the end of the list by this null pointer.
    envp.push_back(nullptr);

    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    std::vector<char*> argv{program.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    // A child killed by a signal has no exit status and also counts as -1.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool isFreshProcessChild() { return std::getenv("ORVANTA_TEST_CHILD") != nullptr; }

}  // namespace orvanta::testing
