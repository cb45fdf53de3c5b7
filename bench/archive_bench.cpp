// The fiscal-storage archive:
// - the "CRPT" image with its CRC of a 10 MiB list, against a copy of the same bytes into one
//   buffer and Boost's CRC-32 over them: what writing the file costs beyond moving and
//   checking the bytes (vs_copy_crc near 1);
// - 200 documents of 2 KiB with their tickets read out of the in-process register emulator
//   in 128-byte blocks over loopback TCP, against a bare replay of the same exchanges through
//   the facade (the long state, 0xFF3A, the blocks, 0xFF3C): what the reader adds to the
//   register's own round trips (vs_bare near 1).
// Work and baseline run in interleaved rounds; a figure is the median of the per-round
// ratios, with its spread.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/crc.hpp>

#include "bench/bench_support.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;
using Bytes = std::vector<std::uint8_t>;

// A document of `size` bytes of TLV data: one byte-array requisite 1077 filling it.
Bytes documentBytes(std::size_t size, std::uint8_t fill) {
    Bytes out{0x35, 0x04, static_cast<std::uint8_t>(size - 4), static_cast<std::uint8_t>((size - 4) >> 8)};
    out.resize(size, fill);
    return out;
}

void BM_ArchiveImageWithCrc(benchmark::State& state) {
    constexpr std::size_t kDocuments = 160;
    constexpr std::size_t kDocumentSize = 65535;  // 160 of them: 10 MiB
    orvanta::ArchiveList list(kDocuments);
    for (std::size_t i = 0; i < kDocuments; ++i) {
        list[i].type = i == 0 ? 1 : 3;
        list[i].bytes = documentBytes(kDocumentSize, static_cast<std::uint8_t>(i));
        list[i].length = static_cast<std::uint16_t>(kDocumentSize);
    }
    Bytes image, copy;
    const auto write = [&] { orvanta::ZelmorFiscalPrinter::createBinaryArchive(image, {0, true}, list); };
    const auto copyAndCrc = [&] {
        copy.clear();
        copy.reserve(kDocuments * kDocumentSize);
        for (const auto& doc : list) copy.insert(copy.end(), doc.bytes.begin(), doc.bytes.end());
        boost::crc_32_type crc;
        crc.process_bytes(copy.data(), copy.size());
        benchmark::DoNotOptimize(crc.checksum());
    };
    for (auto _ : state) write();
    const orvanta::bench::Rounds rounds({write, copyAndCrc}, 15, 1);
    state.counters["image_ms"] = rounds.medianNanos(0) / 1e6;
    state.counters["MiB"] = static_cast<double>(image.size()) / (1 << 20);
    orvanta::bench::reportRatio(state, "copy_crc", rounds.ratio(0, 1));
}

void BM_ArchiveReadDocuments(benchmark::State& state) {
    constexpr std::uint32_t kDocuments = 200;
    constexpr std::size_t kDocumentSize = 2048;
    emu::Emulator emulator;
    const auto endpoint = emulator.listenTcp();
    emulator.model().with([&](emu::RegisterState& s) {
        for (std::uint32_t n = 2; n < 2 + kDocuments; ++n) {
            emu::FsDocument& doc = s.fs.documents[n];
            doc.number = n;
            doc.type = 3;
            doc.tlv = documentBytes(kDocumentSize, static_cast<std::uint8_t>(n));
            doc.ticketReceived = true;
            doc.ticket = Bytes(18, 0x5A);
        }
        s.fs.lastDocumentNumber = 1 + kDocuments;
    });
    if (emu::ControlCommands(emulator).execute("fs tlv-block=128") != "OK\n") {
        state.SkipWithError("the emulator took no block size");
        return;
    }
    const auto device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    orvanta::NativeFiscalPrinter& facade = *device->nativePrinter();
    if (facade.connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const auto readAll = [&] {
        for (std::uint32_t n = 2; n < 2 + kDocuments; ++n) benchmark::DoNotOptimize(device->readDocument(n, true));
    };
    // The same exchanges, answers dropped: what the register's round trips cost alone.
    const auto replay = [&] {
        for (std::uint32_t n = 2; n < 2 + kDocuments; ++n) {
            benchmark::DoNotOptimize(facade.readLongStatus());
            benchmark::DoNotOptimize(facade.fsDocTLVRequest(n));
            while (facade.fsDocTLVRead().result == 0) {
            }
            benchmark::DoNotOptimize(facade.fsTicketRequest(n));
        }
    };
    for (auto _ : state) readAll();
    const orvanta::bench::Rounds rounds({readAll, replay}, 9, 1);
    state.counters["per_document_us"] = rounds.medianNanos(0) / 1000.0 / kDocuments;
    orvanta::bench::reportRatio(state, "bare", rounds.ratio(0, 1));
}

}  // namespace

BENCHMARK(BM_ArchiveImageWithCrc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveReadDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);
