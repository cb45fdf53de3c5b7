/*
 * Replaces the process's `getaddrinfo` with one that delays a single host name and forwards other
 * lookups. Atomic counters and an atomic delay link the threads doing lookups with the test that
 * steers and watches them.
 */
#include "tests/support/slow_lookup.hpp"

#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace testsupport {
namespace {

std::atomic<long long> delayMs{5000};
std::atomic<int> startedCount{0};
std::atomic<int> answeredCount{0};

using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

Lookup systemLookup() {
    // RTLD_NEXT picks the definition after this binary's own; a plain call by name would come back
    // to the replacement and recurse.
    static const auto next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next;
}

}  // namespace

void SlowLookup::setDelay(std::chrono::milliseconds delay) { delayMs = delay.count(); }
int SlowLookup::started() { return startedCount; }
int SlowLookup::answered() { return answeredCount; }

bool SlowLookup::waitForStarted(int count, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (startedCount < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using testsupport::SlowLookup;
    if (node != nullptr && std::strcmp(node, SlowLookup::kHost) == 0) {
        // Counted before the sleep, so `waitForStarted` can return while the lookup is still
        // pending.
        ++testsupport::startedCount;
        std::this_thread::sleep_for(std::chrono::milliseconds(testsupport::delayMs.load()));
        // A numeric address needs no name server, so the delay above governs the timing.
        const int answer = testsupport::systemLookup()("127.0.0.1", service, hints, result);
        ++testsupport::answeredCount;
        return answer;
    }
    return testsupport::systemLookup()(node, service, hints, result);
}
