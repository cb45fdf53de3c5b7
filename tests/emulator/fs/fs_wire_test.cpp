// A session, a receipt and its read-back over the packet framing on a real TCP connection.
#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "tests/emulator/fs/packet_host.hpp"

namespace emubench {
namespace {

using namespace std::chrono_literals;
using orvanta::emulator::Disposition;
using orvanta::emulator::Emulator;
using orvanta::emulator::EmulatorSettings;
using orvanta::emulator::Framing;

// Pads with zero sums up to count. A longer list than count is not cut, so the request would grow
// beyond its layout.
std::string amounts(std::initializer_list<std::uint64_t> first, std::size_t count) {
    std::string s;
    for (auto v : first) s += le(v, 5);
    for (std::size_t i = first.size(); i < count; ++i) s += le(0, 5);
    return s;
}

TEST(FsOverPackets, SessionReceiptAndItsDocumentReadBack) {
    EmulatorSettings settings;
    settings.framing = Framing::V2;
    Emulator emulator(settings);
    auto endpoint = emulator.listenTcp();
    PacketHost host(endpoint.port);

    EXPECT_EQ(hexOf(host.exchange(hex("FF 41 " + PW))), "FF 41 00");
    // FF 41 only begins the opening. It is completed in the model directly, as no shift command is
    // sent here, and the items below need the open session.
    emulator.model().with([](RegisterState& s) { return orvanta::emulator::fsCompleteOpenSession(s); });
    std::string item = "FF 46 " + PW + "01 " + le(1000000, 6) + le(12345, 5) + le(12345, 5) + le(0, 5) + "01 01 04 01 ";
    // 0x8F and 0x9F in the text travel stuffed both ways.
    EXPECT_EQ(hexOf(host.exchange(hex(item + "8F 9F 41"))), "FF 46 00");
    EXPECT_EQ(hexOf(host.exchange(hex(item + "42"))), "FF 46 00");
    // Two items of 12345 make 24690, paid with 20000 + 5000 = 25000. The change is 310 = 0x136,
    // which the answer gives as 36 01 00 00 00, followed by document number 3 after the
    // registration and the session opening.
    Bytes closed = host.exchange(hex("FF 45 " + PW + amounts({20000, 5000}, 16) + "00 " + amounts({}, 6) + "01"));
    ASSERT_EQ(closed.size(), 3u + 13);
    EXPECT_EQ(hexOf(Bytes(closed.begin(), closed.begin() + 12)), "FF 45 00 36 01 00 00 00 03 00 00 00");

    Bytes head = host.exchange(hex("FF 3A " + PW + "03 00 00 00"));
    ASSERT_EQ(head.size(), 7u);
    // The last two bytes of the answer are the document's length, low byte first. It is the sum
    // that the blocks must reach, less their three head bytes each.
    std::size_t length = head[5] | head[6] << 8, read = 0;
    // The limit of 50 blocks ends the loop even if the answers bring no data and read stops
    // growing.
    for (int i = 0; i < 50 && read < length; ++i) {
        Bytes block = host.exchange(hex("FF 3B " + PW));
        ASSERT_EQ(block[2], 0);
        read += block.size() - 3;
    }
    EXPECT_EQ(read, length);
    // One read past the end is refused with 08. This also makes it the last request in the
    // journal, which the final check relies on.
    EXPECT_EQ(hexOf(host.exchange(hex("FF 3B " + PW))), "FF 3B 08");

    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    auto requests = journal->requests();
    ASSERT_FALSE(requests.empty());
    // Index 0 is the FF 41 that began the session, so index 1 is the first item.
    EXPECT_EQ(requests[1].code, 0xFF46);
    EXPECT_EQ(requests[1].disposition, Disposition::Executed);
    EXPECT_EQ(requests.back().result, 0x08);
}

}  // namespace
}  // namespace emubench
