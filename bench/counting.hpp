#pragma once
// Counted figures: heap allocations and system calls.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace benchmark {
class State;
}

namespace orvanta::bench {

// Calls of operator new made by this thread so far. The benchmark program replaces the global
// operator new with one that counts, per thread, and otherwise does what the standard one does.
std::uint64_t allocationsOnThisThread();

// Heap allocations per call of `work`, over `calls` calls.
double allocationsPerCall(const std::function<void()>& work, int calls);

// The number of calls a process started by `syscallsPerCall` makes, from its environment.
int callsAsked();

// System calls per call of the fresh-process benchmark `name`, which makes `callsAsked()`
// calls on the main thread after its set-up: the program runs twice under strace (which
// follows the main thread only, not the peer thread), with two numbers of calls, and the
// difference of the totals is divided by the difference of the calls. Negative when strace
// cannot run here.
double syscallsPerCall(const std::string& name, const std::map<std::string, std::string>& environment);

}  // namespace orvanta::bench
