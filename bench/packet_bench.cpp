// Reading one V2 answer of 64 KiB, the largest a packet carries: `readPacket` (unstuffing and
// the CRC check) against the bare limit, a plain loop that copies the same wire bytes out of
// the same in-memory transport in the same pieces. `vs_copy` is readPacket's time over the
// copy loop's, both measured side by side in every iteration.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "device/protocol/base_command.hpp"
#include "device/protocol/command_scope.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"

namespace {

// Serves the same bytes again after every rewind, at most `piece` per read, as a socket hands
// out what has arrived.
class MemoryPeer final : public ventrix::IoLayer {
public:
    MemoryPeer(std::vector<std::uint8_t> bytes, std::size_t piece)
        : IoLayer(ventrix::getLogger("MemoryPeer"), true, false), bytes_(std::move(bytes)), piece_(piece) {}
    ~MemoryPeer() override { close(); }

    void rewind() { next_ = 0; }
    std::size_t size() const { return bytes_.size(); }

    std::int64_t writeSome(const void*, std::size_t size) override { return static_cast<std::int64_t>(size); }
    std::int64_t readSome(void* data, std::size_t size) override {
        const std::size_t n = std::min({size, piece_, bytes_.size() - next_});
        std::memcpy(data, bytes_.data() + next_, n);
        next_ += n;
        return static_cast<std::int64_t>(n);
    }
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override { return true; }
    void doClose() override {}

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t piece_;
    std::size_t next_ = 0;
};

constexpr std::size_t kDataSize = 65533;  // LEN counts SEQ too and stops at 0xFFFF
constexpr std::size_t kPiece = 4096;

// Start byte, then LEN, SEQ, the data and the CRC, stuffed: random data carries the start and
// escape bytes about as often as a picture or an archive read does.
std::vector<std::uint8_t> answerPacket() {
    std::mt19937 random(64);
    std::vector<std::uint8_t> body{0xFF, 0xFF, 0x01, 0x00};  // LEN = SEQ + data, SEQ 1
    for (std::size_t i = 0; i < kDataSize; ++i) body.push_back(static_cast<std::uint8_t>(random()));
    const std::uint16_t crc = orvanta::ProtocolV2::crc16(body, 0xFFFF);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    std::vector<std::uint8_t> packet{orvanta::ProtocolV2::START};
    orvanta::ProtocolV2::stuff(body, packet);
    return packet;
}

void BM_ReadPacket64KiB(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto owned = std::make_unique<MemoryPeer>(answerPacket(), kPiece);
    MemoryPeer& peer = *owned;
    orvanta::ProtocolV2 protocol(std::move(owned));
    peer.open();
    const orvanta::BaseCommand command(0xFC);
    orvanta::ByteStream stream(orvanta::ProtocolV2::bufferSizeV2);
    std::vector<std::uint8_t> copy(peer.size());

    Clock::duration ours{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        peer.rewind();
        for (std::size_t got = 0; got < copy.size();)
            got += static_cast<std::size_t>(peer.read(copy.data() + got, copy.size() - got));
        benchmark::DoNotOptimize(copy.data());
        const auto t1 = Clock::now();
        peer.rewind();
        orvanta::BaseResponse answer;
        orvanta::CommandScope scope(command, protocol, answer, std::chrono::seconds(5), stream);
        const int result = protocol.readPacket(-1, scope);
        benchmark::DoNotOptimize(result);
        const auto t2 = Clock::now();
        if (result != 0) {
            state.SkipWithError("readPacket refused the packet");
            break;
        }
        bare += t1 - t0;
        ours += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
    if (bare.count() > 0) state.counters["vs_copy"] = std::chrono::duration<double>(ours) / bare;
}

}  // namespace

BENCHMARK(BM_ReadPacket64KiB)->UseManualTime()->Unit(benchmark::kMicrosecond);
