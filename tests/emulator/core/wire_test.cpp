// The emulator's own frame arithmetic against literal frames.
#include <gtest/gtest.h>

#include <string>

#include "emulator/wire/v1_frame.hpp"
#include "emulator/wire/v2_packet.hpp"
#include "tests/emulator/core/raw_host.hpp"

namespace orvanta::emulator {
namespace {

using emutest::hex;

TEST(EmulatorWire, V1AnswerFrameCarriesAckStxLengthDataAndXor) {
    // The LRC covers LEN and DATA but not ACK or STX: 02^FC^00 = FE.
    EXPECT_EQ(v1::answerFrame(hex("FC 00"), false), hex("06 02 02 FC 00 FE"));
    EXPECT_EQ(v1::answerFrame(hex("13 00 01"), true), hex("FF 06 02 03 13 00 01 11"));
    EXPECT_EQ(v1::plainFrame(hex("13 00 01")), hex("03 13 00 01"));
}

TEST(EmulatorWire, Crc16OfTheCheckText) {
    std::string text = "123456789";
    // 29B1 is the well-known check value for this text of the CRC-16 with polynomial 1021 and
    // initial value FFFF.
    EXPECT_EQ(v2::crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0x29B1);
}

TEST(EmulatorWire, V2PacketsStuffEveryByteAfterTheStart) {
    struct Case {
        std::uint16_t seq;
        const char* packet;
    };
    // For 140 the CRC is 9F76: the low byte 76 goes first, and the high byte 9F is stuffed as 9F
    // 83. The start byte itself is left unstuffed.
    const Case cases[] = {
        {1, "8F 03 00 01 00 FC 7D E6"},
        {140, "8F 03 00 8C 00 FC 76 9F 83"},  // CRC high byte 0x9F
        {143, "8F 03 00 9F 81 00 FC 26 C6"},  // SEQ low byte 0x8F
    };
    for (const auto& c : cases) EXPECT_EQ(v2::packet(c.seq, hex("FC")), hex(c.packet)) << c.seq;
    EXPECT_EQ(v2::stuffPacket(hex("00 00 0F 1D")), hex("8F 00 00 0F 1D"));
}

TEST(EmulatorWire, PacketReaderUnstuffsAndResynchronises) {
    v2::PacketReader reader;
    // Returns one event per byte. The reader is shared by all calls, so a packet may begin in one
    // feed and end in the next.
    auto feed = [&](const char* bytes) {
        std::vector<v2::PacketReader::Event> events;
        for (auto b : hex(bytes)) events.push_back(reader.push(b));
        return events;
    };
    using E = v2::PacketReader::Event;
    auto events = feed("55 8F 03 00 9F 81 00 FC 26 C6");
    EXPECT_EQ(events.front(), E::Noise);
    EXPECT_EQ(events.back(), E::Packet);
    EXPECT_EQ(reader.body(), hex("03 00 8F 00 FC 26 C6"));

    EXPECT_EQ(feed("8F 03 9F 00").back(), E::StuffingError);
    // An unstuffed 8F can only be a start byte, so it drops the open packet and begins another.
    // That is why the next feed has no 8F of its own.
    EXPECT_EQ(feed("8F 03 00 8F").back(), E::RestartInside);
    EXPECT_EQ(feed("03 00 01 00 FC 7D E6").back(), E::Packet);
    EXPECT_EQ(reader.body(), hex("03 00 01 00 FC 7D E6"));
}

}  // namespace
}  // namespace orvanta::emulator
