/*
 * Plays a till against an emulated register through a lossy proxy, then compares the two records.
 * The run opens a shift on a clean line, turns the losses on, and for each receipt sells lines and
 * closes, with a cash-in at intervals. One lambda makes every such call, setting up the faults and
 * repeating after an I/O error. What succeeded is noted in the till's own lists. At the end the
 * register's books are read straight from the emulator's model, and lines, receipts and cash-ins
 * are matched by amounts that are unique within a run.
 */
#include "tests/classic/connection/receipt_run.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/exceptions.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/lossy_proxy.hpp"

namespace orvanta::faultrun {

namespace {

namespace emu = orvanta::emulator;
using Impl = classic_interface::Impl;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kSale = 0x80;
constexpr std::uint16_t kCloseCheck = 0x85;
constexpr std::uint16_t kCashIn = 0x50;
constexpr int kMostTries = 30;  // calls of one operation, and Connects before each repeat
constexpr int kCashInEvery = 5;  // receipts

// What the till sold: its lines (each price is the line's own, never used twice in a run),
// what the receipt came to and the change the register reported.
struct Sold {
    std::vector<std::uint64_t> prices;
    std::uint64_t total = 0;
    // Stays -1 until the closing succeeds; the final check takes a value of 0 or more as the sign
    // of a closed receipt.
    std::int64_t change = -1;
};

// One of the faults a call may meet, set up as a knob on the call's command.
std::optional<emu::Knob> faultFor(std::uint16_t code, int kind, std::chrono::milliseconds timeout) {
    emu::Knob knob;
    knob.code = code;
    switch (kind) {
    case 0: knob.fault = emu::Fault::CloseMidAnswer; break;
    case 1:
        knob.fault = emu::Fault::Delay;  // late: after the call has given up
        // With the default timeout of 300 ms the answer comes after 450 ms.
        knob.value = timeout.count() * 3 / 2;
        knob.hasValue = true;
        break;
    default: knob.fault = emu::Fault::NoAnswer; break;  // lost: only a resend brings it
    }
    return knob;
}

}  // namespace

std::string ReceiptRunCounts::summary() const {
    return fmt::format(
        "{} receipts, {} calls, {} faults, {} repeats, {} connects, {} other results; lines {} extra {} missing; "
        "receipts {} extra {} missing; {} totals differing, {} cash-ins differing; longest call {} ms",
        receipts, calls, faults, repeats, connects, otherResults, extraLines, missingLines, extraReceipts,
        missingReceipts, totalsDiffering, cashInsDiffering, longestCall.count());
}

ReceiptRunCounts runReceipts(const ReceiptRunSettings& s) {
    emu::EmulatorSettings settings;
    settings.framing = s.framing;
    // A packet broken on the way is given up well within the host's timeout.
    settings.byteTimeout = s.timeout / 3;
    settings.closedJournalsKept = 16;
    emu::Emulator emulator(settings);
    const auto endpoint = emulator.listenTcp();
    if (s.autoEoD) emulator.listenOperator();
    testsupport::LossyProxy proxy(endpoint.port, {}, {}, s.seed);
    const std::string uri = fmt::format("tcp://127.0.0.1:{}?protocol={}&timeout={}", proxy.port(),
                                        s.framing == emu::Framing::V2 ? "v2" : "v1", s.timeout.count());

    ReceiptRunCounts counts;
    counts.receipts = s.receipts;
    // Declared after the emulator and the proxy, so it is destroyed before them and its peers
    // outlive it.
    Impl impl("receipt-run");
    impl.Set_Password(impl.Get_SysAdminPassword());
    impl.Set_ConnectionURI(uri);
    if (s.autoEoD) {
        impl.Set_OFDPollPeriod(0);
        impl.Set_AutoEoD(true);
    }
    const auto run = [&](const char* name, void (Impl::*operation)()) {
        return impl.runOperation(name, [&] { (impl.*operation)(); });
    };
    // The shift opens on a clean line; the faults begin with the receipts.
    if (run("Connect", &Impl::Connect) != 0 || run("OpenSession", &Impl::OpenSession) != 0) {
        counts.otherResults = 1;
        return counts;
    }
    const testsupport::LossOdds line{s.lineLoss, s.lineLoss, 1};
    proxy.setOdds(line, line);

    // One generator serves fault share, fault kind and line count, and a kind is drawn only for a
    // faulted call. An added or removed draw therefore shifts all later choices for the same seed.
    std::mt19937 random(s.seed);
    std::bernoulli_distribution faulted(s.faultShare);
    std::uniform_int_distribution<int> faultKind(0, 2);
    std::uniform_int_distribution<int> lineCount(1, 3);

    // Gives up silently after kMostTries; the caller then tries its operation regardless, and a
    // dead link shows as another failed try.
    const auto reconnect = [&] {
        for (int tries = 0; tries < kMostTries; ++tries) {
            ++counts.connects;
            if (run("Connect", &Impl::Connect) == 0) return;
        }
    };
    // One call as a till makes it: its inputs, the call, and after -1 Connect and again.
    const auto call = [&](const char* name, void (Impl::*operation)(), std::uint16_t code,
                          const std::function<void()>& inputs) {
        ++counts.calls;
        if (faulted(random)) {
            emulator.faults().add(*faultFor(code, faultKind(random), s.timeout));
            ++counts.faults;
        }
        int result = kResultIoError;
        for (int tries = 0; tries < kMostTries; ++tries) {
            if (tries > 0) {
                if (s.connectAfterEveryFailure || !impl.Connected.get()) reconnect();
                ++counts.repeats;
            }
            // Stored anew for each try, so the repeat carries the same arguments whatever the
            // failed try or the Connect left in the properties.
            inputs();
            const auto t0 = Clock::now();
            result = run(name, operation);
            counts.longestCall = std::max(counts.longestCall,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0));
            if (result != kResultIoError) break;
        }
        if (result != 0) ++counts.otherResults;
        return result;
    };

    std::vector<Sold> sold(static_cast<std::size_t>(s.receipts));
    std::vector<std::uint64_t> cashIns;
    // A price is used up even when its sale fails. It then has no owner, and a line the register
    // holds at that price counts as extra.
    std::uint64_t nextPrice = 100;
    for (int r = 0; r < s.receipts; ++r) {
        if (r % kCashInEvery == 0) {
            // Receipts 0, 5, 10 give 1000000, 1000005, 1000010: distinct amounts, by which the
            // books are matched later.
            const auto amount = 1000000 + static_cast<std::int64_t>(r);
            if (call("CashIncome", &Impl::CashIncome, kCashIn, [&] { impl.Summ1.store(amount); }) == 0)
                cashIns.push_back(static_cast<std::uint64_t>(amount));
        }
        Sold& receipt = sold[static_cast<std::size_t>(r)];
        for (int l = lineCount(random); l > 0; --l) {
            const std::uint64_t price = nextPrice++;
            const auto inputs = [&] {
                impl.Quantity.store(1);
                impl.Price.store(static_cast<std::int64_t>(price));
                impl.Department.store(1);
                impl.Tax1.store(1);
                impl.StringForPrinting.store(fmt::format("item {}", price));
            };
            if (call("Sale", &Impl::Sale, kSale, inputs) != 0) continue;
            receipt.prices.push_back(price);
            receipt.total += price;
        }
        // The next full thousand above the total: lines of 100, 101 and 102 make 303, paid with
        // 1000. A total of exactly 1000 is paid with 2000, so the cash exceeds the total in every
        // case.
        const auto cash = static_cast<std::int64_t>((receipt.total / 1000 + 1) * 1000);
        const auto payment = [&] {
            impl.Summ1.store(cash);
            impl.Summ2.store(0);
            impl.Summ3.store(0);
            impl.Summ4.store(0);
            impl.StringForPrinting.store("");
        };
        if (call("CloseCheck", &Impl::CloseCheck, kCloseCheck, payment) == 0) receipt.change = impl.Change.get();
    }
    emulator.faults().clear();
    proxy.setOdds({}, {});
    const auto up = proxy.toTarget();
    const auto down = proxy.fromTarget();
    counts.faults += static_cast<int>(up.dropped + up.damaged + down.dropped + down.damaged);

    // The register's books against the till's.
    const auto books = emulator.model().with([](emu::RegisterState& st) { return st.books; });
    std::map<std::uint64_t, std::size_t> owner;  // line price -> the till's receipt
    for (std::size_t i = 0; i < sold.size(); ++i)
        for (const auto price : sold[i].prices) owner[price] = i;
    std::vector<int> held(sold.size(), 0);
    std::map<std::uint64_t, int> linesHeld;
    for (const auto& closed : books.closedReceipts) {
        for (const auto& l : closed.receipt.lines) ++linesHeld[l.price];
        // A closed receipt is recognised by its first line alone. If it is empty or that price has
        // no owner, it counts as extra and its total is not compared.
        const auto first = closed.receipt.lines.empty() ? owner.end() : owner.find(closed.receipt.lines[0].price);
        if (first == owner.end()) {
            ++counts.extraReceipts;
            continue;
        }
        const Sold& mine = sold[first->second];
        if (++held[first->second] > 1) ++counts.extraReceipts;
        // A receipt the register closed while the till's closing never succeeded differs here too,
        // its change still being -1.
        if (closed.total != mine.total || static_cast<std::int64_t>(closed.change) != mine.change)
            ++counts.totalsDiffering;
    }
    // Lines of a receipt left open count as held; otherwise a failed last closing would make them
    // look missing.
    if (books.receipt)
        for (const auto& l : books.receipt->lines) ++linesHeld[l.price];
    for (const auto& [price, times] : linesHeld) {
        if (owner.count(price) == 0)
            counts.extraLines += times;
        else if (times > 1)
            counts.extraLines += times - 1;
    }
    for (const auto& [price, receipt] : owner)
        if (linesHeld.count(price) == 0) ++counts.missingLines;
    for (std::size_t i = 0; i < sold.size(); ++i)
        if (held[i] == 0 && sold[i].change >= 0) ++counts.missingReceipts;
    std::map<std::uint64_t, int> cashInsHeld;
    for (const auto& d : books.documents)
        if (d.code == kCashIn) ++cashInsHeld[d.amount];
    // The lookup inserts a zero for an amount the register lacks, which counts as differing. The
    // loop below does not count it again, since the amount is in cashIns.
    for (const auto amount : cashIns)
        if (cashInsHeld[amount] != 1) ++counts.cashInsDiffering;
    for (const auto& [amount, times] : cashInsHeld)
        if (std::find(cashIns.begin(), cashIns.end(), amount) == cashIns.end()) ++counts.cashInsDiffering;
    return counts;
}

}  // namespace orvanta::faultrun
