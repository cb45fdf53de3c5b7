#pragma once
// The system resolver of a test binary that links orvanta_slow_lookup, slow for one name: the
// binary's own `getaddrinfo` stands in front of the C library's, and a lookup of `kHost`
// sleeps for the delay set (5 s unless set otherwise), then answers as for 127.0.0.1. Every
// other name goes to the C library's resolver at once. So the code under test meets a name
// server that answers late through the platform's own lookup function, unchanged.
#include <chrono>

namespace testsupport {

class SlowLookup {
public:
    static constexpr const char* kHost = "slow-lookup.test";

    static void setDelay(std::chrono::milliseconds delay);
    // Lookups of `kHost` started, and those that have answered.
    static int started();
    static int answered();
    // True once `count` lookups of `kHost` have started; false after the timeout.
    static bool waitForStarted(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

}  // namespace testsupport
