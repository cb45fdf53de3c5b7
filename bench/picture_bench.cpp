// A 576 x 1200 picture through ZelmorFiscalPrinter::loadImage (reading the BMP, the dots, the
// groups of three lines) into the in-process register emulator's 512-dot buffer, against a
// bare replay of the same 400 upload commands straight through the facade, on the same
// loopback connection. vs_replay is what reading and laying out the picture adds to its
// upload: near 1 when the wire dominates.
#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/protocol/bits.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/picture_files.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr std::uint32_t kWidth = 576;
constexpr std::uint32_t kHeight = 1200;
constexpr std::uint8_t kLineBytes = kWidth / 8;

emu::EmulatorSettings buffer512Register() {
    emu::EmulatorSettings settings;
    settings.framing = emu::Framing::V1;
    return settings;
}

// Diagonal stripes: every line has dots, no two lines alike.
orvanta::test::Pixels stripes() {
    orvanta::test::Pixels pixels(kHeight, std::vector<orvanta::test::Pixel>(kWidth, {255, 255, 255}));
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            if ((x + y) % 16 < 5) pixels[y][x] = {0, 0, 0};
    return pixels;
}

// The upload commands' data, three lines each, the first dot in the lowest bit.
std::vector<std::vector<std::uint8_t>> groupsOf(const orvanta::test::Pixels& pixels) {
    std::vector<std::vector<std::uint8_t>> groups;
    for (std::uint32_t row = 0; row < kHeight; row += 3) {
        std::vector<std::uint8_t> dots(3 * kLineBytes, 0);
        for (std::uint32_t k = 0; k < 3; ++k)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                if (pixels[row + k][x].r == 0) dots[k * kLineBytes + x / 8] |= static_cast<std::uint8_t>(1U << (x % 8));
        groups.push_back(std::move(dots));
    }
    return groups;
}

void BM_LoadImage576x1200(benchmark::State& state) {
    emu::Emulator emulator(buffer512Register());
    emulator.model().with([](emu::RegisterState& s) {
        s.model.flags |= 1ULL << 42;
        s.model.drawLineWidth512 = kLineBytes;
        s.model.drawLineCount512 = kHeight + 1;
    });
    const emu::Endpoint endpoint = emulator.listenTcp();
    auto device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    if (device->nativePrinter()->connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    orvanta::bench::TemporaryFolder folder;
    const std::string file = folder.path() + "/stripes.bmp";
    const auto pixels = stripes();
    orvanta::test::writeFile(file, orvanta::test::bmpBytes(pixels, 24));
    const auto groups = groupsOf(pixels);
    orvanta::NativeFiscalPrinter& facade = *device->nativePrinter();
    const auto load = [&] {
        if (device->loadImage(file, 1, 1, 0) != kHeight) state.SkipWithError("loadImage failed");
    };
    const auto replay = [&] {
        std::uint16_t first = 1;
        for (const auto& group : groups) {
            if (facade.loadGraphics512(kLineBytes, first, 3, 1, group).result != 0) state.SkipWithError("upload failed");
            first = static_cast<std::uint16_t>(first + 3);
        }
    };
    for (auto _ : state) load();
    const auto ratios = orvanta::bench::medianRatio(load, replay);
    state.counters["load_ms"] = ratios.workNanos / 1e6;
    orvanta::bench::reportRatio(state, "replay", {ratios.median, ratios.spread});
}

}  // namespace

BENCHMARK(BM_LoadImage576x1200)->Unit(benchmark::kMillisecond)->Iterations(3);
