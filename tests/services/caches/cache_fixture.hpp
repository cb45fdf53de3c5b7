/*
 * The constructor makes a device on its own emulator, sets both passwords and connects, so a test
 * shapes the register through state() or bench(), then triggers a load and counts the recorded
 * requests.
 */
#pragma once
// A connected device object over an in-process emulator, for the cache and waiting tests.
#include <algorithm>
#include <memory>

#include "tests/support/emulated_device.hpp"

namespace orvanta::test {

class ConnectedDevice {
public:
    explicit ConnectedDevice(emu::Framing framing = emu::Framing::V1) : bench_(framing), device_(bench_.makeDevice()) {
        // The operator's password goes with ordinary commands, as after Connect.
        device_->setPassword(emu::DEFAULT_OPERATOR_PASSWORD);
        device_->setSysAdminPassword(emu::DEFAULT_SYS_ADMIN_PASSWORD);
        EXPECT_EQ(device_->nativePrinter()->connect().result, 0);
    }

    ZelmorFiscalPrinter& device() { return *device_; }
    EmulatedDevice& bench() { return bench_; }
    template <class F>
    auto state(F&& f) {
        return bench_.emulator().model().with(std::forward<F>(f));
    }
    std::size_t count(std::uint16_t code) const { return bench_.requestsOf(code).size(); }
    std::size_t requestCount() const { return bench_.requests().size(); }
    std::vector<emu::RequestRecord> since(std::size_t first) const {
        auto all = bench_.requests();
        // The clamp turns a start beyond the log into an empty result: first 9 with 7 records
        // begins at 7, which is the end.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }

private:
    // Declared before device_, so it exists when makeDevice() runs and is destroyed after the
    // device that talks to it.
    EmulatedDevice bench_;
    std::unique_ptr<ZelmorFiscalPrinter> device_;
};

inline std::vector<std::uint16_t> codesOf(const std::vector<emu::RequestRecord>& records) {
    std::vector<std::uint16_t> codes;
    for (const auto& r : records) codes.push_back(r.code);
    return codes;
}

}  // namespace orvanta::test
