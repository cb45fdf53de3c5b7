// A receipt of 100 items with Cyrillic names and one cash payment (100 sales, then the close),
// through the command facade and the byte framing over loopback TCP, against the same bytes on
// a bare blocking socket. The facade's first receipt goes to the in-process register emulator
// and is recorded below the framing; after that a replay peer takes the emulator's place for
// both clients (one thread serving both connections): it reads what the facade wrote and
// answers with what the emulator answered, so the emulator's own time is in neither figure.
// vs_bare is the facade's time for a receipt over the bare time, in interleaved rounds: texts
// converted, commands built, frames checked, answers decoded and exchanges recorded, against
// the bytes alone; a second bare client against the first is the control.
//
// The device-object row sends the same receipt through a device object whose model-parameter
// cache is complete: every sale's text serializer asks it for the model, which it answers
// without a lock or a command, so its vs_bare stays at the facade's own. Its recording begins
// with the cache's load, which the replay peer plays once per connection before the receipts.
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
#include "tests/support/forwarding_link.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/io/tcp_socket_io.hpp"
#include "tools/uri/create_io_layer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kItems = orvanta::bench::kReceiptItems;

// What crossed the link, in order: each write, and the number of bytes read between writes.
struct Conversation {
    struct Step {
        bool write;
        Bytes bytes;  // what the facade wrote, or what it read before its next write
    };
    std::vector<Step> steps;

    void wrote(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        steps.push_back({true, Bytes(p, p + size)});
    }
    void readBytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        if (steps.empty() || steps.back().write) steps.push_back({false, {}});
        steps.back().bytes.insert(steps.back().bytes.end(), p, p + size);
    }
};

// The facade's transport, passing everything to the real one and writing down what moved
// while `recording` points at a conversation.
std::unique_ptr<testsupport::ForwardingLink> recordingLink(const std::string& uri, Conversation*& recording) {
    auto link = std::make_unique<testsupport::ForwardingLink>(orvanta::createIoLayerFromURI(uri));
    link->onWrite = [&recording](const void* data, std::size_t size) {
        if (recording) recording->wrote(data, size);
    };
    link->onRead = [&recording](const void* data, std::size_t size) {
        if (recording) recording->readBytes(data, size);
    };
    return link;
}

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
            if (step.write ? !sendAll(step.bytes.data(), step.bytes.size()) : !receive(step.bytes.size())) return false;
        }
        return true;
    }

private:
    orvanta::bench::BareClient client_;
    Bytes buffer_;
};

orvanta::Amount5 amount5(std::uint64_t value) { return orvanta::toWireNumber<5>(value); }

// The first result that is not 0, or 0.
int sellReceipt(orvanta::NativeFiscalPrinter& printer) {
    const auto one = amount5(1000);  // quantity in thousandths
    std::uint64_t total = 0;
    for (int i = 0; i < kItems; ++i) {
        const std::uint64_t price = 8990 + static_cast<std::uint64_t>(i);  // kopecks
        total += price;
        const auto answer = printer.sale(one, amount5(price), 1, 0, 0, 0, 0, orvanta::bench::receiptItemNames()[static_cast<std::size_t>(i)]);
        if (answer.result != 0) return answer.result;
    }
    const auto none = amount5(0);
    return printer.closeCheck(amount5(total), none, none, none, 0, 0, 0, 0, 0, "Спасибо за покупку!").result;
}

// The emulator's side of a recorded conversation, for every connection at its own place in
// it: takes each write of the client, answers with what the client then read, and starts over
// after the last step at `loopStart` (the steps before it are a prologue played once).
class ReplayPeer {
public:
    explicit ReplayPeer(const Conversation& conversation, std::size_t loopStart = 0)
        : conversation_(conversation),
          loopStart_(loopStart),
          peer_([this](int fd, std::shared_ptr<void>& state) { return serveOne(fd, state); }) {}
    std::uint16_t port() const { return peer_.port(); }

private:
    bool serveOne(int fd, std::shared_ptr<void>& state) {
        if (!state) state = std::make_shared<std::size_t>(0);
        auto& at = *static_cast<std::size_t*>(state.get());
        const auto& steps = conversation_.steps;
        const auto& expected = steps[at].bytes;
        received_.resize(expected.size());
        if (!orvanta::bench::receiveAll(fd, received_.data(), 1)) return false;
        // The facade's connect brings the link into step first: ENQ, answered with NAK.
        if (received_[0] == orvanta::ProtocolV1::ENQ && expected[0] != orvanta::ProtocolV1::ENQ) {
            const std::uint8_t nak = orvanta::ProtocolV1::NAK;
            return orvanta::bench::sendAll(fd, &nak, 1);
        }
        if (!orvanta::bench::receiveAll(fd, received_.data() + 1, received_.size() - 1) || received_ != expected)
            return false;
        const auto next = [&](std::size_t step) { return step + 1 < steps.size() ? step + 1 : loopStart_; };
        at = next(at);
        for (; !steps[at].write; at = next(at)) {
            if (!orvanta::bench::sendAll(fd, steps[at].bytes)) return false;
        }
        return true;
    }

    const Conversation& conversation_;
    std::size_t loopStart_;
    Bytes received_;
    orvanta::bench::LoopbackPeer peer_;
};

std::unique_ptr<orvanta::NativeFiscalPrinter> facadeOver(std::unique_ptr<ventrix::IoLayer> link) {
    auto protocol = std::make_unique<orvanta::ProtocolV1>(std::move(link));
    protocol->setTimeout(std::chrono::seconds(5));
    return std::make_unique<orvanta::NativeFiscalPrinter>(std::move(protocol), false,
                                                          orvanta::emulator::EmulatorSettings().sysAdminPassword);
}

// Receipts through `printer` against the two bare clients at the same place in `receipt`, in
// interleaved rounds: vs_bare, the control (bare against bare) and the receipt's time.
void receiptRounds(benchmark::State& state, orvanta::NativeFiscalPrinter& printer, BareSocket& bare,
                   BareSocket& control, const Conversation& receipt, bool failed) {
    const auto throughFacade = [&] { failed |= sellReceipt(printer) != 0; };
    const auto bareReplay = [&] { failed |= !bare.replay(receipt); };
    const auto controlReplay = [&] { failed |= !control.replay(receipt); };
    for (auto _ : state) {
        const orvanta::bench::Rounds rounds({throughFacade, bareReplay, controlReplay}, 31, 1);
        orvanta::bench::reportRatio(state, "bare", rounds.ratio(0, 1));
        state.counters["control"] = rounds.ratio(2, 1).median;
        state.counters["control_spread"] = rounds.ratio(2, 1).spread;
        state.counters["receipt_ms"] = rounds.medianNanos(0) / 1e6;
    }
    if (failed) state.SkipWithError("a receipt failed");
}

void freshReceipt(benchmark::State& state) {
    // The first receipt, through the emulator, recorded.
    Conversation receipt;
    {
        orvanta::emulator::Emulator emulator;
        const auto endpoint = emulator.listenTcp();
        Conversation* recording = nullptr;
        auto owned = recordingLink(endpoint.uri, recording);
        auto printer = facadeOver(std::move(owned));
        if (printer->connect().result != 0) {
            state.SkipWithError("no connection to the emulator");
            return;
        }
        if (const int r = printer->openSession().result; r != 0) {
            state.SkipWithError(fmt::format("the emulator refused to open the shift: {}", r).c_str());
            return;
        }
        recording = &receipt;
        const int first = sellReceipt(*printer);
        recording = nullptr;
        if (first != 0) {
            state.SkipWithError(fmt::format("the emulator refused the receipt: {}", first).c_str());
            return;
        }
    }
    if (receipt.steps.empty() || !receipt.steps.front().write) {
        state.SkipWithError("the receipt did not begin with a write");
        return;
    }

    // Every receipt after it, against the replay.
    ReplayPeer peer(receipt);
    auto printer = facadeOver(std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", peer.port()));
    if (printer->connect().result != 0) {
        state.SkipWithError("no connection to the replay peer");
        return;
    }
    BareSocket bare(peer.port()), control(peer.port());
    receiptRounds(state, *printer, bare, control, receipt, false);
}

Conversation partOf(const Conversation& whole, std::size_t from, std::size_t to) {
    Conversation part;
    part.steps.assign(whole.steps.begin() + static_cast<std::ptrdiff_t>(from),
                      whole.steps.begin() + static_cast<std::ptrdiff_t>(to));
    return part;
}

void freshDeviceObjectReceipt(benchmark::State& state) {
    // The cache's load and the first receipt, through the emulator, recorded.
    Conversation recorded;
    std::size_t receiptStart = 0;
    {
        orvanta::emulator::Emulator emulator;
        const auto endpoint = emulator.listenTcp();
        Conversation* recording = nullptr;
        auto owned = recordingLink(endpoint.uri, recording);
        orvanta::ZelmorFiscalPrinter device(facadeOver(std::move(owned)));
        if (device.nativePrinter()->connect().result != 0 || device.nativePrinter()->openSession().result != 0) {
            state.SkipWithError("the emulator did not open the shift");
            return;
        }
        recording = &recorded;
        const bool loaded = device.getDeviceProperties().isComplete();
        receiptStart = recorded.steps.size();
        const int first = sellReceipt(*device.nativePrinter());
        recording = nullptr;
        if (!loaded || first != 0 || receiptStart == recorded.steps.size() || !recorded.steps[receiptStart].write) {
            state.SkipWithError("the emulator refused the load or the receipt");
            return;
        }
    }

    ReplayPeer peer(recorded, receiptStart);
    orvanta::ZelmorFiscalPrinter device(facadeOver(std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", peer.port())));
    if (device.nativePrinter()->connect().result != 0 || !device.getDeviceProperties().isComplete()) {
        state.SkipWithError("no load through the replay peer");
        return;
    }
    const Conversation prologue = partOf(recorded, 0, receiptStart);
    const Conversation receipt = partOf(recorded, receiptStart, recorded.steps.size());
    BareSocket bare(peer.port()), control(peer.port());
    const bool failed = !bare.replay(prologue) || !control.replay(prologue);
    receiptRounds(state, *device.nativePrinter(), bare, control, receipt, failed);
}

// In a fresh process with the log-flag word 0: the receipt's own cost, without the log.
void BM_Receipt100ItemsV1_LoggingOff(benchmark::State& state) {
    orvanta::bench::countersFromFreshProcess(state, "FreshReceipt100ItemsV1",
                                             {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

void BM_Receipt100ItemsDeviceObjectV1_LoggingOff(benchmark::State& state) {
    orvanta::bench::countersFromFreshProcess(state, "FreshReceipt100ItemsDeviceObjectV1",
                                             {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (orvanta::bench::inFreshProcess()) {
        benchmark::RegisterBenchmark("FreshReceipt100ItemsV1", freshReceipt)->Iterations(1);
        benchmark::RegisterBenchmark("FreshReceipt100ItemsDeviceObjectV1", freshDeviceObjectReceipt)->Iterations(1);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_Receipt100ItemsV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt100ItemsDeviceObjectV1_LoggingOff)->Iterations(1)->Unit(benchmark::kMillisecond);
