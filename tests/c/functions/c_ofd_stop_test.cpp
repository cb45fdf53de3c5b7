// c_classic_deinit while the object's OFD sender is in the middle of a round that would keep it
// long, at an exchange timeout of 30 s: the round is interrupted and deinit returns at once; the
// document stays in the storage, and the next exchange delivers it once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/c/classic_interface_c.h"
#include "emulator/ofd/ofd_settings.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/slow_lookup.hpp"
#include "tests/support/wait_until.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kDocument = 2;

// What keeps the round: an operator that never answers, a name the resolver answers only after
// 5 s, a storage that hands its message out 32 bytes at a time, 150 ms a block.
struct LongRound {
    const char* name;
    // Arranges it before the object connects.
    void (*arrange)(EmulatedDevice&, emu::OperatorPeer&);
    // True once the sender is in it.
    bool (*entered)(EmulatedDevice&, emu::OperatorPeer&, int lookupsBefore);
};

const LongRound kLongRounds[] = {
    {"SilentOperator",
     [](EmulatedDevice& d, emu::OperatorPeer& p) {
         d.emulator().model().with([&](emu::RegisterState& s) { emu::writeOfdSettings(s, p.host(), p.port(), 30000); });
         p.setMode(emu::OperatorMode::Silent);
     },
     [](EmulatedDevice&, emu::OperatorPeer& p, int) { return p.waitForMessages(1, 10s); }},
    {"NameLookup",
     [](EmulatedDevice& d, emu::OperatorPeer& p) {
         d.emulator().model().with(
             [&](emu::RegisterState& s) { emu::writeOfdSettings(s, testsupport::SlowLookup::kHost, p.port(), 30000); });
     },
     [](EmulatedDevice&, emu::OperatorPeer&, int before) { return testsupport::SlowLookup::waitForStarted(before + 1); }},
    {"StorageRead",
     [](EmulatedDevice& d, emu::OperatorPeer& p) {
         d.emulator().model().with([&](emu::RegisterState& s) { emu::writeOfdSettings(s, p.host(), p.port(), 30000); });
         d.control("fs read-block=32");
         d.control("fault delay code=FF31 sticky value=150");
     },
     [](EmulatedDevice& d, emu::OperatorPeer&, int) { return testsupport::waitUntil([&] { return d.requestsOf(0xFF31).size() >= 2; }); }},
};

class CHandleEndInALongRound : public ::testing::TestWithParam<LongRound> {};

TEST_P(CHandleEndInALongRound, DeinitReturnsAtOnce) {
    EmulatedDevice device(emu::Framing::V1);
    emu::OperatorPeer& peer = device.emulator().listenOperator();
    peer.setEchoHead(true);
    emu::Bytes message{static_cast<std::uint8_t>(kDocument), 0, 0, 0};
    device.emulator().model().with([&](emu::RegisterState& s) {
        auto& doc = s.fs.documents[kDocument];
        doc.number = kDocument;
        doc.type = emu::fs_doc::RECEIPT;
        doc.tlv = emu::Bytes(200, 0x3C);
        s.fs.lastDocumentNumber = kDocument;
        message.insert(message.end(), doc.tlv.begin(), doc.tlv.end());
    });
    GetParam().arrange(device, peer);
    const auto ticketed = [&] {
        return device.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticketReceived; });
    };

    void** handle = c_classic_init("ofd-stop");
    ASSERT_NE(handle, nullptr);
    Set_ConnectionURI(handle, device.uri().c_str(), -1);
    Set_Password(handle, Get_SysAdminPassword(handle));
    ASSERT_EQ(Connect(handle), 0);
    const int lookups = testsupport::SlowLookup::started();
    Set_OFDPollPeriod(handle, 0);
    Set_AutoEoD(handle, true);
    const bool entered = GetParam().entered(device, peer, lookups);

    const auto start = Clock::now();
    c_classic_deinit(handle);
    const auto took = Clock::now() - start;
    ASSERT_TRUE(entered);
    // Room for a loaded machine; the exchange's own timeout is a hundred times as long.
    EXPECT_LT(took, 300ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(device.requestsOf(0xFF32).empty());
    EXPECT_FALSE(ticketed());

    device.control("clear");
    peer.setMode(emu::OperatorMode::Whole);
    void** next = c_classic_init("ofd-next");
    ASSERT_NE(next, nullptr);
    Set_ConnectionURI(next, device.uri().c_str(), -1);
    Set_Password(next, Get_SysAdminPassword(next));
    ASSERT_EQ(Connect(next), 0);
    Set_OFDServer(next, peer.host().c_str(), -1);
    Set_OFDPort(next, peer.port());
    Set_Timeout(next, 2000);
    EXPECT_EQ(OFDExchange(next), 0);
    c_classic_deinit(next);
    EXPECT_TRUE(ticketed());
    // The silent operator got the message once before the stop; the others never did.
    const auto& messages = peer.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), message);
    EXPECT_EQ(peer.acknowledged(), std::vector<emu::Bytes>{message});
    EXPECT_EQ(device.emulator().model().with([](emu::RegisterState& s) { return s.fs.documents.at(kDocument).ticket; }),
              emu::OperatorPeer::answer(emu::OperatorPeer::DEFAULT_BODY_SIZE, message));
}

INSTANTIATE_TEST_SUITE_P(Rounds, CHandleEndInALongRound, ::testing::ValuesIn(kLongRounds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta::test
