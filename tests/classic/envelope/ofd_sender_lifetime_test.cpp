// An interface whose OFD sender is in the middle of an exchange when the interface goes: the
// destruction waits for the worker, which ends its exchange, logs its end and leaves nothing
// of the interface behind to touch.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

TEST(OfdSenderLifetime, DestroyingAnInterfaceWhoseSenderRunsReturnsAfterItsThreadEnded) {
    auto classic = std::make_unique<EmulatedClassic>(emu::Framing::V1);
    emu::OperatorPeer& peer = classic->emulator().listenOperator();
    peer.setDelay(200ms);
    classic->emulator().model().with([](emu::RegisterState& s) {
        auto& doc = s.fs.documents[2];
        doc.number = 2;
        doc.type = emu::fs_doc::RECEIPT;
        doc.tlv = emu::Bytes(300, 0x5A);
        s.fs.lastDocumentNumber = 2;
    });
    // A new device object, which reads the OFD table the peer was written into afresh.
    classic->connect();
    testsupport::LogLines::clear();
    classic->impl().device->startOFDSender(0);
    ASSERT_TRUE(peer.waitForMessages(1, 10s));
    EXPECT_EQ(testsupport::LogLines::count("stopping"), 0u);

    classic.reset();
    EXPECT_EQ(testsupport::LogLines::count("stopping"), 1u);
}

}  // namespace
}  // namespace orvanta::test
