#pragma once
// Waiting in a test for what the code under test makes true on another thread.
#include <chrono>
#include <thread>

namespace testsupport {

// True once `done()` holds; false when it still does not after `limit`.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace testsupport
