#pragma once
// The call trace of the exported members, on the instance's logger.
//
// A member opens one `MethodTrace` for the length of its call. The scope writes the entry
// line, the member's name with its argument between grave accents in parentheses, and when
// the call ends one exit line: "Name() ok", "Name() -> `result`" for a getter that handed
// its result in, or "Name() fail" while an exception leaves the member (nothing then when the
// failure line is suppressed, as for operations, whose failure handlers write their own).
// Each line is built only when it will be written: the logger's level admits the scope's and
// its sink writes somewhere (not the null sink). Otherwise nothing is built or formatted.
#include <memory>
#include <string>

#include "classic/classic_interface.h"
#include "classic/trace_text.hpp"

namespace spdlog {
class logger;
}

// The level of every member's trace lines (spdlog's trace).
inline constexpr int kMemberTraceLevel = 0;

class MethodTrace {
public:
    using Logger = std::shared_ptr<spdlog::logger>;

    // The scope of a member without argument, or of one whose argument is a secret.
    MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level);
    // The scope of a member with one argument, instantiated for each of the value types.
    template <class T>
    MethodTrace(const Logger& logger, const char* name, bool suppressFail, int level, const T& argument);
    // Writes the exit line; a failure to log is swallowed, so it never throws.
    ~MethodTrace();
    MethodTrace(const MethodTrace&) = delete;
    MethodTrace& operator=(const MethodTrace&) = delete;

    // The exit line becomes "Name() -> text". Makes no level test and writes nothing.
    void setResult(std::string text) noexcept {
        result = std::move(text);
        hasResult = true;
    }

    // Whether a line of this scope would be written now: a getter asks before it makes the
    // text of its result.
    bool written() const noexcept;

private:
    void writeEntry(std::string_view text) const;

    // Not owned: the implementation object outlives every call on it.
    const Logger& logger;
    // A literal: outlives the scope.
    const char* name;
    bool suppressFail;
    int level;
    std::string result;
    bool hasResult = false;
    // Exceptions in flight when the call began. An exit with more in flight is a failure; a
    // call made from a destructor during unwinding that returns normally is not.
    int uncaughtAtEntry;
};

// The trace hook of an operation for `Impl::runOperation`, which builds it after beginning
// the call and destroys it, before ending the call, when the body is done: the entry line on
// the way in, the ok line on success, nothing on failure (the failure handler logs).
//
//     int classic_interface::Beep() { return impl->runOperation<OperationTrace>("Beep", [this] { impl->Beep(); }); }
class OperationTrace : public MethodTrace {
public:
    OperationTrace(classic_interface::Impl& impl, const char* name);
};
