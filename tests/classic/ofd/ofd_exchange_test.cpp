// The exchange with the operator on demand, against the emulated register and its operator
// peer on loopback: what the peer answers reaches the storage unchanged, and every way the
// storage or the server lets it down is a failure that leaves the storage's queue as it was.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ofd/ofd_settings.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/slow_lookup.hpp"
#include "tests/support/wait_until.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using namespace std::chrono_literals;

const bool kLogCaught = testsupport::LogLines::catchAll();

constexpr std::uint16_t kBufferData = 0xFF30;
constexpr std::uint16_t kBufferBlock = 0xFF31;
constexpr std::uint16_t kStartWrite = 0xFF32;
constexpr std::uint16_t kWriteBlock = 0xFF33;
constexpr std::uint32_t kDocument = 2;

// The document waiting in the storage for the slow-phase tests, and the storage's message for
// it: its number (4 bytes, little-endian) and its TLV data.
emu::Bytes message() {
    emu::Bytes m{static_cast<std::uint8_t>(kDocument), 0, 0, 0};
    m.insert(m.end(), 300, 0x5A);
    return m;
}
void addDocument(EmulatedClassic& classic) {
    classic.emulator().model().with([](emu::RegisterState& s) {
        auto& doc = s.fs.documents[kDocument];
        doc.number = kDocument;
        doc.type = emu::fs_doc::RECEIPT;
        doc.tlv = emu::Bytes(300, 0x5A);
        s.fs.lastDocumentNumber = kDocument;
    });
}
bool ticketed(EmulatedClassic& classic) {
    return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticketReceived; });
}
emu::Bytes ticket(EmulatedClassic& classic) {
    return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticket; });
}

class OfdExchangeOperation : public testing::TestWithParam<emu::Framing> {
protected:
    OfdExchangeOperation() : peer(classic.emulator().listenOperator()) {
        impl().OFDServer.set(peer.host());
        impl().OFDPort.set(peer.port());
        impl().Timeout.set(2000);
        testsupport::LogLines::clear();
    }

    Impl& impl() { return classic.impl(); }
    int exchange() { return classic.run("OFDExchange", &Impl::OFDExchange); }
    void addWaitingDocument() { addDocument(classic); }
    bool hasTicket() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticketReceived; });
    }
    std::vector<emu::RequestRecord> requestsOf(std::uint16_t code) { return classic.device().requestsOf(code); }
    // The bytes of every answer block written into the storage, in order.
    emu::Bytes writtenAnswer() {
        emu::Bytes out;
        for (const auto& r : requestsOf(kWriteBlock)) {
            // code (2), password (4), offset (2), length (1), then the block
            out.insert(out.end(), r.request.begin() + 9, r.request.end());
        }
        return out;
    }

    EmulatedClassic classic{GetParam()};
    emu::OperatorPeer& peer;
};

TEST_P(OfdExchangeOperation, ThePeersAnswerReachesTheStorageByteForByte) {
    addWaitingDocument();
    peer.setBodySize(200);

    EXPECT_EQ(exchange(), 0) << impl().ResultCodeDescription.get();
    EXPECT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(requestsOf(kStartWrite).size(), 1u);
    EXPECT_EQ(writtenAnswer(), emu::OperatorPeer::answer(200));
    EXPECT_TRUE(hasTicket());
    for (const auto code : {kBufferData, kBufferBlock, kStartWrite, kWriteBlock})
        for (const auto& r : requestsOf(code))
            EXPECT_EQ(r.password, std::optional<std::uint32_t>(static_cast<std::uint32_t>(impl().SysAdminPassword.get())));
}

TEST_P(OfdExchangeOperation, OnlyTheLow16BitsOfThePortAreUsed) {
    addWaitingDocument();
    impl().OFDPort.set(65536 + peer.port());
    EXPECT_EQ(exchange(), 0) << impl().ResultCodeDescription.get();
    EXPECT_EQ(peer.connections(), 1u);
    EXPECT_TRUE(hasTicket());
}

TEST_P(OfdExchangeOperation, NothingQueuedSucceedsWithoutAConnection) {
    EXPECT_EQ(exchange(), 0);
    EXPECT_EQ(peer.connections(), 0u);
    EXPECT_TRUE(requestsOf(kBufferBlock).empty());
}

// Every way the exchange can fail: -1, and the document still waits for its ticket.
struct Failure {
    const char* name;
    void (*arrange)(OfdExchangeOperation&, EmulatedClassic&, emu::OperatorPeer&);
};

class OfdExchangeOperationFailure : public OfdExchangeOperation {};

const Failure kFailures[] = {
    {"NoListener", [](auto&, auto&, emu::OperatorPeer& p) { p.setMode(emu::OperatorMode::NotListening); }},
    {"StorageRefusesTheRead", [](auto&, EmulatedClassic& c, auto&) { c.control("fault result code=FF30 value=2"); }},
    {"EmptyServer", [](auto&, EmulatedClassic& c, auto&) { c.impl().OFDServer.set(""); }},
    {"SilentServer", [](auto&, EmulatedClassic& c, emu::OperatorPeer& p) {
         p.setMode(emu::OperatorMode::Silent);
         c.impl().Timeout.set(300);
     }},
    // No time for the exchange at all: it fails at once instead of waiting without end.
    {"ZeroTimeout", [](auto&, EmulatedClassic& c, emu::OperatorPeer& p) {
         p.setMode(emu::OperatorMode::Silent);
         c.impl().Timeout.set(0);
     }},
    {"NegativeTimeout", [](auto&, EmulatedClassic& c, emu::OperatorPeer& p) {
         p.setMode(emu::OperatorMode::Silent);
         c.impl().Timeout.set(-5);
     }},
};

TEST_P(OfdExchangeOperationFailure, FailsWithMinusOneAndLeavesTheQueue) {
    for (const auto& f : kFailures) {
        SCOPED_TRACE(f.name);
        addWaitingDocument();
        impl().OFDServer.set(peer.host());
        impl().Timeout.set(2000);
        peer.setMode(emu::OperatorMode::Whole);
        f.arrange(*this, classic, peer);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(), -1);
        // Bounded by the exchange's own limit (2 s at most here), never an endless wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_FALSE(hasTicket());
        EXPECT_TRUE(requestsOf(kStartWrite).empty());
        classic.control("clear");
    }
}

auto framingName = [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; };
INSTANTIATE_TEST_SUITE_P(Framings, OfdExchangeOperation, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);
INSTANTIATE_TEST_SUITE_P(Framings, OfdExchangeOperationFailure, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);

// The background sender (AutoEoD, no pause between rounds) and OFDExchange called again and
// again, against an operator that answers late: their rounds come one after the other, so
// every document is delivered once, each answer becomes the ticket of the document whose
// message it answered, and the storage holds as many tickets as the operator gave answers.
class OfdExchangeBesideTheSender : public testing::TestWithParam<emu::Framing> {
protected:
    OfdExchangeBesideTheSender() { testsupport::LogLines::clear(); }

    // The register says it exchanges with an operator (model flag 44) before the object
    // connects and reads its model.
    static void exchangesWithTheOperator(emu::RegisterState& s) {
        EmulatedClassic::answersErrorTexts(s);
        s.model.flags |= emu::EOD_FLAG;
    }

    EmulatedClassic classic{GetParam(), Port::Tcp, "ofd", exchangesWithTheOperator};
};

TEST_P(OfdExchangeBesideTheSender, CreditsEachDocumentWithItsOwnAnswer) {
    Impl& impl = classic.impl();
    emu::OperatorPeer& peer = classic.emulator().listenOperator();
    peer.setDelay(450ms);
    peer.setEchoHead(true);
    constexpr std::uint32_t kFirst = 2;
    constexpr std::uint32_t kLast = 6;
    std::vector<emu::Bytes> messages;
    classic.emulator().model().with([&](emu::RegisterState& s) {
        for (std::uint32_t number = kFirst; number <= kLast; ++number) {
            auto& doc = s.fs.documents[number];
            doc.number = number;
            doc.type = emu::fs_doc::RECEIPT;
            doc.tlv = emu::Bytes(120, static_cast<std::uint8_t>(number));
            messages.push_back(emu::Bytes{static_cast<std::uint8_t>(number), 0, 0, 0});
            messages.back().insert(messages.back().end(), doc.tlv.begin(), doc.tlv.end());
        }
        s.fs.lastDocumentNumber = kLast;
    });
    const auto delivered = [&] {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.unconfirmed().empty(); });
    };
    impl.OFDServer.set(peer.host());
    impl.OFDPort.set(peer.port());
    impl.Timeout.set(10000);
    impl.Set_OFDPollPeriod(0);
    impl.Set_AutoEoD(true);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!delivered() && std::chrono::steady_clock::now() < end)
        EXPECT_EQ(classic.run("OFDExchange", &Impl::OFDExchange), 0) << impl.ResultCodeDescription.get();
    impl.Set_AutoEoD(false);

    // The background sender took part: it had its settings and went into its rounds.
    EXPECT_EQ(testsupport::LogLines::startingWith("OFD address: ").size(), 1u);
    ASSERT_TRUE(delivered());
    EXPECT_EQ(peer.messages(), messages);
    EXPECT_EQ(peer.acknowledged(), messages);
    classic.emulator().model().with([&](emu::RegisterState& s) {
        for (std::uint32_t number = kFirst; number <= kLast; ++number) {
            const auto& doc = s.fs.documents.at(number);
            EXPECT_TRUE(doc.ticketReceived) << number;
            EXPECT_EQ(doc.ticket, emu::OperatorPeer::answer(emu::OperatorPeer::DEFAULT_BODY_SIZE,
                                                             messages[number - kFirst]))
                << number;
        }
    });
}

// Disconnect while the background sender waits for a silent operator, at an exchange timeout
// of 30 s: the sender's exchange is interrupted at once, and its document waits for the next
// connection's sender.
TEST_P(OfdExchangeBesideTheSender, DisconnectDuringASilentExchangeReturnsAtOnce) {
    emu::OperatorPeer& peer = classic.emulator().listenOperator();
    classic.emulator().model().with([&](emu::RegisterState& s) {
        emu::writeOfdSettings(s, peer.host(), peer.port(), 30000);
        auto& doc = s.fs.documents[kDocument];
        doc.number = kDocument;
        doc.type = emu::fs_doc::RECEIPT;
        doc.tlv = emu::Bytes(300, 0x5A);
        s.fs.lastDocumentNumber = kDocument;
    });
    peer.setMode(emu::OperatorMode::Silent);
    classic.impl().Set_OFDPollPeriod(0);
    classic.impl().Set_AutoEoD(true);
    ASSERT_TRUE(peer.waitForMessages(1, 10s));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(classic.run("Disconnect", &Impl::Disconnect), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Room for a loaded machine; the exchange's own timeout is a hundred times as long.
    EXPECT_LT(took, 300ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    const auto ticketed = [&] {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticketReceived; });
    };
    EXPECT_FALSE(ticketed());
    EXPECT_TRUE(classic.device().requestsOf(kStartWrite).empty());

    peer.setMode(emu::OperatorMode::Whole);
    classic.connect();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!ticketed() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    classic.impl().Set_AutoEoD(false);
    EXPECT_TRUE(ticketed());
    ASSERT_EQ(peer.messages().size(), 2u);
    EXPECT_EQ(peer.messages()[0], peer.messages()[1]);
    EXPECT_EQ(peer.acknowledged().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Framings, OfdExchangeBesideTheSender, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         framingName);

using Clock = std::chrono::steady_clock;
// What a stop may take at most, with room for a loaded machine.
constexpr auto kPromptly = 300ms;
constexpr const char* kInterrupted = "exchange interrupted, the document stays for the next exchange";

// The slow phases of the background sender's round: a name the resolver answers only after
// 5 s, and a storage that hands its message out 32 bytes at a time, 150 ms a block. The
// register's OFD table names the operator, at an exchange timeout of 30 s.
struct SlowPhase {
    const char* name;
    // Makes the phase slow before the sender starts.
    void (*arrange)(EmulatedClassic&, emu::OperatorPeer&);
    // True once the sender is in the phase.
    bool (*entered)(EmulatedClassic&, int lookupsBefore);
};

const SlowPhase kSlowPhases[] = {
    {"NameLookup",
     [](EmulatedClassic& c, emu::OperatorPeer& p) {
         c.emulator().model().with(
             [&](emu::RegisterState& s) { emu::writeOfdSettings(s, testsupport::SlowLookup::kHost, p.port(), 30000); });
     },
     [](EmulatedClassic&, int before) { return testsupport::SlowLookup::waitForStarted(before + 1); }},
    {"StorageRead",
     [](EmulatedClassic& c, emu::OperatorPeer& p) {
         c.emulator().model().with([&](emu::RegisterState& s) { emu::writeOfdSettings(s, p.host(), p.port(), 30000); });
         c.control("fs read-block=32");
         c.control("fault delay code=FF31 sticky value=150");
     },
     [](EmulatedClassic& c, int) { return testsupport::waitUntil([&] { return c.device().requestsOf(kBufferBlock).size() >= 2; }); }},
};

// The ways the application stops the background sender: the interface's end (c_classic_deinit
// is tested with the C functions) and the two operations.
struct StopWay {
    const char* name;
    void (*stop)(EmulatedClassic&);
    // Gets the interface ready for the next exchange.
    void (*after)(EmulatedClassic&);
};

const StopWay kStopWays[] = {
    {"Disconnect",
     [](EmulatedClassic& c) { EXPECT_EQ(c.run("Disconnect", &Impl::Disconnect), 0); },
     [](EmulatedClassic& c) {
         // Connect would start the sender again.
         c.impl().Set_AutoEoD(false);
         c.connect();
     }},
    {"AutoEoDOff", [](EmulatedClassic& c) { c.impl().Set_AutoEoD(false); }, [](EmulatedClassic&) {}},
    {"DestroyingTheInterface", [](EmulatedClassic& c) { c.destroy(); }, [](EmulatedClassic& c) { c.remake(); }},
};

class OfdSenderStopInASlowPhase
    : public testing::TestWithParam<std::tuple<emu::Framing, StopWay, SlowPhase>> {
protected:
    OfdSenderStopInASlowPhase() { testsupport::LogLines::clear(); }
    static void exchangesWithTheOperator(emu::RegisterState& s) {
        EmulatedClassic::answersErrorTexts(s);
        s.model.flags |= emu::EOD_FLAG;
    }
    EmulatedClassic classic{std::get<0>(GetParam()), Port::Tcp, "ofd", exchangesWithTheOperator};
};

// The stop returns at once in either phase; the document stays in the storage, and the next
// exchange delivers it once, with the operator's answer to its own message as its ticket.
TEST_P(OfdSenderStopInASlowPhase, ReturnsAtOnceAndTheNextExchangeDeliversTheDocumentOnce) {
    const auto& [framing, way, phase] = GetParam();
    emu::OperatorPeer& peer = classic.emulator().listenOperator();
    peer.setEchoHead(true);
    addDocument(classic);
    phase.arrange(classic, peer);
    const int lookups = testsupport::SlowLookup::started();
    classic.impl().Set_OFDPollPeriod(0);
    classic.impl().Set_AutoEoD(true);
    ASSERT_TRUE(phase.entered(classic, lookups));

    const auto start = Clock::now();
    way.stop(classic);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kPromptly) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(testsupport::LogLines::count(kInterrupted), 1u);
    EXPECT_EQ(peer.connections(), 0u);
    EXPECT_FALSE(ticketed(classic));

    way.after(classic);
    classic.control("clear");
    Impl& impl = classic.impl();
    impl.OFDServer.set(peer.host());
    impl.OFDPort.set(peer.port());
    impl.Timeout.set(2000);
    EXPECT_EQ(classic.run("OFDExchange", &Impl::OFDExchange), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(peer.messages(), std::vector<emu::Bytes>{message()});
    EXPECT_EQ(peer.acknowledged(), std::vector<emu::Bytes>{message()});
    EXPECT_TRUE(ticketed(classic));
    EXPECT_EQ(ticket(classic), emu::OperatorPeer::answer(emu::OperatorPeer::DEFAULT_BODY_SIZE, message()));
}

INSTANTIATE_TEST_SUITE_P(
    FramingsWaysAndPhases, OfdSenderStopInASlowPhase,
    testing::Combine(testing::Values(emu::Framing::V1, emu::Framing::V2), testing::ValuesIn(kStopWays),
                     testing::ValuesIn(kSlowPhases)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == emu::Framing::V1 ? "V1" : "V2") + std::get<1>(info.param).name +
               "In" + std::get<2>(info.param).name;
    });

// OFDExchange against a name the resolver answers only after 5 s: -1 within its Timeout, the
// lookup abandoned; the next exchange delivers the document once.
TEST_P(OfdExchangeOperation, ALateNameLookupEndsTheExchangeWithinItsTimeout) {
    addWaitingDocument();
    peer.setEchoHead(true);
    impl().OFDServer.set(testsupport::SlowLookup::kHost);
    impl().Timeout.set(1000);
    const auto start = Clock::now();
    EXPECT_EQ(exchange(), -1);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, 1000ms + kPromptly) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(hasTicket());

    impl().OFDServer.set(peer.host());
    impl().Timeout.set(2000);
    EXPECT_EQ(exchange(), 0) << impl().ResultCodeDescription.get();
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(peer.acknowledged(), peer.messages());
    EXPECT_TRUE(hasTicket());
}

}  // namespace
}  // namespace orvanta::test
