// The register side of the packet framing, driven with raw bytes on every endpoint.
#include <gtest/gtest.h>

#include <random>

#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::Direction;
using orvanta::emulator::Disposition;
using orvanta::emulator::EmulatorSettings;
using orvanta::emulator::Framing;

EmulatorSettings v2Settings() {
    EmulatorSettings s;
    s.framing = Framing::V2;
    s.byteTimeout = std::chrono::milliseconds(100);
    return s;
}

// The host depends on the endpoint and the endpoint on the emulator, so the members must keep this
// order.
class V2Framing : public testing::TestWithParam<Place> {
protected:
    Emulator emulator{v2Settings()};
    Endpoint endpoint = openAt(emulator, GetParam());
    RawHost host = connectTo(endpoint);

    std::shared_ptr<orvanta::emulator::Journal> journal() { return emulator.waitForJournal(0, 2s); }
};

TEST_P(V2Framing, SynchronisationIsAnsweredWithTheLastExecutedSequenceNumber) {
    // A synchronisation packet has LEN 0 and therefore no SEQ: the start byte, 00 00, then the CRC
    // 1D0F with its low byte first.
    host.send(hex("8F 00 00 0F 1D"));
    Bytes sync = host.readV2Packet();
    EXPECT_EQ(Bytes(sync.begin(), sync.begin() + 4), hex("02 00 00 00"));

    std::uint16_t seq = 0;
    EXPECT_EQ(host.v2Exchange(41, hex("13 01 00 00 00"), &seq), hex("13 00 01"));
    EXPECT_EQ(seq, 41);
    host.send(hex("8F 00 00 0F 1D"));
    sync = host.readV2Packet();
    // 41 is 0x29, sent low byte first, so the register now reports the request it has just
    // executed.
    EXPECT_EQ(Bytes(sync.begin(), sync.begin() + 4), hex("02 00 29 00"));
}

// The sequence number decides, not the content: the second 5 is served from memory, while 6 runs
// although its DATA is the same. All three are journalled, and the disposition tells them apart.
TEST_P(V2Framing, RepeatedSequenceNumberIsAnsweredFromMemoryNotExecutedAgain) {
    EXPECT_EQ(host.v2Exchange(5, hex("13 1E 00 00 00")), hex("13 00 1E"));
    EXPECT_EQ(host.v2Exchange(5, hex("13 1E 00 00 00")), hex("13 00 1E"));
    EXPECT_EQ(host.v2Exchange(6, hex("13 1E 00 00 00")), hex("13 00 1E"));
    auto requests = journal()->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].disposition, Disposition::Executed);
    EXPECT_EQ(requests[1].disposition, Disposition::FromCache);
    EXPECT_EQ(requests[2].disposition, Disposition::Executed);
    EXPECT_EQ(requests[1].sequence, 5);
    EXPECT_EQ(requests[1].password, std::nullopt);  // never parsed: not carried out
    // The password is the little-endian number after the command code: 1E 00 00 00 is 30.
    EXPECT_EQ(requests[0].password, 30u);
}

TEST_P(V2Framing, StuffedSequenceNumberGoesBothWays) {
    // SEQ 143 is 0x008F. Its low byte would look like a start byte, so it travels as 9F 81.
    host.send(hex("8F 03 00 9F 81 00 FC 26 C6"));
    Bytes body = host.readV2Packet();
    ASSERT_GE(body.size(), 6u);
    EXPECT_EQ(body[2], 0x8F);
    Bytes out = journal()->bytes(Direction::Sent);
    // LEN 1A is 26: two bytes of SEQ and the 24 bytes of the device model answer. LEN counts
    // unstuffed bytes, so the extra byte of 9F 81 is not in it.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), hex("8F 1A 00 9F 81"));
}

TEST_P(V2Framing, NoiseBeforeTheStartByteIsDropped) {
    host.send(hex("00 11 22"));
    EXPECT_EQ(host.v2Exchange(2, hex("13 01 00 00 00")), hex("13 00 01"));
    // The run of stray bytes is reported as one event with its length, not as one event per byte.
    EXPECT_EQ(journal()->events().at(0).text, "3 bytes of noise before the start byte");
}

TEST_P(V2Framing, BrokenPacketsAreDroppedAndTheNextOneServed) {
    struct Case {
        const char* bytes;
        const char* event;
    };
    // The first packet ends in E7 where E6 is right. In the second, 9F is followed by 00, which is
    // neither 81 nor 83. LEN 1 cannot hold a two-byte SEQ, and LEN 2 holds a SEQ with nothing
    // after it.
    const Case cases[] = {
        {"8F 03 00 01 00 FC 7D E7", "bad CRC"},
        {"8F 03 00 9F 00 00 FC 7D E6", "stuffing error"},
        {"8F 01 00 00 AC FB", "packet without a sequence number"},
        {"8F 02 00 00 00 A8 69", "packet without a command"},
    };
    for (const auto& c : cases) {
        std::size_t before = journal()->events().size();
        host.send(hex(c.bytes));
        // Unlike the byte framing, which sends a NAK, a broken packet gets no reply at all.
        EXPECT_TRUE(host.drain().empty()) << c.bytes;
        auto events = journal()->events();
        bool seen = false;
        // Searches all events added by this case, so that others logged beside the expected one do
        // no harm.
        for (std::size_t i = before; i < events.size(); ++i) seen = seen || events[i].text == c.event;
        EXPECT_TRUE(seen) << c.bytes;
    }
    EXPECT_EQ(host.v2Exchange(9, hex("FC")).at(0), 0xFC);
    EXPECT_EQ(journal()->requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, V2Framing, testing::ValuesIn(PLACES), placeName);

// Whatever a line carries, the register neither falls over nor stops listening: once the
// line has been quiet past the byte timeout, a well-formed request is served.
TEST(EmulatorByteStream, RandomBytesLeaveEitherFramingServing) {
    for (Framing framing : {Framing::V1, Framing::V2}) {
        EmulatorSettings settings = v2Settings();
        settings.framing = framing;
        Emulator emulator{settings};
        RawHost host = connectTo(emulator.listenTcp());
        // A fixed seed repeats the same 16 KiB of noise on each run, so a failure can be
        // reproduced.
        std::mt19937 random(20261227);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int chunk = 0; chunk < 16; ++chunk) {
            Bytes noise(1024);
            for (auto& b : noise) b = static_cast<std::uint8_t>(byte(random));
            host.send(noise);
            // Takes in whatever the noise provoked, so that it is not mistaken later for the
            // answer to the real request.
            host.drain(5ms);
        }
        // Three times the byte timeout, which lets a frame left half open by the noise be
        // abandoned before the request goes out.
        host.drain(300ms);
        const Bytes beep = hex("13 1E 00 00 00");
        // The V2 branch makes two exchanges with successive numbers and the comma operator keeps
        // the second answer. The first must still be answered, because v2Exchange throws on a
        // short one.
        const Bytes answer = framing == Framing::V1 ? host.v1Exchange(beep)
                                                    : (host.v2Exchange(0x1234, beep), host.v2Exchange(0x1235, beep));
        EXPECT_EQ(answer, hex("13 00 1E")) << framingName(framing);
    }
}

TEST(V2FramingSync, ConfiguredSequenceNumberAnswersTheSynchronisation) {
    EmulatorSettings s = v2Settings();
    s.responder.v2SyncSequence = 7;
    Emulator emulator(s);
    RawHost host = connectTo(emulator.listenTcp());
    host.send(hex("8F 00 00 0F 1D"));
    Bytes sync = host.readV2Packet();
    // Nothing has been executed yet, so the 7 comes from the setting, where the default gives 0.
    EXPECT_EQ(Bytes(sync.begin(), sync.begin() + 4), hex("02 00 07 00"));
}

TEST(V2FramingSync, SequenceMemoryOutlivesTheConnection) {
    Emulator emulator(v2Settings());
    Endpoint tcp = emulator.listenTcp();
    {
        // The inner scope closes the first connection before the second one opens.
        RawHost first = connectTo(tcp);
        EXPECT_EQ(first.v2Exchange(12, hex("13 01 00 00 00")), hex("13 00 01"));
    }
    RawHost second = connectTo(tcp);
    EXPECT_EQ(second.v2Exchange(12, hex("13 01 00 00 00")), hex("13 00 01"));
    // Journals are numbered by connection, so index 1 is the second one. Its sole request repeats
    // number 12 and is served from memory, which shows that the memory belongs to the register and
    // not to the connection.
    auto journal = emulator.waitForJournal(1, 2s);
    ASSERT_TRUE(journal && journal->waitForRequests(1, 2s));
    EXPECT_EQ(journal->requests().at(0).disposition, Disposition::FromCache);
}

}  // namespace
}  // namespace emutest
