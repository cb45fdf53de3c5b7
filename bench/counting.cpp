/*
 * Replaces the program's global allocation operators with versions that count on a per-thread
 * counter, and derives from it the heap allocations per call of a piece of work. System calls are
 * counted from outside instead: the running executable is started again under strace at two call
 * counts, handed over in an environment variable that callsAsked reads back in the child. The
 * difference of the two totals gives the cost per call.
 */
#include "bench/counting.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "bench/bench_support.hpp"

namespace {

thread_local std::uint64_t allocations = 0;

void* allocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// aligned_alloc is given a whole multiple of the alignment, so the size is rounded up: 20 bytes at
// alignment 16 become 32.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
// Memory from malloc and from aligned_alloc is both released by free, so every form of delete can
// share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace orvanta::bench {

std::uint64_t allocationsOnThisThread() { return allocations; }

double allocationsPerCall(const std::function<void()>& work, int calls) {
    work();  // the first call may grow what later calls reuse
    const std::uint64_t before = allocations;
    for (int i = 0; i < calls; ++i) work();
    return static_cast<double>(allocations - before) / calls;
}

int callsAsked() {
    const char* value = std::getenv("ORVANTA_BENCH_CALLS");
    return value ? std::atoi(value) : 1000;
}

namespace {

// The "total" line of strace -c: "100.00 0.000210 7 29 1 total", calls fourth.
long straceTotal(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.find("total") != std::string::npos) last = line;
    }
    // Without a total line the first read fails and the later ones leave calls at -1, which
    // callers take as failure.
    std::istringstream fields(last);
    std::string percent, seconds, perCall;
    long calls = -1;
    fields >> percent >> seconds >> perCall >> calls;
    return calls;
}

long tracedRun(const std::string& name, std::map<std::string, std::string> environment, int calls) {
    const TemporaryFolder folder;
    const std::string summary = folder.path() + "/strace.txt";
    environment["ORVANTA_BENCH_CALLS"] = std::to_string(calls);
    // Inherited log settings are dropped first; the caller's environment, appended after, can set
    // them again.
    std::string command = "env -u ORVANTA_LOG_FLAGS -u ORVANTA_DEBUG_CONSOLE -u ORVANTA_LOG_PATH ORVANTA_BENCH_FRESH_PROCESS=1";
    for (const auto& [key, value] : environment) command += " " + key + "='" + value + "'";
    // The pid is written out because /proc/self would mean strace itself there. The anchored
    // filter accepts name or name/..., not longer names.
    command += " strace -c -o " + summary + " /proc/" + std::to_string(::getpid()) + "/exe --benchmark_filter='^" +
               name + "(/|$)' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    return straceTotal(summary);
}

}  // namespace

// Start-up and set-up cost the same in both runs and cancel out: totals of 1000 and 5000 give 4000
// / 2000 = 2 per call.
double syscallsPerCall(const std::string& name, const std::map<std::string, std::string>& environment) {
    constexpr int few = 200, many = 2200;
    const long a = tracedRun(name, environment, few);
    const long b = tracedRun(name, environment, many);
    if (a < 0 || b < 0) return -1;
    return static_cast<double>(b - a) / (many - few);
}

}  // namespace orvanta::bench
