#include "classic/method_trace.hpp"

#include <exception>
#include <ios>
#include <sstream>
#include <utility>

#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/trace_text.hpp"

namespace {

spdlog::level::level_enum asSpdlog(int level) { return static_cast<spdlog::level::level_enum>(level); }

// The thread's entry-line stream, emptied and set to boolalpha with every other setting at
// its default (six significant digits, no width). Making a string stream costs more than the
// rest of a traced call together; nothing that writes into it traces a call itself.
std::ostringstream& entryStream() {
    thread_local std::ostringstream out;
    out.str(std::string());
    out.clear();
    out.flags(std::ios_base::boolalpha | std::ios_base::dec | std::ios_base::skipws);
    out.precision(6);
    out.width(0);
    out.fill(' ');
    return out;
}

}  // namespace

MethodTrace::MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level)
    : logger(logger), name(name), suppressFail(suppressFail), level(level), uncaughtAtEntry(std::uncaught_exceptions()) {
    if (!enabled()) return;
    std::string text(name);
    text += "()";
    writeEntry(text);
}

template <class T>
MethodTrace::MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level, const T& argument)
    : logger(logger), name(name), suppressFail(suppressFail), level(level), uncaughtAtEntry(std::uncaught_exceptions()) {
    if (!enabled()) return;
    std::ostringstream& text = entryStream();
    text << name << "(`" << traced(argument) << "`)";
    writeEntry(text.str());
}

MethodTrace::~MethodTrace() {
    try {
        if (!enabled()) return;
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

bool MethodTrace::enabled() const noexcept { return logger->level() <= asSpdlog(level); }

// As it stands: braces in an argument are no format string.
void MethodTrace::writeEntry(const std::string& text) const {
    logger->log(asSpdlog(level), spdlog::string_view_t(text));
}

#define ORVANTA_INSTANTIATE(T) template MethodTrace::MethodTrace(const Logger&, const char*, bool, int, const T&);
ORVANTA_MEMBER_VALUE_TYPES(ORVANTA_INSTANTIATE)
#undef ORVANTA_INSTANTIATE

OperationTrace::OperationTrace(classic_interface::Impl& impl, const char* name)
    : MethodTrace(impl.logger, name, true, kMemberTraceLevel) {}
