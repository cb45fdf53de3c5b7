#include "classic/method_trace.hpp"

#include <exception>
#include <string_view>
#include <utility>

#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "tools/log/logger.hpp"

namespace {

spdlog::level::level_enum asSpdlog(int level) { return static_cast<spdlog::level::level_enum>(level); }

}  // namespace

MethodTrace::MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level)
    : logger(logger), name(name), suppressFail(suppressFail), level(level), uncaughtAtEntry(std::uncaught_exceptions()) {
    if (!written()) return;
    TraceBuffer text;
    appendVerbatim(text, name);
    appendVerbatim(text, "()");
    writeEntry({text.data(), text.size()});
}

template <class T>
MethodTrace::MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level, const T& argument)
    : logger(logger), name(name), suppressFail(suppressFail), level(level), uncaughtAtEntry(std::uncaught_exceptions()) {
    if (!written()) return;
    TraceBuffer text;
    appendVerbatim(text, name);
    appendVerbatim(text, "(`");
    appendArgumentText(text, argument);
    appendVerbatim(text, "`)");
    writeEntry({text.data(), text.size()});
}

MethodTrace::~MethodTrace() {
    try {
        if (!written()) return;
        if (std::uncaught_exceptions() > uncaughtAtEntry) {
            if (!suppressFail) logger->log(asSpdlog(level), "{}() fail", name);
        } else if (hasResult) {
            logger->log(asSpdlog(level), "{}() -> {}", name, result);
        } else {
            logger->log(asSpdlog(level), "{}() ok", name);
        }
    } catch (...) {
        // A trace line that cannot be written must not end the process from a destructor.
    }
}

bool MethodTrace::written() const noexcept { return ventrix::lineWritten(*logger, asSpdlog(level)); }

// As it stands: braces in an argument are no format string.
void MethodTrace::writeEntry(std::string_view text) const {
    logger->log(asSpdlog(level), spdlog::string_view_t(text.data(), text.size()));
}

#define ORVANTA_INSTANTIATE(T) template MethodTrace::MethodTrace(const Logger&, const char*, bool, int, const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_INSTANTIATE)
#undef ORVANTA_INSTANTIATE

OperationTrace::OperationTrace(classic_interface::Impl& impl, const char* name)
    : MethodTrace(impl.logger, name, true, kMemberTraceLevel) {}
