// ExportTables of a register with 25 tables of 10 rows and 8 fields (2000 field values, 200
// field descriptions) to a file, through the classic model over loopback TCP to the
// in-process register emulator, against the same 0x1F reads straight through the facade on
// the same connection, in interleaved rounds. vs_reads is what the export adds to the reads
// it cannot avoid (the table cache, the lines, the file, its flush to disk and its rename),
// with every description cached after the first export; control is a second run of the
// reads against the first.
//
// The counters give the commands of the first export of a fresh device object: every table
// and field description is read once (25 tables and the refusal of table 26, 200 fields),
// every value once but those of the two fields where registers keep passwords (table 1,
// field 6 and table 2, field 1), which are left out.
//
// ImportTables of a file of 100 MiB of comment lines, one of them a single line of 10 MiB,
// runs in a fresh process: the growth of the process's peak memory across the import, in KiB,
// against the file's size, which an import holding the file (or that one line) would reach.
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/bench_support.hpp"
#include "classic/impl/impl.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "emulator/emulator.hpp"

namespace {

namespace emu = orvanta::emulator;

constexpr int kTables = 25;
constexpr int kRows = 10;
constexpr int kFields = 8;

// Numbers of 1, 2 and 4 bytes and texts of 20, in turn.
struct FieldShape {
    bool text;
    std::uint8_t size;
};
constexpr FieldShape kShapes[] = {{false, 1}, {false, 2}, {true, 20}, {false, 4}};

const FieldShape& shapeOf(int field) { return kShapes[(field - 1) % 4]; }

std::string syntheticSchema() {
    std::string schema;
    for (int t = 1; t <= kTables; ++t) {
        schema += fmt::format("table|{}|{}|Таблица {}\n", t, kRows, t);
        for (int f = 1; f <= kFields; ++f) {
            const auto& shape = shapeOf(f);
            if (shape.text)
                schema += fmt::format("field|{}|Текст {}|text|{}|Значение {}\n", f, f, shape.size, f);
            else
                schema += fmt::format("field|{}|Число {}|number|{}|0|{}|{}\n", f, f, shape.size,
                                      (std::uint64_t{1} << (8 * shape.size)) - 1, f);
        }
    }
    return schema;
}

void BM_ExportTables(benchmark::State& state) {
    emu::EmulatorSettings settings;
    settings.tables = emu::TableStore::parse(syntheticSchema());
    emu::Emulator emulator(settings);
    const auto endpoint = emulator.listenTcp();
    classic_interface::Impl impl("bench");
    impl.device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    orvanta::NativeFiscalPrinter& facade = *impl.device->nativePrinter();
    if (facade.connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const orvanta::bench::TemporaryFolder folder;
    impl.FileName.store(folder.path() + "/tables.txt");
    bool failed = false;
    const auto exportTables = [&] { failed |= impl.runOperation("ExportTables", [&] { impl.ExportTables(); }) != 0; };

    exportTables();
    std::map<std::uint16_t, int> commands;
    for (const auto& request : emulator.journals().front()->requests()) ++commands[request.code];

    // The values the export reads, as the export skips the users' passwords (table 2, field 1).
    const auto reads = [&] {
        for (int t = 1; t <= kTables; ++t)
            for (int r = 1; r <= kRows; ++r)
                for (int f = 1; f <= kFields; ++f) {
                    if (t == 2 && f == 1) continue;
                    const auto& shape = shapeOf(f);
                    failed |= facade.readTable(static_cast<std::uint8_t>(t), static_cast<std::uint16_t>(r),
                                               static_cast<std::uint8_t>(f), shape.text ? 0 : 1, shape.size)
                                  .result != 0;
                }
    };
    for (auto _ : state) exportTables();
    const orvanta::bench::Rounds rounds({exportTables, reads, reads}, 15, 1);
    if (failed) state.SkipWithError("a command failed");
    state.counters["export_ms"] = rounds.medianNanos(0) / 1e6;
    state.counters["structure_reads"] = commands[0x2D] + commands[0x2E];
    state.counters["value_reads"] = commands[0x1F];
    state.counters["commands"] = [&] {
        int total = 0;
        for (const auto& [code, count] : commands) total += count;
        return total;
    }();
    orvanta::bench::reportRatio(state, "reads", rounds.ratio(0, 1));
    state.counters["control"] = rounds.ratio(2, 1).median;
    state.counters["control_spread"] = rounds.ratio(2, 1).spread;
}

long peakMemoryKib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void freshImportOfComments(benchmark::State& state) {
    emu::Emulator emulator;
    const auto endpoint = emulator.listenTcp();
    classic_interface::Impl impl("bench");
    impl.device = orvanta::createFiscalPrinter(endpoint.uri + "&timeout=2000");
    if (impl.device->nativePrinter()->connect().result != 0) {
        state.SkipWithError("no connection to the emulator");
        return;
    }
    const orvanta::bench::TemporaryFolder folder;
    const std::string file = folder.path() + "/comments.txt";
    constexpr std::size_t kMib = 1024 * 1024;
    {
        std::ofstream out(file, std::ios::binary);
        const std::string line = "// " + std::string(1021, '-') + "\n";
        for (std::size_t written = 0; written < 90 * kMib; written += line.size()) out << line;
        // In pieces, so that making the file raises no peak the import could hide behind.
        const std::string piece(4096, 'x');
        out << "#";
        for (std::size_t written = 0; written < 10 * kMib; written += piece.size()) out << piece;
    }
    impl.FileName.store(file);
    const long before = peakMemoryKib();
    int result = 0;
    for (auto _ : state) result = impl.runOperation("ImportTables", [&] { impl.ImportTables(); });
    if (result != 0) state.SkipWithError("the import failed");
    state.counters["peak_growth_kib"] = static_cast<double>(peakMemoryKib() - before);
    state.counters["file_kib"] = static_cast<double>(100 * kMib / 1024);
}

void BM_ImportTablesOfComments(benchmark::State& state) {
    orvanta::bench::countersFromFreshProcess(state, "FreshImportOfComments", {{"ORVANTA_LOG_PATH", "/dev/null"}});
}

const bool registered = [] {
    if (orvanta::bench::inFreshProcess())
        benchmark::RegisterBenchmark("FreshImportOfComments", freshImportOfComments)->Iterations(1);
    return true;
}();

}  // namespace

BENCHMARK(BM_ExportTables)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportTablesOfComments)->Unit(benchmark::kMillisecond)->Iterations(1);
