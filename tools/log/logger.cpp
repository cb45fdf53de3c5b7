#include "tools/log/logger.hpp"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "tools/log/line_formatter.hpp"
#include "tools/log/log_text.hpp"
#include "tools/log/system_info.hpp"

namespace ventrix {
namespace {

constexpr std::size_t kNameWidth = 32;
// U+2026, one column: a cut name takes the same 32 columns as a whole one.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Read by the callback sink on every line and written once by installLogCallback; atomic so the
// one store is visible to whichever thread builds the sink.
std::atomic<LogCallback> storedCallback{nullptr};

// Set while this thread is inside the log callback: the lines the callback causes are dropped.
thread_local bool deliveringLine = false;

struct DeliveringLine {
    DeliveringLine() noexcept { deliveringLine = true; }
    ~DeliveringLine() { deliveringLine = false; }
    DeliveringLine(const DeliveringLine&) = delete;
    DeliveringLine& operator=(const DeliveringLine&) = delete;
};

struct ChosenSink {
    spdlog::sink_ptr sink;
    bool fileFallback = false;
};

// The log file's stdio buffer: a byte trace writes several lines an exchange, and a buffer of
// 64 KiB writes them to the file in a tenth of the system calls that the default one takes.
// One buffer serves every file of the process in turn: a rotating file closes the old file
// before it opens the next, and only one file sink is ever made.
spdlog::file_event_handlers largeFileBuffer() {
    constexpr std::size_t size = 64 * 1024;
    spdlog::file_event_handlers handlers;
    handlers.after_open = [buffer = std::shared_ptr<char[]>(new char[size])](const spdlog::filename_t&, std::FILE* file) {
        std::setvbuf(file, buffer.get(), _IOFBF, size);
    };
    return handlers;
}

ChosenSink makeSink(const LogConfig& config) {
    if (config.useCallback) return {std::make_shared<callback_sink>()};
    auto console = [] { return std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::automatic); };
    if (config.console) return {console()};
    if (config.off) return {std::make_shared<spdlog::sinks::null_sink_mt>()};
    try {
        if (config.partSize == 0 && config.fileCount == 1)
            return {std::make_shared<spdlog::sinks::basic_file_sink_mt>(config.path, false, largeFileBuffer())};
        return {std::make_shared<spdlog::sinks::rotating_file_sink_mt>(config.path, config.partSize, config.fileCount,
                                                                        false, largeFileBuffer())};
    } catch (...) {
        // Nothing can be logged yet: the warning follows the start lines.
        return {console(), true};
    }
}

bool initRootLogger(const spdlog::sink_ptr& sink, bool fileFallback) {
    // The line form of the pattern "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$" in local
    // time with CR LF, written by a formatter of its own that does only that.
    auto formatter = std::make_unique<LineFormatter>();
    spdlog::set_formatter(formatter->clone());

    spdlog::logger root(fmt::format("{:<32}", "orvanta"), sink);
    // Setting the formatter on the root sets it on the shared sink, so every logger on the
    // sink writes this form.
    root.set_formatter(std::move(formatter));
    root.set_level(spdlog::level::info);
    root.info(std::string(100, '-'));
    root.info("orvanta log start!");
    if (fileFallback) root.warn("driver was unable to open log file path. fallback to console sink");
    const auto system = systemInfo();
    root.info("OS: {} {}", system.osName, system.osVersion);
    root.info("ARCH: {}", system.architecture);
    return true;
}

// Whether a sink writes what it is given anywhere, apart from its level.
bool writesSomewhere(const spdlog::sinks::sink& sink) noexcept {
    if (dynamic_cast<const spdlog::sinks::null_sink_mt*>(&sink) != nullptr) return false;
    if (dynamic_cast<const callback_sink*>(&sink) != nullptr) return storedCallback.load() != nullptr;
    return true;
}

// The chosen sink and whether it writes, published once it is made: every logger of the
// library has that sink alone, so asking about one of its lines is then one comparison.
bool chosenSinkWrites = false;
std::atomic<const spdlog::sinks::sink*> chosenSink{nullptr};

// Every logger writes straight to the chosen sink: its own lock is the only one a line takes.
const spdlog::sink_ptr& sharedSink() {
    static const auto sink = [] {
        auto chosen = makeSink(LogConfig::fromEnvironment());
        static const bool rootReady = initRootLogger(chosen.sink, chosen.fileFallback);
        (void)rootReady;
        chosenSinkWrites = writesSomewhere(*chosen.sink);
        chosenSink.store(chosen.sink.get(), std::memory_order_release);
        return chosen.sink;
    }();
    return sink;
}

}  // namespace

bool parseUnsigned32(const char* text, std::uint32_t& value) {
    if (!text) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(*p)) return false;
    std::uint64_t magnitude = 0;
    for (; std::isdigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > UINT32_MAX) return false;
    }
    value = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

LogConfig LogConfig::fromEnvironment() {
    LogConfig config;
    config.useCallback = storedCallback.load() != nullptr;
    config.console = std::getenv("ORVANTA_DEBUG_CONSOLE") != nullptr;
    if (const char* path = std::getenv("ORVANTA_LOG_PATH")) config.path = path;
    config.off = config.path == "/dev/null" || config.path == "NUL";
    parseUnsigned32(std::getenv("ORVANTA_LOG_FILE_COUNT"), config.fileCount);
    parseUnsigned32(std::getenv("ORVANTA_LOG_PART_SIZE"), config.partSize);
    return config;
}

callback_sink::callback_sink() : formatter_(std::make_unique<spdlog::pattern_formatter>()) {}

void callback_sink::log(const spdlog::details::log_msg& msg) {
    if (deliveringLine) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    const std::string line(formatted.data(), formatted.size());
    const DeliveringLine mark;
    try {
        storedCallback.load()(line);
    } catch (...) {
        // The application's receiver failed on this line. There is nowhere left to report it
        // (logging would call the receiver again); the line is dropped, the caller goes on.
    }
}

void callback_sink::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void callback_sink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    const std::lock_guard<std::mutex> lock(mutex_);
    formatter_ = std::move(formatter);
}

void installLogCallback(LogCallback callback) {
    static const bool stored = (storedCallback.store(callback), true);
    (void)stored;
}

std::string paddedLoggerName(const std::string& name) {
    // A name holds what an application chose (an instance's name): shown as every line shows
    // its text, so that it splits no line, and cut so that every name takes 32 columns.
    spdlog::memory_buf_t shown;
    if (appendLogText(shown, name, kNameWidth) < name.size()) {
        shown.clear();
        appendLogText(shown, name, kNameWidth - 1);
        shown.append(kEllipsis.data(), kEllipsis.data() + kEllipsis.size());
    }
    return fmt::format("{:<32}", std::string_view(shown.data(), shown.size()));
}

bool lineWritten(const spdlog::logger& logger, spdlog::level::level_enum level) noexcept {
    if (!logger.should_log(level)) return false;
    for (const auto& sink : logger.sinks()) {
        if (!sink->should_log(level)) continue;
        if (sink.get() == chosenSink.load(std::memory_order_acquire) ? chosenSinkWrites : writesSomewhere(*sink))
            return true;
    }
    return false;
}

std::shared_ptr<spdlog::logger> getLogger(const std::string& name) {
    const auto& sink = sharedSink();
    auto padded = paddedLoggerName(name);
    if (auto registered = spdlog::get(padded)) return registered;
    auto logger = std::make_shared<spdlog::logger>(std::move(padded), sink);
    logger->set_level(spdlog::level::info);
    return logger;
}

}  // namespace ventrix
