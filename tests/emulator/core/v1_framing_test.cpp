// The register side of the byte framing, driven with raw bytes on every endpoint.
#include <gtest/gtest.h>

#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::Direction;
using orvanta::emulator::Disposition;
using orvanta::emulator::EmulatorSettings;

// Eight fixed bytes and a 16-character name make 24 bytes of DATA.
Bytes deviceModelAnswer() {
    Bytes a = hex("FC 00 00 00 01 0E 00 00");
    std::string name = "ORVANTA EMULATOR";
    a.insert(a.end(), name.begin(), name.end());
    return a;
}

// Builds the expected answer: DATA 13 00 01 becomes 06 02 03 13 00 01 11, where the LRC is
// 03^13^00^01 = 11. With the prefix, FF comes before the ACK.
Bytes framed(const Bytes& data, bool prefix = false) {
    Bytes f = prefix ? Bytes{0xFF, 0x06} : Bytes{0x06};
    Bytes body = v1Frame(data);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// Declaration order matters: the endpoint is opened on the emulator and the host connects to the
// endpoint. Destruction runs backwards, so the host hangs up first.
class V1Framing : public testing::TestWithParam<Place> {
protected:
    EmulatorSettings settings() {
        EmulatorSettings s;
        // Short enough for the 300 ms pause in the stalled-frame test to outlast it.
        s.byteTimeout = std::chrono::milliseconds(100);
        return s;
    }
    Emulator emulator{settings()};
    Endpoint endpoint = openAt(emulator, GetParam());
    RawHost host = connectTo(endpoint);
};

TEST_P(V1Framing, IdleEnqIsAnsweredWithNak) {
    host.send({0x05});
    EXPECT_EQ(host.read(1), hex("15"));
}

TEST_P(V1Framing, RequestIsAcknowledgedAnsweredAndJournalled) {
    // LEN is 1 and the LRC is 01^FC = FD.
    host.send(hex("02 01 FC FD"));
    EXPECT_EQ(host.readV1Answer(), framed(deviceModelAnswer()));
    host.send({0x06});
    host.send({0x05});
    EXPECT_EQ(host.read(1), hex("15"));  // nothing is pending once acknowledged

    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->waitForRequests(1, 2s));
    auto r = journal->requests().at(0);
    EXPECT_EQ(r.request, hex("FC"));
    EXPECT_EQ(r.code, 0xFC);
    // FC is sent without a password, and this framing has no sequence numbers, so both fields stay
    // empty.
    EXPECT_FALSE(r.password);
    EXPECT_FALSE(r.sequence);
    EXPECT_EQ(r.disposition, Disposition::Executed);
    EXPECT_EQ(r.answer, deviceModelAnswer());
    Bytes in = journal->bytes(Direction::Received);
    EXPECT_EQ(Bytes(in.begin(), in.begin() + 4), hex("02 01 FC FD"));
}

TEST_P(V1Framing, BadChecksumGetsNakAndNothingRuns) {
    // The LRC should be 05^13^01 = 17, but the frame ends in 00.
    host.send(hex("02 05 13 01 00 00 00 00"));
    EXPECT_EQ(host.read(1), hex("15"));
    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal->waitForEvents(1, 2s));
    EXPECT_EQ(journal->events().at(0).text, "bad LRC");
    EXPECT_TRUE(journal->requests().empty());
}

TEST_P(V1Framing, UnacknowledgedAnswerIsDeliveredOnTheNextEnq) {
    host.send(v1Frame(hex("13 01 00 00 00")));
    Bytes answer = host.readV1Answer();
    EXPECT_EQ(answer, framed(hex("13 00 01")));
    // Without an ACK the answer stays pending, so ENQ brings the identical frame, its leading ACK
    // included. The single journalled request at the end shows that this is a redelivery, not a
    // second run.
    host.send({0x05});
    EXPECT_EQ(host.readV1Answer(), answer);
    host.send({0x06, 0x05});
    EXPECT_EQ(host.read(1), hex("15"));
    EXPECT_EQ(emulator.waitForJournal(0, 2s)->requests().size(), 1u);
}

TEST_P(V1Framing, StalledFrameIsAbandonedAfterTheByteTimeout) {
    // LEN announces five data bytes and two arrive. The pause must exceed the byte timeout, or the
    // ENQ below would be taken as the third data byte.
    host.send(hex("02 05 13 01"));
    EXPECT_TRUE(host.drain(300ms).empty());
    host.send({0x05});
    EXPECT_EQ(host.read(1), hex("15"));
    auto events = emulator.waitForJournal(0, 2s)->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.at(0).text, "frame timed out after 2 data bytes");
}

TEST_P(V1Framing, PlainTransferWorksOnlyOverTheNetwork) {
    Bytes on = host.v1Exchange(hex("FE 05 00 00 00 00"));
    // On the pseudo-terminal the switch is refused with code 37 and byte framing stays in force,
    // as the NAK to ENQ shows.
    if (GetParam().kind == EndpointKind::Pty) {
        EXPECT_EQ(on, hex("FE 37"));
        host.send({0x05});
        EXPECT_EQ(host.read(1), hex("15"));
        return;
    }
    EXPECT_EQ(on, hex("FE 00"));
    // Plain frames are LEN and DATA, with no STX, LRC or ACK. Here 05 is a length, not an ENQ.
    host.send(hex("05 13 01 00 00 00"));
    EXPECT_EQ(host.read(4), hex("03 13 00 01"));
    // The request to leave plain transfer is still answered in plain form; the ENQ after it is
    // read as a control byte again.
    host.send(hex("06 FE 06 00 00 00 00"));
    EXPECT_EQ(host.read(3), hex("02 FE 00"));
    host.send({0x05});
    EXPECT_EQ(host.read(1), hex("15"));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, V1Framing, testing::ValuesIn(PLACES), placeName);

TEST(V1FramingMalformed, BrokenFramesAreRefusedAndTheNextRequestServed) {
    struct Case {
        const char* bytes;
        const char* reply;  // what the register sends back, hex
        const char* event;
    };
    // The second frame has a matching LRC, since 00 covers an empty body, and is refused for its
    // length instead.
    const Case cases[] = {
        {"02 05 13 01 00 00 00 00", "15", "bad LRC"},
        {"02 00 00", "15", "empty frame"},
        {"33", "", "unexpected byte 33"},
        {"06", "", nullptr},  // an ACK with nothing pending is no fault
    };
    Emulator emulator;
    RawHost host = connectTo(emulator.listenTcp());
    auto journal = [&] { return emulator.waitForJournal(0, 2s); };
    for (const auto& c : cases) {
        // The event count taken beforehand is the index of the first event this case adds. The
        // journal pointer is tested because the wait for it can come back empty.
        const std::size_t before = journal() ? journal()->events().size() : 0;
        host.send(hex(c.bytes));
        EXPECT_EQ(host.drain(), hex(c.reply)) << c.bytes;
        if (c.event == nullptr) continue;
        auto events = journal()->events();
        ASSERT_GT(events.size(), before) << c.bytes;
        EXPECT_EQ(events[before].text, c.event) << c.bytes;
    }
    EXPECT_EQ(host.v1Exchange(hex("FC")).at(0), 0xFC);
    // Broken frames leave events but no requests, so FC is the only one counted.
    EXPECT_EQ(journal()->requests().size(), 1u);
}

TEST(V1FramingPrefix, AnswersMayStartWithFF) {
    EmulatorSettings s;
    s.responder.v1AnswerPrefix = true;
    Emulator emulator(s);
    RawHost host = connectTo(emulator.listenTcp());
    host.send(v1Frame(hex("13 01 00 00 00")));
    // The expected bytes are FF 06 02 03 13 00 01 11.
    EXPECT_EQ(host.readV1Answer(), framed(hex("13 00 01"), true));
}

}  // namespace
}  // namespace emutest
