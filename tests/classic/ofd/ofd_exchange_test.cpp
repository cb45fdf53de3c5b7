// The exchange with the operator on demand, against the emulated register and its operator
// peer on loopback: what the peer answers reaches the storage unchanged, and every way the
// storage or the server lets it down is a failure that leaves the storage's queue as it was.
#include <chrono>
#include <cstdint>
#include <string>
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

}  // namespace
}  // namespace orvanta::test
