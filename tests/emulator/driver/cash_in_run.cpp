#include "tests/emulator/driver/cash_in_run.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/protocol_options.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/forwarding_link.hpp"
#include "tests/support/lossy_proxy.hpp"
#include "tools/uri/create_io_layer.hpp"

namespace orvanta::faultrun {

namespace {

namespace emu = orvanta::emulator;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kCashIn = 0x50;
constexpr int kMostTries = 100;  // calls of one cash-in under the repeating policy

struct Outcome {
    int result = 0;
    std::uint16_t documentNumber = 0;
};

// The knob that makes one cash-in meet the situation; none for the proxy's losses.
std::optional<emu::Knob> knobFor(Situation situation, std::chrono::milliseconds timeout) {
    emu::Knob knob;
    knob.code = kCashIn;
    switch (situation) {
    case Situation::AnswerWithheld: knob.fault = emu::Fault::NoAnswer; break;
    case Situation::BadCrc: knob.fault = emu::Fault::V2BadCrc; break;
    case Situation::StaleSequence: knob.fault = emu::Fault::V2StaleSequence; break;
    case Situation::CutMidAnswer: knob.fault = emu::Fault::CloseMidAnswer; break;
    case Situation::LateAnswer:
        knob.fault = emu::Fault::Delay;
        knob.value = timeout.count() * 3 / 2;
        knob.hasValue = true;
        break;
    case Situation::AckAsEnq:
        knob.fault = emu::Fault::V1AckAsEnq;
        knob.code.reset();  // the ACK carries no command code
        break;
    case Situation::ProxyLoss: return std::nullopt;
    }
    return knob;
}

struct Proxy {
    testsupport::LossOdds toRegister;
    testsupport::LossOdds toHost;
};

// The proxy's odds for the run: a loss situation spreads its share over the two chunks of an
// exchange and the two kinds of loss; damaged requests spare the single control bytes.
std::optional<Proxy> proxyFor(const RunSettings& s) {
    Proxy proxy;
    if (s.situation == Situation::ProxyLoss) {
        const double each = s.faultShare / 4;
        proxy.toRegister = {each, each, 1};
        proxy.toHost = {each, each, 1};
    }
    if (s.damagedRequests > 0) proxy.toRegister = {0, s.damagedRequests, 2};
    // A paced run watches the line through the proxy, so it always has one.
    if (s.situation != Situation::ProxyLoss && s.damagedRequests <= 0 && !s.paced) return std::nullopt;
    return proxy;
}

}  // namespace

const char* situationName(Situation situation) {
    switch (situation) {
    case Situation::AnswerWithheld: return "answer withheld";
    case Situation::BadCrc: return "bad CRC";
    case Situation::StaleSequence: return "stale sequence";
    case Situation::ProxyLoss: return "proxy loss";
    case Situation::CutMidAnswer: return "cut mid-answer";
    case Situation::LateAnswer: return "late answer";
    case Situation::AckAsEnq: return "ACK as ENQ";
    }
    return "?";
}

std::string RunCounts::summary() const {
    return fmt::format(
        "{} operations, {} faults: {} done, {} failed, {} other; {} duplicated, {} lost, {} wrong reports; "
        "{} reconnects, {} requests seen, {} repeated, longest call {} ms",
        operations, faults, reportedDone, reportedFailed, otherResults, duplicated, lost, wrongReports, reconnects,
        requestsSeen, repeats, longestCall.count());
}

RunCounts runCashIns(const RunSettings& s) {
    emu::EmulatorSettings settings;
    settings.framing = s.framing;
    // A frame broken on the way is given up well within the host's timeout, as a real register
    // gives it up against the default 15 s; otherwise the host's ENQs, one per timeout, would
    // keep feeding it as data.
    settings.byteTimeout = s.timeout / 3;
    settings.closedJournalsKept = static_cast<std::size_t>(s.operations) + 16;  // one per reconnect at most
    emu::Emulator emulator(settings);
    const auto endpoint = emulator.listenTcp();

    const auto odds = proxyFor(s);
    std::unique_ptr<testsupport::LossyProxy> proxy;
    if (odds) proxy = std::make_unique<testsupport::LossyProxy>(endpoint.port, testsupport::LossOdds{},
                                                               testsupport::LossOdds{}, s.seed);
    const std::string uri = fmt::format("tcp://127.0.0.1:{}?protocol={}&timeout={}", proxy ? proxy->port() : endpoint.port,
                                        emu::framingName(s.framing), s.timeout.count());
    // The bytes the host wrote, so that a paced run knows when the proxy has taken all of them.
    auto link = std::make_unique<testsupport::ForwardingLink>(createIoLayerFromURI(uri));
    std::size_t hostWritten = 0;
    link->onWrite = [&](const void*, std::size_t size) { hostWritten += size; };
    NativeFiscalPrinter printer(getProtocolFromString(uri, std::move(link)));
    RunCounts counts;
    counts.operations = s.operations;
    // The shift opens on a clean line; the losses begin with the cash-ins.
    if (printer.connect().result != 0 || printer.openSession().result != 0) {
        counts.otherResults = s.operations;
        return counts;
    }
    if (proxy) proxy->setOdds(odds->toRegister, odds->toHost);

    const auto reconnectIfDown = [&] {
        if (printer.getProtocol()->isConnected()) return;
        ++counts.reconnects;
        printer.connect();
    };
    // Waits until the proxy has taken every byte the host wrote, the register has handled
    // every byte the proxy brought it, and the proxy has passed on every byte the register sent.
    const auto settle = [&] {
        const auto giveUp = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < giveUp) {
            std::size_t handled = 0;
            std::size_t sent = 0;
            for (const auto& journal : emulator.journals()) {
                handled += journal->handledBytes();
                sent += journal->byteCount(emu::Direction::Sent);
            }
            const auto up = proxy->toTarget();
            const auto down = proxy->fromTarget();
            if (up.taken == hostWritten && up.settled == up.taken && handled == up.carried &&
                down.taken == sent && down.settled == down.taken)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    const auto cashIn = [&](std::uint64_t amount) {
        if (s.paced) settle();
        const auto t0 = Clock::now();
        const auto answer = printer.cashIn(toWireNumber<5>(amount));
        counts.longestCall =
            std::max(counts.longestCall, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0));
        return Outcome{answer.result, answer.documentNumber};
    };

    std::mt19937 random(s.seed);
    std::bernoulli_distribution faulted(s.faultShare);
    std::vector<Outcome> outcomes;
    outcomes.reserve(static_cast<std::size_t>(s.operations));
    for (int i = 0; i < s.operations; ++i) {
        const std::uint64_t amount = 100 + static_cast<std::uint64_t>(i);
        if (const auto knob = knobFor(s.situation, s.timeout); knob && faulted(random)) {
            emulator.faults().add(*knob);
            ++counts.faults;
        }
        Outcome outcome = cashIn(amount);
        if (s.policy == Policy::Repeat) {
            for (int tries = 1; outcome.result == kResultIoError && tries < kMostTries; ++tries) {
                reconnectIfDown();
                outcome = cashIn(amount);
            }
        } else if (outcome.result == kResultIoError) {
            reconnectIfDown();
        }
        outcomes.push_back(outcome);
    }
    emulator.faults().clear();

    // The register's books: which amounts it took in, under which document numbers.
    const auto documents = emulator.model().with([](emu::RegisterState& st) { return st.books.documents; });
    std::map<std::uint64_t, std::vector<std::uint16_t>> ran;
    for (const auto& d : documents)
        if (d.code == kCashIn) ran[d.amount].push_back(d.documentNumber);
    for (int i = 0; i < s.operations; ++i) {
        const auto& outcome = outcomes[static_cast<std::size_t>(i)];
        const auto it = ran.find(100 + static_cast<std::uint64_t>(i));
        const std::size_t runs = it == ran.end() ? 0 : it->second.size();
        if (runs > 1) ++counts.duplicated;
        if (outcome.result == 0) {
            ++counts.reportedDone;
            if (runs == 0) {
                ++counts.lost;
            } else if (std::find(it->second.begin(), it->second.end(), outcome.documentNumber) == it->second.end()) {
                ++counts.wrongReports;
            }
        } else if (outcome.result == kResultIoError) {
            ++counts.reportedFailed;
        } else {
            ++counts.otherResults;
        }
    }

    // Requests are counted by their bytes, kept as strings: GCC 12's optimiser warns, falsely,
    // on ordering byte vectors.
    std::map<std::string, std::size_t> seen;
    for (const auto& journal : emulator.journals())
        for (const auto& request : journal->requests())
            if (request.code == kCashIn) ++seen[std::string(request.request.begin(), request.request.end())];
    for (const auto& [bytes, times] : seen) {
        counts.requestsSeen += times;
        counts.repeats += times - 1;
    }
    if (proxy) {
        const auto up = proxy->toTarget();
        const auto down = proxy->fromTarget();
        counts.faults += static_cast<int>(up.dropped + up.damaged + down.dropped + down.damaged);
    }
    return counts;
}

}  // namespace orvanta::faultrun
