// The exchange with the operator on demand, against the emulated register and its operator
// peer on loopback: what the peer answers reaches the storage unchanged, and every way the
// storage or the server lets it down is a failure that leaves the storage's queue as it was.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ofd/ofd_settings.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"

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
    void addWaitingDocument() {
        classic.emulator().model().with([](emu::RegisterState& s) {
            auto& doc = s.fs.documents[kDocument];
            doc.number = kDocument;
            doc.type = emu::fs_doc::RECEIPT;
            doc.tlv = emu::Bytes(300, 0x5A);
            s.fs.lastDocumentNumber = kDocument;
        });
    }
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

}  // namespace
}  // namespace orvanta::test
