#pragma once
// The global allocation functions of a test binary that links orvanta_failing_allocation,
// which fail on demand: an allocation that cannot be had is made to happen at a chosen point,
// with the code under test unchanged. The failure strikes only the thread that armed it, once
// (throwing std::bad_alloc, or null from the nothrow forms); every allocation after it succeeds
// again, as after a passing shortage of memory.
//
//     testsupport::everyAllocationFailing([&] { ... the code under test ... },
//                                         [&](bool struck) { ... what it left ... });
#include <cstddef>

namespace testsupport {

class FailingAllocation {
public:
    // The nth allocation of this thread from now on fails (1: the next one).
    explicit FailingAllocation(long nth);
    // Disarms, whether or not the failure struck.
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the failure has struck.
    static bool struck();
};

// Runs `attempt` once with each allocation it makes failing in turn: the first, then the
// second, and so on, until a run ends without the failure striking (every allocation of the
// attempt has then been refused once). After each run `check` is called with whether the
// failure struck, with nothing armed. Returns the number of allocations the attempt makes.
template <class Attempt, class Check>
long everyAllocationFailing(Attempt&& attempt, Check&& check) {
    for (long nth = 1;; ++nth) {
        bool struck = false;
        {
            const FailingAllocation failing(nth);
            attempt();
            struck = FailingAllocation::struck();
        }
        check(struck);
        if (!struck) return nth - 1;
    }
}

}  // namespace testsupport
