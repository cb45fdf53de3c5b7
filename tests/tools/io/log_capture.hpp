#pragma once
// Collects the lines of a logger for the tests of the transports.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace testsupport {

struct LogLine {
    spdlog::level::level_enum level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << spdlog::level::to_string_view(line.level).data() << " \"" << line.text << '"';
}

class LogCapture : public spdlog::sinks::base_sink<std::mutex> {
public:
    // A logger of its own that writes only here.
    static std::shared_ptr<spdlog::logger> loggerWith(std::shared_ptr<LogCapture> capture) {
        return std::make_shared<spdlog::logger>("capture", std::move(capture));
    }
    // Adds a capture to a logger that already has sinks (a transport's registry logger).
    static std::shared_ptr<LogCapture> attachTo(spdlog::logger& logger) {
        auto capture = std::make_shared<LogCapture>();
        logger.sinks().push_back(capture);
        return capture;
    }

    std::vector<LogLine> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& line : lines()) out.push_back(line.text);
        return out;
    }
    bool contains(spdlog::level::level_enum level, const std::string& text) {
        for (auto& line : lines())
            if (line.level == level && line.text == text) return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        lines_.push_back({message.level, std::string(message.payload.data(), message.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<LogLine> lines_;
};

}  // namespace testsupport
