// The loss scenario: ten thousand cash-ins of distinct amounts through the command facade to
// the emulated register, over a loopback proxy that drops or damages requests and answers,
// judged by the register's books (tests/emulator/driver/cash_in_run.hpp). The rows report
// counts, not ratios: how many cash-ins were reported done or failed, how many ran twice, were
// lost or were reported with another document's number, and how often a request reached the
// register again.
//
// Packet framing: about one exchange in ten loses or damages a chunk, with the application
// repeating a failed call and with it moving on. Byte framing: one ACK in twenty reaches the
// register as ENQ and 3% of the requests are damaged, with calls following each other as fast
// as they come (no pause for a copy of an answer still on its way when the next request goes
// out).
//
// Receipts through the classic model: two thousand receipts sold as a till sells them over the
// packet framing, a tenth of the calls cut off mid-answer, answered late or not at all and the
// line lossy, the till calling Connect and repeating after every -1, judged by the register's
// books (tests/classic/connection/receipt_run.hpp).
#include <benchmark/benchmark.h>

#include "tests/classic/connection/receipt_run.hpp"
#include "tests/emulator/driver/cash_in_run.hpp"

namespace {

namespace faultrun = orvanta::faultrun;
using orvanta::emulator::Framing;

constexpr int kOperations = 10000;

void report(benchmark::State& state, const faultrun::RunCounts& counts) {
    state.counters["operations"] = counts.operations;
    state.counters["faults"] = counts.faults;
    state.counters["done"] = counts.reportedDone;
    state.counters["failed"] = counts.reportedFailed;
    state.counters["other"] = counts.otherResults;
    state.counters["duplicated"] = counts.duplicated;
    state.counters["lost"] = counts.lost;
    state.counters["wrong"] = counts.wrongReports;
    state.counters["reconnects"] = counts.reconnects;
    state.counters["repeats"] = static_cast<double>(counts.repeats);
    state.counters["longest_call_ms"] = static_cast<double>(counts.longestCall.count());
}

void BM_LossScenario(benchmark::State& state, faultrun::RunSettings settings) {
    faultrun::RunCounts counts;
    for (auto _ : state) counts = faultrun::runCashIns(settings);
    report(state, counts);
}

faultrun::RunSettings packetLoss(faultrun::Policy policy) {
    faultrun::RunSettings s;
    s.framing = Framing::V2;
    s.situation = faultrun::Situation::ProxyLoss;
    s.policy = policy;
    s.operations = kOperations;
    return s;
}

faultrun::RunSettings byteGlitches() {
    faultrun::RunSettings s;
    s.framing = Framing::V1;
    s.situation = faultrun::Situation::AckAsEnq;
    s.policy = faultrun::Policy::MoveOn;
    s.operations = kOperations;
    s.faultShare = 0.05;
    s.damagedRequests = 0.03;
    return s;
}

// Thousands of receipts: with Connect after every -1, or repeated on the link that stayed up
// while the OFD sender exchanges with the operator peer without a pause.
faultrun::ReceiptRunSettings classicReceipts(Framing framing, bool connectAfterEveryFailure, bool autoEoD) {
    faultrun::ReceiptRunSettings s;
    s.receipts = 2000;
    s.framing = framing;
    s.connectAfterEveryFailure = connectAfterEveryFailure;
    s.autoEoD = autoEoD;
    return s;
}

void BM_ClassicReceipts(benchmark::State& state, faultrun::ReceiptRunSettings settings) {
    faultrun::ReceiptRunCounts counts;
    for (auto _ : state) counts = faultrun::runReceipts(settings);
    state.counters["receipts"] = counts.receipts;
    state.counters["calls"] = counts.calls;
    state.counters["faults"] = counts.faults;
    state.counters["repeats"] = counts.repeats;
    state.counters["connects"] = counts.connects;
    state.counters["other"] = counts.otherResults;
    state.counters["extra_lines"] = counts.extraLines;
    state.counters["missing_lines"] = counts.missingLines;
    state.counters["extra_receipts"] = counts.extraReceipts;
    state.counters["missing_receipts"] = counts.missingReceipts;
    state.counters["totals_differing"] = counts.totalsDiffering;
    state.counters["cash_ins_differing"] = counts.cashInsDiffering;
    state.counters["longest_call_ms"] = static_cast<double>(counts.longestCall.count());
}

}  // namespace

BENCHMARK_CAPTURE(BM_ClassicReceipts, ConnectRepeat, classicReceipts(Framing::V2, true, false))
    ->Name("BM_LossScenario/ClassicReceiptsConnectRepeat")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ClassicReceipts, V2LiveRepeatOfd, classicReceipts(Framing::V2, false, true))
    ->Name("BM_LossScenario/ClassicReceiptsV2LiveRepeatOfd")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ClassicReceipts, V1LiveRepeatOfd, classicReceipts(Framing::V1, false, true))
    ->Name("BM_LossScenario/ClassicReceiptsV1LiveRepeatOfd")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LossScenario, V2Repeat, packetLoss(faultrun::Policy::Repeat))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LossScenario, V2MoveOn, packetLoss(faultrun::Policy::MoveOn))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LossScenario, V1MoveOnUnpaced, byteGlitches())->Iterations(1)->Unit(benchmark::kSecond);
