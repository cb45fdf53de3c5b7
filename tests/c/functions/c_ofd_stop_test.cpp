// c_classic_deinit while the object's OFD sender waits for an operator that never answers, at
// an exchange timeout of 30 s: the exchange is interrupted and deinit returns at once; the
// document stays in the storage for the next exchange.
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "bindings/c/classic_interface_c.h"
#include "emulator/ofd/ofd_settings.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

constexpr std::uint32_t kDocument = 2;

TEST(CHandleEnd, DeinitDuringASilentOfdExchangeReturnsAtOnce) {
    EmulatedDevice device(emu::Framing::V1);
    emu::OperatorPeer& peer = device.emulator().listenOperator();
    device.emulator().model().with([&](emu::RegisterState& s) {
        emu::writeOfdSettings(s, peer.host(), peer.port(), 30000);
        auto& doc = s.fs.documents[kDocument];
        doc.number = kDocument;
        doc.type = emu::fs_doc::RECEIPT;
        doc.tlv = emu::Bytes(200, 0x3C);
        s.fs.lastDocumentNumber = kDocument;
    });
    peer.setMode(emu::OperatorMode::Silent);

    void** handle = c_classic_init("ofd-stop");
    ASSERT_NE(handle, nullptr);
    Set_ConnectionURI(handle, device.uri().c_str(), -1);
    Set_Password(handle, Get_SysAdminPassword(handle));
    ASSERT_EQ(Connect(handle), 0);
    Set_OFDPollPeriod(handle, 0);
    Set_AutoEoD(handle, true);
    ASSERT_TRUE(peer.waitForMessages(1, 10s));

    const auto start = std::chrono::steady_clock::now();
    c_classic_deinit(handle);
    const auto took = std::chrono::steady_clock::now() - start;
    // Room for a loaded machine; the exchange's own timeout is a hundred times as long.
    EXPECT_LT(took, 300ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(device.requestsOf(0xFF32).empty());
    EXPECT_FALSE(device.emulator().model().with(
        [](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticketReceived; }));
}

}  // namespace
}  // namespace orvanta::test
