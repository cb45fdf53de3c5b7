#pragma once
// Every log line of the test process, caught through the log callback. Including this header
// installs the callback before the first logger is made, so no file is written.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "tools/log/logger.hpp"

namespace testlog {

struct Line {
    std::string logger;  // without the padding
    char level;          // T, D, I, W, E, C
    std::string message;
};

class CapturedLog {
public:
    static CapturedLog& get() {
        static CapturedLog log;
        return log;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // True when a line of that level carries exactly this message.
    bool has(char level, const std::string& message) const {
        auto all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const Line& l) { return l.level == level && l.message == message; });
    }

    // True when a line of that level begins with this text.
    bool hasPrefix(char level, const std::string& prefix) const {
        auto all = lines();
        return std::any_of(all.begin(), all.end(), [&](const Line& l) {
            return l.level == level && l.message.compare(0, prefix.size(), prefix) == 0;
        });
    }

    // The messages of one logger (or of every logger whose name begins with the text), in order.
    std::vector<std::string> messagesOf(const std::string& loggerPrefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.logger.compare(0, loggerPrefix.size(), loggerPrefix) == 0) out.push_back(l.message);
        return out;
    }

    // "[date time] [thread] [name padded to 32] [L] message\r\n"
    void add(const std::string& raw) {
        const std::size_t dateEnd = raw.find("] [");
        if (dateEnd == std::string::npos) return;
        const std::size_t nameStart = raw.find("] [", dateEnd + 3);
        if (nameStart == std::string::npos) return;
        const std::size_t nameEnd = raw.find("] [", nameStart + 3 + 31);
        if (nameEnd == std::string::npos || nameEnd + 6 > raw.size() || raw.compare(nameEnd + 4, 2, "] ") != 0) return;
        std::string name = raw.substr(nameStart + 3, nameEnd - nameStart - 3);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        std::string message = raw.substr(nameEnd + 6);
        if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) message.resize(message.size() - 2);
        std::lock_guard lock(mutex_);
        lines_.push_back({std::move(name), raw[nameEnd + 3], std::move(message)});
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

inline void onLogLine(const std::string& line) { CapturedLog::get().add(line); }

inline const bool callbackInstalled = (ventrix::installLogCallback(&onLogLine), true);

}  // namespace testlog
