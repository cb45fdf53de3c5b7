// A receipt of 100 items with Cyrillic names and one cash payment (100 sales, then the close),
// through the command facade and the byte framing over loopback TCP to the in-process register
// emulator, against the same bytes on a bare blocking socket to the same emulator. The bytes
// are those the facade moved for its first receipt, recorded below the framing; the bare
// replay writes each piece the facade wrote and reads as many bytes as the facade read before
// its next write, so both drive the emulator through identical receipts. vs_bare is the
// facade's time for a receipt over the bare time: texts converted, commands built, frames
// checked, answers decoded and exchanges recorded, against the bytes alone. The device-object
// row sends the same receipt through a device object whose model-parameter cache is complete:
// every sale's text serializer asks it for the model, and it answers without a lock or a
// command, so its vs_bare stays at the facade's own.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/bench_support.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"
#include "tools/uri/create_io_layer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kItems = 100;

// What crossed the link, in order: each write, and the number of bytes read between writes.
struct Conversation {
    struct Step {
        bool write;
        Bytes bytes;      // a write's bytes
        std::size_t read;  // a read's byte count
    };
    std::vector<Step> steps;

    void wrote(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        steps.push_back({true, Bytes(p, p + size), 0});
    }
    void readBytes(std::size_t size) {
        if (steps.empty() || steps.back().write) steps.push_back({false, {}, 0});
        steps.back().read += size;
    }
};

// The facade's transport, passing everything to the real one and writing down what moved while
// `recording` is on.
class RecordingLink final : public ventrix::IoLayer {
public:
    explicit RecordingLink(std::unique_ptr<ventrix::IoLayer> inner)
        : IoLayer(ventrix::getLogger("RecordingLink"), true, false), inner_(std::move(inner)) {}
    ~RecordingLink() override { close(); }

    Conversation* recording = nullptr;

    void setTimeout(std::chrono::milliseconds value) override {
        IoLayer::setTimeout(value);
        inner_->setTimeout(value);
    }
    bool isNetwork() const override { return inner_->isNetwork(); }
    std::int64_t writeSome(const void* data, std::size_t size) override {
        const auto n = inner_->writeSome(data, size);
        if (recording && n > 0) recording->wrote(data, static_cast<std::size_t>(n));
        return n;
    }
    std::int64_t readSome(void* data, std::size_t size) override {
        const auto n = inner_->readSome(data, size);
        if (recording && n > 0) recording->readBytes(static_cast<std::size_t>(n));
        return n;
    }
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override { return inner_->open(); }
    void doClose() override { inner_->close(); }
    bool doClearInput() override { return inner_->clearInput(); }

private:
    std::unique_ptr<ventrix::IoLayer> inner_;
};

// The bare client of the emulator, replaying a conversation byte for byte.
class BareSocket {
public:
    explicit BareSocket(std::uint16_t port) : client_(port, "no connection to the emulator") {}

    bool sendAll(const std::uint8_t* data, std::size_t size) const {
        return orvanta::bench::sendAll(client_.fd(), data, size);
    }
    bool receive(std::size_t size) {
        buffer_.resize(std::max(buffer_.size(), size));
        return orvanta::bench::receiveAll(client_.fd(), buffer_.data(), size);
    }
    bool replay(const Conversation& conversation) {
        for (const auto& step : conversation.steps) {
            if (step.write ? !sendAll(step.bytes.data(), step.bytes.size()) : !receive(step.read)) return false;
        }
        return true;
    }

private:
    orvanta::bench::BareClient client_;
    Bytes buffer_;
};

orvanta::Amount5 amount5(std::uint64_t value) { return orvanta::toWireNumber<5>(value); }

// The receipt's item names, made once: the facade converts them on every sale.
const std::vector<std::string>& itemNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 1; i <= kItems; ++i) list.push_back(fmt::format("Молоко 3,2% №{} пастеризованное", i));
        return list;
    }();
    return names;
}

// The first result that is not 0, or 0.
int sellReceipt(orvanta::NativeFiscalPrinter& printer) {
    const auto one = amount5(1000);  // quantity in thousandths
    std::uint64_t total = 0;
    for (int i = 0; i < kItems; ++i) {
        const std::uint64_t price = 8990 + static_cast<std::uint64_t>(i);  // kopecks
        total += price;
        const auto answer = printer.sale(one, amount5(price), 1, 0, 0, 0, 0, itemNames()[static_cast<std::size_t>(i)]);
        if (answer.result != 0) return answer.result;
    }
    const auto none = amount5(0);
    return printer.closeCheck(amount5(total), none, none, none, 0, 0, 0, 0, 0, "Спасибо за покупку!").result;
}

// The facade alone, or inside a device object whose model cache is read before the receipt.
void receipt100Items(benchmark::State& state, bool throughDeviceObject) {
    orvanta::emulator::Emulator emulator;
    const auto endpoint = emulator.listenTcp();
    auto owned = std::make_unique<RecordingLink>(orvanta::createIoLayerFromURI(endpoint.uri));
    RecordingLink& link = *owned;
    auto protocol = std::make_unique<orvanta::ProtocolV1>(std::move(owned));
    protocol->setTimeout(std::chrono::seconds(5));
    auto facade = std::make_unique<orvanta::NativeFiscalPrinter>(std::move(protocol), true,
                                                                 emulator.settings().sysAdminPassword);
    std::unique_ptr<orvanta::ZelmorFiscalPrinter> device;
    if (throughDeviceObject) device = std::make_unique<orvanta::ZelmorFiscalPrinter>(std::move(facade));
    orvanta::NativeFiscalPrinter& printer = device ? *device->nativePrinter() : *facade;
    if (printer.connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    if (device && !device->getDeviceProperties().isComplete()) {
        state.SkipWithError("the model parameters could not be read");
        return;
    }
    if (const int r = printer.openSession().result; r != 0) {
        state.SkipWithError(fmt::format("the emulator refused to open the shift: {}", r).c_str());
        return;
    }

    Conversation receipt;
    link.recording = &receipt;
    const int first = sellReceipt(printer);
    link.recording = nullptr;
    if (first != 0) {
        state.SkipWithError(fmt::format("the emulator refused the receipt: {}", first).c_str());
        return;
    }
    BareSocket bare(endpoint.port);
    // Into step, as the facade's connect did.
    const std::uint8_t enq = orvanta::ProtocolV1::ENQ;
    if (!bare.sendAll(&enq, 1) || !bare.receive(1)) {
        state.SkipWithError("the emulator did not answer the bare ENQ");
        return;
    }

    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int result = sellReceipt(printer);
        const auto t1 = Clock::now();
        const bool replayed = bare.replay(receipt);
        const auto t2 = Clock::now();
        if (result != 0 || !replayed) {
            state.SkipWithError(result != 0 ? "a receipt through the facade failed" : "the bare replay failed");
            break;
        }
        ours += t1 - t0;
        baseline += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (baseline.count() > 0 && state.iterations() > 0) {
        state.counters["receipt_ms"] = std::chrono::duration<double, std::milli>(ours).count() / state.iterations();
        state.counters["vs_bare"] = std::chrono::duration<double>(ours) / baseline;
    }
}

void BM_Receipt100ItemsV1(benchmark::State& state) { receipt100Items(state, false); }
void BM_Receipt100ItemsDeviceObjectV1(benchmark::State& state) { receipt100Items(state, true); }

}  // namespace

BENCHMARK(BM_Receipt100ItemsV1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt100ItemsDeviceObjectV1)->UseManualTime()->Unit(benchmark::kMillisecond);
