/*
 * Times one receipt through three clients of the same emulator: the implementation object, a
 * command facade and a second facade. A failed connection or day opening ends the benchmark before
 * any timing, while a failing receipt is only noted and reported once the rounds are over.
 */
#include "bench/impl_rounds.hpp"

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"

namespace orvanta::bench {

namespace {

constexpr int kRounds = 15;

}  // namespace

// Connects before handing the device over, so a non-null result has already answered with result
// 0.
std::unique_ptr<ZelmorFiscalPrinter> connectedDevice(const std::string& uri) {
    auto device = createFiscalPrinter(uri);
    if (device->nativePrinter()->connect().result != 0) return nullptr;
    return device;
}

void implAgainstFacadeRounds(benchmark::State& state, emulator::Framing framing, const ImplReceipt& throughImpl,
                             const FacadeReceipt& throughFacade) {
    emulator::EmulatorSettings settings;
    settings.framing = framing;
    // Declared ahead of the three clients, so it is destroyed after them.
    emulator::Emulator emulator(settings);
    const std::string uri = emulator.listenTcp().uri + "&timeout=5000";

    auto impl = std::make_unique<classic_interface::Impl>("bench");
    impl->device = connectedDevice(uri);
    auto facadeDevice = connectedDevice(uri);
    auto controlDevice = connectedDevice(uri);
    if (!impl->device || !facadeDevice || !controlDevice) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    // Both callbacks append here and nothing in this function empties it; throughImpl has to clear
    // it, or names pile up from round to round.
    std::vector<std::string> recorded;
    impl->setPropertyChangedCallback([&](const std::string& name) { recorded.push_back(name); });
    impl->setPropertyTouchedCallback([&](const std::string& name) { recorded.push_back(name); });
    if (impl->runOperation("OpenSession", [&] { impl->OpenSession(); }) != 0) {
        state.SkipWithError("the emulator did not open the day");
        return;
    }

    // The |= keeps an early failure from being hidden by later successes.
    bool failed = false;
    const auto implRound = [&] { failed |= throughImpl(*impl, recorded) != 0; };
    const auto facadeRound = [&] { failed |= throughFacade(*facadeDevice->nativePrinter()) != 0; };
    const auto controlRound = [&] { failed |= throughFacade(*controlDevice->nativePrinter()) != 0; };
    for (auto _ : state) {
        // The order fixes the indexes below: 0 implementation, 1 facade, 2 control.
        const Rounds rounds({implRound, facadeRound, controlRound}, kRounds, 1);
        reportRatio(state, "facade", rounds.ratio(0, 1));
        state.counters["control"] = rounds.ratio(2, 1).median;
        state.counters["control_spread"] = rounds.ratio(2, 1).spread;
        state.counters["receipt_ms"] = rounds.medianNanos(0) / 1e6;
    }
    if (failed) state.SkipWithError("a receipt failed");
}

}  // namespace orvanta::bench
