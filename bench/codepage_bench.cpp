// Code-page and hexadecimal-text conversions of 1 MiB of receipt-like text, mixed Cyrillic and
// ASCII, against glibc iconv doing the same conversion of the same input (where iconv has one)
// or a plain copy of it, in interleaved rounds.
#include <iconv.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

namespace bench = orvanta::bench;

const std::string& mixedUtf8() {
    static const std::string text = [] {
        std::mt19937 random(5);
        const std::vector<std::string> pieces{"Молоко 3,2% ", "1 шт. ", "x 89.90 ", "= 89.90\r\n", "ИТОГО ",
                                              "Cash ", "НДС 20% ", "№ 0042 ", "Ёлка ", "ok "};
        std::string s;
        while (s.size() < (1u << 20)) s += pieces[random() % pieces.size()];
        return s;
    }();
    return text;
}

const std::string& mixedCp1251() {
    static const std::string text = ventrix::utf8ToCp1251(mixedUtf8(), nullptr, 0);
    return text;
}

const std::vector<std::uint8_t>& randomBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::mt19937 random(9);
        std::vector<std::uint8_t> b(1u << 20);
        for (auto& x : b) x = static_cast<std::uint8_t>(random());
        return b;
    }();
    return bytes;
}

const std::string& spacedHex() {
    static const std::string text = ventrix::toHexString(randomBytes(), false, true);
    return text;
}

// iconv over a whole text, into a buffer kept between calls.
class IconvRun {
public:
    IconvRun(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvRun() { iconv_close(cd_); }
    std::size_t operator()(const std::string& text) {
        out_.resize(text.size() * 3);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(text.data());
        char* dst = out_.data();
        std::size_t srcLeft = text.size(), dstLeft = out_.size();
        iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        return out_.size() - dstLeft;
    }

private:
    iconv_t cd_;
    std::string out_;
};

// `work` against `reference` on an input of `size` bytes, in 21 interleaved rounds of one
// conversion each: vs_<name> is the median of the per-round time ratios.
template <typename Work, typename Reference>
void measure(benchmark::State& state, std::size_t inputSize, Work work, const char* name, Reference reference) {
    for (auto _ : state) benchmark::DoNotOptimize(work());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputSize));
    const bench::Rounds rounds({[&] { benchmark::DoNotOptimize(work()); }, [&] { benchmark::DoNotOptimize(reference()); }},
                               21, 1);
    bench::reportRatio(state, name, rounds.ratio(0, 1));
    state.counters["conversion_ms"] = rounds.medianNanos(0) / 1e6;
}

// A plain copy of the input: the least any conversion of it can cost.
auto copyOf(const std::string& input) {
    return [&input, out = std::string(input.size(), '\0')]() mutable {
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::ClobberMemory();
        return out.data();
    };
}

void BM_Utf8ToCp1251(benchmark::State& state) {
    const auto& input = mixedUtf8();
    IconvRun iconv("CP1251", "UTF-8");
    measure(state, input.size(), [&] { return ventrix::utf8ToCp1251(input); }, "iconv", [&] { return iconv(input); });
}

// The command facade's conversion of every text field: UTF-8 to Windows-1251, marking what
// the code page lacks. iconv converts the same text (it has nothing to mark).
void BM_ToDeviceText(benchmark::State& state) {
    const auto& input = mixedUtf8();
    IconvRun iconv("CP1251", "UTF-8");
    measure(state, input.size(), [&] { return orvanta::toDeviceText(input); }, "iconv", [&] { return iconv(input); });
}

void BM_Cp1251ToUtf8(benchmark::State& state) {
    const auto& input = mixedCp1251();
    IconvRun iconv("UTF-8", "CP1251");
    measure(state, input.size(), [&] { return ventrix::cp1251ToUtf8(input); }, "iconv", [&] { return iconv(input); });
}

void BM_Cp1251ToCp866(benchmark::State& state) {
    const auto& input = mixedCp1251();
    IconvRun iconv("CP866", "CP1251");  // refuses the few bytes without a CP866 place; fine here
    measure(state, input.size(), [&] { return ventrix::cp1251ToCp866(input); }, "iconv", [&] { return iconv(input); });
}

void BM_Utf8ToCp1251Copy(benchmark::State& state) {
    const auto& input = mixedUtf8();
    measure(state, input.size(), [&] { return ventrix::utf8ToCp1251(input); }, "copy", copyOf(input));
}

void BM_ToHexString(benchmark::State& state) {
    const auto& input = randomBytes();
    static const std::string asText(input.begin(), input.end());
    measure(state, input.size(), [&] { return ventrix::toHexString(input, false, true); }, "copy", copyOf(asText));
}

void BM_HexToBytes(benchmark::State& state) {
    const auto& input = spacedHex();
    measure(state, input.size(), [&] { return ventrix::hexToBytes(input); }, "copy", copyOf(input));
}

}  // namespace

BENCHMARK(BM_Utf8ToCp1251)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDeviceText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1251ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1251ToCp866)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1251Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToHexString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexToBytes)->Unit(benchmark::kMillisecond);
