/*
 * Collects the library's log lines in one process-wide list for tests to query. The callback keep
 * cuts each formatted line into level, message and logger name and appends it under a mutex; the
 * queries search a copy taken by lines(), so they hold no lock while comparing.
 */
#include "tests/support/log_lines.hpp"

#include <mutex>
#include <utility>

#include "tools/log/logger.hpp"

namespace testsupport {

namespace {

std::mutex linesMutex;
std::vector<LoggedLine> caught;

// "[date time.ms] [thread] [name] [L] message\r\n": the level and the message follow the
// fourth opening bracket; the name, padded to 32 columns, holds no "] [".
void keep(const std::string& line) {
    std::size_t at = 0;
    std::size_t nameAt = 0;
    // Each pass moves `at` to the next "] [", ending the date, the thread and then the name; at +
    // 3 is then the level letter and at + 6 the start of the message.
    for (int field = 0; field < 3 && at != std::string::npos; ++field) {
        if (field == 2) nameAt = at + 3;
        at = line.find("] [", at + 1);
    }
    // A line without all three separators is dropped; an empty message passes, as at + 6 may equal
    // the size.
    if (at == std::string::npos || at + 6 > line.size()) return;
    std::string logger = line.substr(nameAt, at - nameAt);
    while (!logger.empty() && logger.back() == ' ') logger.pop_back();
    LoggedLine entry{line[at + 3], line.substr(at + 6), std::move(logger)};
    while (!entry.message.empty() && (entry.message.back() == '\n' || entry.message.back() == '\r'))
        entry.message.pop_back();
    std::lock_guard lock(linesMutex);
    caught.push_back(std::move(entry));
}

}  // namespace

bool LogLines::catchAll() {
    ventrix::installLogCallback(keep);
    return true;
}

std::vector<LoggedLine> LogLines::lines() {
    std::lock_guard lock(linesMutex);
    return caught;
}

bool LogLines::contains(char level, std::string_view message) {
    for (const auto& line : lines())
        if (line.level == level && line.message == message) return true;
    return false;
}

std::size_t LogLines::count(std::string_view message) {
    std::size_t n = 0;
    for (const auto& line : lines()) n += line.message == message;
    return n;
}

std::vector<std::string> LogLines::startingWith(std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines())
        if (line.message.starts_with(prefix)) found.push_back(line.message);
    return found;
}

void LogLines::clear() {
    std::lock_guard lock(linesMutex);
    caught.clear();
}

}  // namespace testsupport
