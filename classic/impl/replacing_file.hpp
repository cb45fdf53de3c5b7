#pragma once
// A file written whole or not at all: the bytes go into a private temporary file beside the
// target, which takes the target's name only once everything is on disk. Anything short of
// `commit` removes the temporary file and leaves the target as it was, so a failed write
// never leaves half a file and a retry starts clean.
//
// Every failure is logged on `log` with the system's reason and then fails with -9 "Invalid
// property <property>": the path the application gave is what could not be written.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

namespace orvanta {

class ReplacingFile {
public:
    ReplacingFile(const std::string& target, std::string_view property, std::shared_ptr<spdlog::logger> log);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(const void* data, std::size_t size);
    // The text and a line feed.
    void line(std::string_view text);
    // Flushed and synced before it takes the target's name.
    void commit();

private:
    // Logs the step with errno's text and fails.
    [[noreturn]] void fail(std::string_view step);

    std::string target_;
    std::string temporary_;
    std::string property_;
    std::shared_ptr<spdlog::logger> log_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace orvanta
