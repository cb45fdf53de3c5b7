// A 576 x 1200 picture through ZelmorFiscalPrinter::loadImage (reading the BMP, the dots, the
// groups of three lines) into the in-process register emulator's 512-dot buffer, against a
// bare replay of the same 400 upload commands straight through the facade, on the same
// loopback connection. vs_replay is what reading and laying out the picture adds to its
// upload: near 1 when the wire dominates. The second row runs the classic model's LoadImage
// operation (its envelope, the first-line check and the closing short state) against the same
// replay over the operation's own connection.
#include <functional>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/protocol/bits.hpp"
#include "classic/impl/impl.hpp"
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

// The register with a 576-dot buffer of 1200 lines and the picture file, for both rows.
class PictureRegister {
public:
    PictureRegister() : emulator_(buffer512Register()) {
        emulator_.model().with([](emu::RegisterState& s) {
            s.model.flags |= 1ULL << 42;
            s.model.drawLineWidth512 = kLineBytes;
            s.model.drawLineCount512 = kHeight + 1;
        });
        endpoint_ = emulator_.listenTcp();
        const auto pixels = stripes();
        orvanta::test::writeFile(file(), orvanta::test::bmpBytes(pixels, 24));
        groups_ = groupsOf(pixels);
    }
    std::string uri() const { return endpoint_.uri + "&timeout=2000"; }
    std::string file() const { return folder_.path() + "/stripes.bmp"; }
    // The same uploads as the picture's, straight through `facade`.
    void replay(benchmark::State& state, orvanta::NativeFiscalPrinter& facade) const {
        std::uint16_t first = 1;
        for (const auto& group : groups_) {
            if (facade.loadGraphics512(kLineBytes, first, 3, 1, group).result != 0) state.SkipWithError("upload failed");
            first = static_cast<std::uint16_t>(first + 3);
        }
    }

private:
    emu::Emulator emulator_;
    emu::Endpoint endpoint_;
    orvanta::bench::TemporaryFolder folder_;
    std::vector<std::vector<std::uint8_t>> groups_;
};

// The timed loads, then their ratio to the replay in interleaved rounds.
void measure(benchmark::State& state, const std::function<void()>& load, const std::function<void()>& replay) {
    for (auto _ : state) load();
    const auto ratios = orvanta::bench::medianRatio(load, replay);
    state.counters["load_ms"] = ratios.workNanos / 1e6;
    orvanta::bench::reportRatio(state, "replay", {ratios.median, ratios.spread});
}

void BM_LoadImage576x1200(benchmark::State& state) {
    const PictureRegister reg;
    auto device = orvanta::createFiscalPrinter(reg.uri());
    if (device->nativePrinter()->connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const std::string file = reg.file();
    const auto load = [&] {
        if (device->loadImage(file, 1, 1, 0) != kHeight) state.SkipWithError("loadImage failed");
    };
    const auto replay = [&] { reg.replay(state, *device->nativePrinter()); };
    measure(state, load, replay);
}

void BM_ClassicLoadImage576x1200(benchmark::State& state) {
    const PictureRegister reg;
    classic_interface::Impl impl("bench_picture");
    impl.Set_ConnectionURI(reg.uri());
    if (impl.runOperation("Connect", [&] { impl.Connect(); }) != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    impl.FileName.store(reg.file());
    impl.FirstLineNumber.store(1);
    const auto load = [&] {
        if (impl.runOperation("LoadImage", [&] { impl.LoadImage(); }) != 0 || impl.LastLineNumber.get() != kHeight)
            state.SkipWithError("LoadImage failed");
    };
    const auto replay = [&] { reg.replay(state, *impl.device->nativePrinter()); };
    measure(state, load, replay);
}

}  // namespace

BENCHMARK(BM_LoadImage576x1200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClassicLoadImage576x1200)->Unit(benchmark::kMillisecond)->Iterations(3);
