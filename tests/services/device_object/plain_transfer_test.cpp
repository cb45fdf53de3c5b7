// Switching the byte framing to plain transfer through the device object: only the byte
// framing over a network link has the mode, and the framing follows the register's answer.
#include <algorithm>

#include <gtest/gtest.h>

#include "device/protocol/protocol_v1.hpp"
#include "tests/support/emulated_device.hpp"

namespace orvanta::test {
namespace {

constexpr std::uint16_t kPlainOn = 0xFE05;
constexpr std::uint16_t kPlainOff = 0xFE06;

// A beep with the facade's password: the plain frame is the length and the data, the framed
// one adds STX before and the checksum after.
const emu::Bytes kPlainBeep{0x05, 0x13, 0x1E, 0x00, 0x00, 0x00};
const emu::Bytes kFramedBeep{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08};

bool endsWith(const emu::Bytes& bytes, const emu::Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
}

bool contains(const emu::Bytes& bytes, const emu::Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

struct Connected {
    explicit Connected(emu::Framing framing, Port port = Port::Tcp) : reg(framing, port) {
        EXPECT_EQ(device->nativePrinter()->connect().result, 0);
    }
    ProtocolV1& v1() { return dynamic_cast<ProtocolV1&>(*device->nativePrinter()->getProtocol()); }
    // What the register received since the last call.
    emu::Bytes received() {
        auto all = reg.emulator().waitForJournal(0, 1s)->bytes(emu::Direction::Received);
        emu::Bytes fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    EmulatedDevice reg;
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
    std::size_t seen = 0;
};

void expectRefusedBeforeSending(Connected& link, const char* message) {
    const auto before = link.reg.requests().size();
    for (bool on : {true, false}) {
        try {
            link.device->switchPlainTransfer(on);
            ADD_FAILURE() << "switched";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), 51);
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_EQ(link.reg.requests().size(), before);
}

TEST(PlainTransfer, ThePacketFramingHasNoSuchModeAndNothingIsSent) {
    Connected link(emu::Framing::V2);
    expectRefusedBeforeSending(link, "switch to plain transfer only allowed for protocol v1");
}

TEST(PlainTransfer, ASerialLineHasNoUseForItAndNothingIsSent) {
    Connected link(emu::Framing::V1, Port::Pty);
    expectRefusedBeforeSending(link, "plain transfer does not supported by underlying IO layer");
    EXPECT_FALSE(link.v1().isPlainTransfer());
}

TEST(PlainTransfer, OverTcpTheSwitchGoesFramedAndTheNextBeepPlainThenBack) {
    Connected link(emu::Framing::V1);
    link.received();
    link.device->switchPlainTransfer(true);
    EXPECT_TRUE(link.v1().isPlainTransfer());
    ASSERT_EQ(link.reg.requestsOf(kPlainOn).size(), 1u);
    // The service command's four zero bytes stand where a password would.
    EXPECT_TRUE(contains(link.received(), {0x02, 0x06, 0xFE, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFD}));

    EXPECT_EQ(link.device->nativePrinter()->beep().result, 0);
    // Behind the switch's acknowledgement (which may arrive late), the bare beep: no STX.
    const auto plain = link.received();
    EXPECT_TRUE(endsWith(plain, kPlainBeep));
    EXPECT_FALSE(contains(plain, {0x02}));

    link.device->switchPlainTransfer(false);
    link.received();
    EXPECT_FALSE(link.v1().isPlainTransfer());
    EXPECT_EQ(link.reg.requestsOf(kPlainOff).size(), 1u);
    EXPECT_EQ(link.device->nativePrinter()->beep().result, 0);
    EXPECT_TRUE(contains(link.received(), kFramedBeep));
}

TEST(PlainTransfer, ARefusalFailsWithTheRegistersCodeAndTheFramingStays) {
    Connected link(emu::Framing::V1);
    link.reg.control("fault result code=FE05 value=55");
    try {
        link.device->switchPlainTransfer(true);
        ADD_FAILURE() << "switched";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 55);
    }
    EXPECT_FALSE(link.v1().isPlainTransfer());
    link.received();
    EXPECT_EQ(link.device->nativePrinter()->beep().result, 0);
    EXPECT_TRUE(contains(link.received(), kFramedBeep));
}

}  // namespace
}  // namespace orvanta::test
