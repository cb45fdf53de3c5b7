#pragma once
// Every line the library logs in this test process, caught through the application's log
// callback. The callback only counts when it is stored before the first logger of the process
// is made: call `LogLines::catchAll()` before anything logs (a test's static set-up does).
//
//     static const bool caught = testsupport::LogLines::catchAll();
//     ... run the code under test ...
//     EXPECT_TRUE(testsupport::LogLines::contains('E', "bind: Address already in use"));
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct LoggedLine {
    char level;           // spdlog's letter: T D I W E C
    std::string message;  // without the stamp, names and line end
    std::string logger;   // the logger's name as the line carries it, without its padding
};

class LogLines {
public:
    // Stores the callback (only the first call of the process counts); returns true, for use
    // in a static initialiser.
    static bool catchAll();

    static std::vector<LoggedLine> lines();
    static bool contains(char level, std::string_view message);
    // How many lines carry exactly this message, at any level.
    static std::size_t count(std::string_view message);
    // The messages that start with `prefix`, in order.
    static std::vector<std::string> startingWith(std::string_view prefix);
    static void clear();
};

}  // namespace testsupport
