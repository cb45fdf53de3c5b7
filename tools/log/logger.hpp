#pragma once
// Named loggers on one process-wide sink.
//
// Every component of the library logs through a logger handed out by `getLogger`. All of them
// write to one shared sink that is chosen once, at the first `getLogger` of the process, from
// the application's log callback (when one was installed before) or the environment:
//
//   ORVANTA_DEBUG_CONSOLE   defined (any value): coloured console on stderr
//   ORVANTA_LOG_PATH        the log file (default "orvanta.log"); "/dev/null" or "NUL": nothing
//   ORVANTA_LOG_FILE_COUNT  older files kept by the rotating file (default 2)
//   ORVANTA_LOG_PART_SIZE   bytes per file before it rotates (default 10 MiB); 0 together with
//                           a file count of 1 gives one file that grows without limit
//
// A file that cannot be opened falls back to the console with a warning line. Every line reads
// "[date time.ms] [thread] [name padded to 32] [level letter] message" and ends in CR LF.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/logger.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>

namespace ventrix {

// The application's line receiver: gets every formatted line, CR LF included.
using LogCallback = void (*)(const std::string& line);

// The only way the library obtains a logger; never null. Each call makes a logger object of
// its own (own level, starting at info) on the shared sink: fetch it once and keep it.
std::shared_ptr<spdlog::logger> getLogger(const std::string& name);

// True when a line at `level` on `logger` would be written somewhere: the logger's level admits
// it and one of its sinks takes it at its own level and writes it. The null sink writes nothing,
// and neither does a callback sink without a callback. A caller that builds a costly text (a
// value's trace, a byte dump) asks this first and builds nothing for a line nobody keeps.
bool lineWritten(const spdlog::logger& logger, spdlog::level::level_enum level) noexcept;

// Stores the log callback. Only the first call in the process counts (even with a null
// callback); and only a callback stored before the first `getLogger` is ever called.
void installLogCallback(LogCallback callback);

// The name as loggers carry it: shown as a line's text is (log_text.hpp); when that is longer
// than 32 bytes, its first 31 bytes or less, cut at a character, and "…"; then left-aligned and
// padded to 32 columns.
std::string paddedLoggerName(const std::string& name);

// The sink that hands each formatted line to the stored log callback. It exists only when the
// callback was stored before the sink was chosen, so the callback is never null here.
//
// The callback runs under the sink's lock, one line at a time. A line that the callback itself
// causes on its thread (it calls back into the library) is dropped before that lock, which the
// thread already holds: a thread-local mark tells the sink that its thread is inside the
// callback. A callback that logs never deadlocks, and never sees its own lines.
class callback_sink final : public spdlog::sinks::sink {
public:
    callback_sink();
    void log(const spdlog::details::log_msg& msg) override;
    void flush() override {}
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    std::mutex mutex_;
    std::unique_ptr<spdlog::formatter> formatter_;
};

// The settings the shared sink is chosen from, read once at the first `getLogger`.
struct LogConfig {
    bool useCallback = false;
    bool console = false;
    bool off = false;
    std::uint32_t fileCount = 2;
    std::uint32_t partSize = 0xA00000;
    std::string path = "orvanta.log";

    static LogConfig fromEnvironment();
};

// A 32-bit unsigned decimal as the C conversion reads it (leading blanks, one optional sign,
// digits up to the first non-digit; a minus negates modulo 2^32). False, with `value` left
// alone, when no digit was read or the number does not fit in 32 bits.
bool parseUnsigned32(const char* text, std::uint32_t& value);

}  // namespace ventrix
