#pragma once
// A register that is still printing the previous command answers 80 and takes the same
// command a little later. Every such retry of the device services goes through here, so that
// none of them spins on the link or waits without end.
#include <chrono>
#include <cstdint>
#include <thread>

#include "device/protocol/printer_protocol.hpp"

namespace orvanta {

inline constexpr std::int32_t kResultPrinterBusy = 80;
inline constexpr std::chrono::milliseconds kBusyPause{50};

// Sends with `send` (which returns an answer record) again after a short pause for as long as
// the register answers 80 and the protocol timeout has not passed since the first attempt;
// the last answer comes back, 80 included, for the caller to judge.
template <class Send>
auto sendWhileBusy(const PrinterProtocol& protocol, Send&& send) {
    const auto deadline = std::chrono::steady_clock::now() + protocol.timeout();
    for (;;) {
        auto answer = send();
        if (answer.result != kResultPrinterBusy || std::chrono::steady_clock::now() >= deadline) return answer;
        std::this_thread::sleep_for(kBusyPause);
    }
}

}  // namespace orvanta
