// Wrapped text printing: PrintStringWithWrap of a 64 KiB text through the implementation
// object (inside the operation envelope), against the same 0x2F pieces sent straight through
// printBasicLineWithFontRaw, in both framings, against one in-process register emulator over
// loopback TCP. vs_raw_pieces is what the classic model adds to the pieces themselves: the
// conversion, the cut and the answer's writes. vs_8KiB is the same operation on 64 KiB over
// 8 KiB: about 8 while the cut is linear in the text. A second facade client against the
// first is the control.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "bench/impl_rounds.hpp"
#include "classic/impl/impl.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace bench = orvanta::bench;
namespace emu = orvanta::emulator;
using Impl = classic_interface::Impl;

constexpr std::size_t kLongText = 64 * 1024;
constexpr std::size_t kShortText = 8 * 1024;
constexpr int kRounds = 9;
constexpr std::uint8_t kFont = 1;

// Cyrillic and Latin words, so that the conversion has work to do; `bytes` long once
// converted (one byte a character).
std::string textOf(std::size_t bytes) {
    static const std::string kWords[] = {"Молоко ", "bread ", "Сыр ", "apples ", "Кефир "};
    std::string text;
    std::size_t converted = 0;
    for (std::size_t i = 0; converted < bytes; ++i) {
        const std::string& word = kWords[i % 5];
        text += word;
        converted += orvanta::toDeviceText(word).size();
    }
    return text;
}

// The 0x2F pieces the wrapped printing sends for `text` in the font's width.
std::vector<std::string> piecesOf(const std::string& text, std::size_t width) {
    const std::string converted = orvanta::toDeviceText(text);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < converted.size(); at += width) pieces.push_back(converted.substr(at, width));
    return pieces;
}

void wrapRounds(benchmark::State& state, emu::Framing framing) {
    emu::EmulatorSettings settings;
    settings.framing = framing;
    emu::Emulator emulator(settings);
    const std::string uri = emulator.listenTcp().uri + "&timeout=5000";

    auto impl = std::make_unique<Impl>("bench");
    impl->device = bench::connectedDevice(uri);
    auto facadeDevice = bench::connectedDevice(uri);
    auto controlDevice = bench::connectedDevice(uri);
    if (!impl->device || !facadeDevice || !controlDevice) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const auto& fonts = impl->device->getDeviceProperties().getFonts();
    if (fonts.empty()) {
        state.SkipWithError("the emulator named no fonts");
        return;
    }
    const std::size_t width = orvanta::DeviceProperties::charsPerLine(fonts[kFont - 1]);
    const std::string longText = textOf(kLongText);
    const std::string shortText = textOf(kShortText);
    const auto pieces = piecesOf(longText, width);
    const std::uint8_t flags = impl->printFlags();

    bool failed = false;
    const auto wrapped = [&](const std::string& text) {
        impl->StringForPrinting.store(text);
        failed |= impl->runOperation("PrintStringWithWrap", [&] { impl->PrintStringWithWrap(); }) != 0;
    };
    const auto raw = [&](orvanta::NativeFiscalPrinter& printer) {
        for (const auto& piece : pieces) failed |= printer.printBasicLineWithFontRaw(flags, kFont, piece).result != 0;
    };
    for (auto _ : state) {
        const bench::Rounds rounds({[&] { wrapped(longText); }, [&] { raw(*facadeDevice->nativePrinter()); },
                                    [&] { wrapped(shortText); }, [&] { raw(*controlDevice->nativePrinter()); }},
                                   kRounds, 1);
        bench::reportRatio(state, "raw_pieces", rounds.ratio(0, 1));
        bench::reportRatio(state, "8KiB", rounds.ratio(0, 2));
        state.counters["control"] = rounds.ratio(3, 1).median;
        state.counters["control_spread"] = rounds.ratio(3, 1).spread;
        state.counters["wrap_ms"] = rounds.medianNanos(0) / 1e6;
    }
    state.counters["pieces"] = static_cast<double>(pieces.size());
    if (failed) state.SkipWithError("a print failed");
}

void freshWrapV1(benchmark::State& state) { wrapRounds(state, emu::Framing::V1); }
void freshWrapV2(benchmark::State& state) { wrapRounds(state, emu::Framing::V2); }

// In a fresh process with the log-flag word 0: the printing's own cost, without the log.
void BM_PrintStringWithWrap64KiBV1_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshPrintStringWithWrapV1",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

void BM_PrintStringWithWrap64KiBV2_LoggingOff(benchmark::State& state) {
    bench::countersFromFreshProcess(state, "FreshPrintStringWithWrapV2",
                                    {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshPrintStringWithWrapV1", freshWrapV1)->Iterations(1);
        benchmark::RegisterBenchmark("FreshPrintStringWithWrapV2", freshWrapV2)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_PrintStringWithWrap64KiBV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintStringWithWrap64KiBV2_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
