// Reading one V2 answer of 1 KiB to 64 KiB (the largest a packet carries): `readPacket`
// (unstuffing and the CRC check) against a reference reader written here, both taking the same
// wire bytes out of the same in-memory transport in the same pieces of 4 KiB, in interleaved
// rounds; with the byte trace off, and on (to the process's sink: scripts/bench runs the main
// process on the null sink, so no trace line is made). And the 64 KiB answer with its trace
// written to the default log file, against the trace off, in a fresh process.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/crc.hpp>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include "bench/bench_support.hpp"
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
    MemoryPeer(std::vector<std::uint8_t> bytes, std::size_t piece, bool trace,
               std::shared_ptr<spdlog::logger> logger = ventrix::getLogger("MemoryPeer"))
        : IoLayer(std::move(logger), true, trace), bytes_(std::move(bytes)), piece_(piece) {}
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

constexpr std::size_t kPiece = 4096;

// Start byte, then LEN, SEQ, the data and the CRC, stuffed: random data carries the start and
// escape bytes about as often as a picture or an archive read does.
std::vector<std::uint8_t> answerPacket(std::size_t dataSize) {
    std::mt19937 random(64);
    const auto length = static_cast<std::uint16_t>(dataSize + 2);  // LEN counts SEQ too
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0x01, 0x00};
    for (std::size_t i = 0; i < dataSize; ++i) body.push_back(static_cast<std::uint8_t>(random()));
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> whole;
    whole.process_bytes(body.data(), body.size());
    body.push_back(static_cast<std::uint8_t>(whole.checksum()));
    body.push_back(static_cast<std::uint8_t>(whole.checksum() >> 8));
    std::vector<std::uint8_t> packet{orvanta::ProtocolV2::START};
    orvanta::ProtocolV2::stuff(body, packet);
    return packet;
}

// The reference reader, written here and not in the framing: the same pieces from the same
// transport, unstuffed byte by byte into a buffer of its own, then boost's table CRC over it.
bool referenceRead(MemoryPeer& peer, std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out) {
    std::size_t got = 0;
    for (std::int64_t n; got < raw.size() && (n = peer.readSome(raw.data() + got, raw.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    std::size_t size = 0;
    for (std::size_t i = 1; i < got; ++i) {
        if (raw[i] == orvanta::ProtocolV2::ESCAPE) {
            out[size++] = raw[++i] == orvanta::ProtocolV2::ESCAPED_START ? orvanta::ProtocolV2::START
                                                                         : orvanta::ProtocolV2::ESCAPE;
        } else {
            out[size++] = raw[i];
        }
    }
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(out.data(), size - 2);
    return crc.checksum() == (out[size - 2] | out[size - 1] << 8);
}

// One answer of `dataSize` bytes read again and again from its own in-memory transport: by
// `readPacket`, or by the reference. With `trace`, the transport writes its byte trace (merged,
// as TCP does), and a one-byte write after each answer logs what the reads collected, as the
// next request would.
class PacketReader {
public:
    PacketReader(std::size_t dataSize, bool trace, std::shared_ptr<spdlog::logger> logger = ventrix::getLogger("MemoryPeer"))
        : owned_(std::make_unique<MemoryPeer>(answerPacket(dataSize), kPiece, trace, std::move(logger))),
          peer_(*owned_),
          protocol_(std::move(owned_)),
          stream_(orvanta::ProtocolV2::bufferSizeV2),
          raw_(peer_.size()),
          out_(peer_.size()),
          trace_(trace) {
        peer_.open();
    }

    void ours() {
        peer_.rewind();
        orvanta::BaseResponse answer;
        orvanta::CommandScope scope(command_, protocol_, answer, std::chrono::seconds(5), stream_);
        failed_ |= protocol_.readPacket(-1, scope) != 0;
        if (trace_) peer_.write(&kNext, 1);
    }
    void reference() {
        peer_.rewind();
        failed_ |= !referenceRead(peer_, raw_, out_);
    }
    bool failed() const { return failed_; }

private:
    static constexpr std::uint8_t kNext = 0x8F;
    std::unique_ptr<MemoryPeer> owned_;
    MemoryPeer& peer_;
    orvanta::ProtocolV2 protocol_;
    const orvanta::BaseCommand command_{0xFC};
    orvanta::ByteStream stream_;
    std::vector<std::uint8_t> raw_, out_;
    bool trace_;
    bool failed_ = false;
};

int callsFor(std::size_t dataSize) { return static_cast<int>(std::max<std::size_t>(1, (1u << 20) / dataSize)); }

// Takes every line and drops it: a sink that writes, as far as the trace can tell, without the
// cost of a file.
class DroppingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override { benchmark::DoNotOptimize(msg.payload.data()); }
    void flush_() override {}
};

// `readPacket` against the reference, in interleaved rounds; with `lines` the trace goes to a
// sink that takes its lines (else to the process's), and the same read with the trace off
// runs in the same rounds (vs_trace_off: what making the trace lines costs).
void readPacketOf(benchmark::State& state, std::size_t dataSize, bool trace, bool lines = false) {
    auto logger = lines ? std::make_shared<spdlog::logger>("MemoryPeer", std::make_shared<DroppingSink>())
                        : ventrix::getLogger("MemoryPeer");
    PacketReader reader(dataSize, trace, std::move(logger));
    PacketReader untraced(dataSize, false);
    const auto ours = [&] { reader.ours(); };
    const auto reference = [&] { reader.reference(); };
    const auto withoutTrace = [&] { untraced.ours(); };
    for (auto _ : state) ours();
    std::vector<std::function<void()>> contenders{ours, reference};
    if (lines) contenders.push_back(withoutTrace);
    const orvanta::bench::Rounds rounds(contenders, 21, callsFor(dataSize));
    if (reader.failed() || untraced.failed()) state.SkipWithError("a packet was refused");
    orvanta::bench::reportRatio(state, "reference", rounds.ratio(0, 1));
    if (lines) orvanta::bench::reportRatio(state, "trace_off", rounds.ratio(0, 2));
    state.counters["ns_per_byte"] = rounds.medianNanos(0) / static_cast<double>(dataSize);
    state.counters["reference_ns_per_byte"] = rounds.medianNanos(1) / static_cast<double>(dataSize);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dataSize));
}

void BM_ReadPacket(benchmark::State& state) { readPacketOf(state, static_cast<std::size_t>(state.range(0)), false); }
void BM_ReadPacketTraced(benchmark::State& state) { readPacketOf(state, static_cast<std::size_t>(state.range(0)), true); }
void BM_ReadPacketTracedLinesTaken(benchmark::State& state) {
    readPacketOf(state, static_cast<std::size_t>(state.range(0)), true, true);
}

// The largest answer with the byte trace written to the default log (every flag bit, the
// rotating file), against the same answer with the trace off, in a fresh process: the log sink
// is chosen once per process.
constexpr std::size_t kLargest = 65533;

void freshReadPacketDefaultLog(benchmark::State& state) {
    PacketReader traced(kLargest, true), untraced(kLargest, false);
    const auto withTrace = [&] { traced.ours(); };
    const auto withoutTrace = [&] { untraced.ours(); };
    for (auto _ : state) {
        const orvanta::bench::Rounds rounds({withTrace, withoutTrace, withoutTrace}, 21, callsFor(kLargest));
        orvanta::bench::reportRatio(state, "trace_off", rounds.ratio(0, 1));
        state.counters["control"] = rounds.ratio(2, 1).median;
        state.counters["control_spread"] = rounds.ratio(2, 1).spread;
        state.counters["ns_per_byte"] = rounds.medianNanos(0) / static_cast<double>(kLargest);
    }
    if (traced.failed() || untraced.failed()) state.SkipWithError("a packet was refused");
}

void BM_ReadPacket64KiB_DefaultLog(benchmark::State& state) {
    const orvanta::bench::TemporaryFolder folder;
    orvanta::bench::countersFromFreshProcess(state, "FreshReadPacket64KiBDefaultLog",
                                             {{"ORVANTA_LOG_PATH", folder.path() + "/orvanta.log"}});
}

const bool registered = [] {
    if (orvanta::bench::inFreshProcess())
        benchmark::RegisterBenchmark("FreshReadPacket64KiBDefaultLog", freshReadPacketDefaultLog)->Iterations(1);
    return true;
}();

// Making a V2 protocol (one per port a search tries) against making its transport alone.
void BM_ConstructProtocolV2(benchmark::State& state) {
    const auto make = [] { orvanta::ProtocolV2 protocol(std::make_unique<MemoryPeer>(std::vector<std::uint8_t>{}, 1, false)); };
    const auto transportOnly = [] { MemoryPeer peer(std::vector<std::uint8_t>{}, 1, false); };
    for (auto _ : state) make();
    const orvanta::bench::Rounds rounds({make, transportOnly}, 21, 200);
    orvanta::bench::reportRatio(state, "transport", rounds.ratio(0, 1));
    state.counters["construct_us"] = rounds.medianNanos(0) / 1000;
}

}  // namespace

// The largest packet carries 65533 data bytes (LEN, which counts SEQ too, stops at 0xFFFF).
BENCHMARK(BM_ReadPacket)->Arg(1024)->Arg(8192)->Arg(65533)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPacketTraced)->Arg(1024)->Arg(65533)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPacketTracedLinesTaken)->Arg(1024)->Arg(65533)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPacket64KiB_DefaultLog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructProtocolV2)->Unit(benchmark::kMicrosecond);
