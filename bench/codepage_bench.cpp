// Code-page and hexadecimal-text throughput on 1 MiB of receipt-like text, mixed Cyrillic and
// ASCII. Each figure is in bytes of input per second, with two ratios measured in the same run:
// against glibc iconv doing the same conversion on the same input (where iconv has one) and
// against a plain copy of the input.
#include <iconv.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/codepage/code_pages.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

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

// Input bytes per second of `work` on an input of `size` bytes, timed for about 200 ms.
double throughput(std::size_t size, const std::function<void()>& work) {
    using clock = std::chrono::steady_clock;
    work();
    std::size_t runs = 0;
    const auto start = clock::now();
    auto now = start;
    do {
        work();
        ++runs;
        now = clock::now();
    } while (now - start < std::chrono::milliseconds(200));
    return static_cast<double>(size) * runs / std::chrono::duration<double>(now - start).count();
}

double copyThroughput() {
    static const double figure = [] {
        const auto& input = mixedUtf8();
        std::string out(input.size(), '\0');
        return throughput(input.size(), [&] {
            std::memcpy(out.data(), input.data(), input.size());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }();
    return figure;
}

template <typename Work>
void measure(benchmark::State& state, std::size_t inputSize, Work work, double iconvFigure) {
    for (auto _ : state) benchmark::DoNotOptimize(work());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputSize));
    const double ours = throughput(inputSize, [&] { benchmark::DoNotOptimize(work()); });
    // Time ratios, as every figure of the benchmark is: ours over the reference's.
    state.counters["vs_copy"] = copyThroughput() / ours;
    if (iconvFigure > 0) state.counters["vs_iconv"] = iconvFigure / ours;
}

void BM_Utf8ToCp1251(benchmark::State& state) {
    const auto& input = mixedUtf8();
    IconvRun iconv("CP1251", "UTF-8");
    const double reference = throughput(input.size(), [&] { benchmark::DoNotOptimize(iconv(input)); });
    measure(state, input.size(), [&] { return ventrix::utf8ToCp1251(input); }, reference);
}

void BM_Cp1251ToUtf8(benchmark::State& state) {
    const auto& input = mixedCp1251();
    IconvRun iconv("UTF-8", "CP1251");
    const double reference = throughput(input.size(), [&] { benchmark::DoNotOptimize(iconv(input)); });
    measure(state, input.size(), [&] { return ventrix::cp1251ToUtf8(input); }, reference);
}

void BM_Cp1251ToCp866(benchmark::State& state) {
    const auto& input = mixedCp1251();
    IconvRun iconv("CP866", "CP1251");  // refuses the few bytes without a CP866 place; fine here
    const double reference = throughput(input.size(), [&] { benchmark::DoNotOptimize(iconv(input)); });
    measure(state, input.size(), [&] { return ventrix::cp1251ToCp866(input); }, reference);
}

void BM_IconvUtf8ToCp1251(benchmark::State& state) {
    const auto& input = mixedUtf8();
    IconvRun iconv("CP1251", "UTF-8");
    measure(state, input.size(), [&] { return iconv(input); }, 0);
}

void BM_IconvCp1251ToUtf8(benchmark::State& state) {
    const auto& input = mixedCp1251();
    IconvRun iconv("UTF-8", "CP1251");
    measure(state, input.size(), [&] { return iconv(input); }, 0);
}

void BM_ToHexString(benchmark::State& state) {
    const auto& input = randomBytes();
    measure(state, input.size(), [&] { return ventrix::toHexString(input, false, true); }, 0);
}

void BM_HexToBytes(benchmark::State& state) {
    const auto& input = spacedHex();
    measure(state, input.size(), [&] { return ventrix::hexToBytes(input); }, 0);
}

}  // namespace

BENCHMARK(BM_Utf8ToCp1251)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8ToCp1251)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1251ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvCp1251ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1251ToCp866)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToHexString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexToBytes)->Unit(benchmark::kMillisecond);
