// Fault knobs seen from the host: what each one does to the bytes on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/emulator/core/endpoints.hpp"

namespace emutest {
namespace {

using orvanta::emulator::Direction;
using orvanta::emulator::Disposition;
using orvanta::emulator::EmulatorSettings;
using orvanta::emulator::Fault;
using orvanta::emulator::Framing;
using orvanta::emulator::Knob;

// The defaults build a one-shot knob that is tied to no command, carries no value and has no
// bytes.
Knob knob(Fault fault, std::optional<std::uint16_t> code = std::nullopt, std::optional<std::int64_t> value = {},
          Bytes bytes = {}, bool sticky = false) {
    Knob k;
    k.fault = fault;
    k.code = code;
    k.sticky = sticky;
    // Kept apart from the value so that an explicit 0 can be told from no value at all, which is
    // stored as 0 too.
    k.hasValue = value.has_value();
    k.value = value.value_or(0);
    k.bytes = std::move(bytes);
    return k;
}

// On the byte framing the answer travels as 02 03 13 00 01 11: start byte, length 3, the three
// bytes, then the XOR of length and bytes (03^13^00^01 = 11). An acknowledgement, 06, goes before
// it.
const Bytes BEEP = hex("13 01 00 00 00");
const Bytes BEEP_ANSWER = hex("13 00 01");

class V1Faults : public testing::Test {
protected:
    // Declared before the host because members are built in order: the emulator must be listening
    // when the host connects, and the host is destroyed first.
    Emulator emulator;
    RawHost host = connectTo(emulator.listenTcp());
    // The fixture's host is the first connection, hence journal 0.
    std::shared_ptr<orvanta::emulator::Journal> journal() { return emulator.waitForJournal(0, 2s); }
};

TEST_F(V1Faults, AnswerFaultsReshapeTheAnswerOnce) {
    struct Row {
        const char* what;
        Knob knob;
        Bytes answer;
        Disposition disposition;
    };
    // Result 80 goes out as hex 50. WrongCode without a value answers with the code plus one, 13
    // becoming 14, while 0xFF02 takes two bytes, high byte first. Truncate keeps as many bytes as
    // its value says, or drops the last one when it has none.
    const Row rows[] = {
        {"forced result", knob(Fault::Result, 0x13, 80), hex("13 50"), Disposition::Forced},
        {"forced answer", knob(Fault::Answer, 0x13, {}, hex("13 00 09 09")), hex("13 00 09 09"), Disposition::Forced},
        {"wrong code", knob(Fault::WrongCode, 0x13), hex("14 00 01"), Disposition::Executed},
        {"wrong extended code", knob(Fault::WrongCode, 0x13, 0xFF02), hex("FF 02 00 01"), Disposition::Executed},
        {"truncated", knob(Fault::Truncate, 0x13, 2), hex("13 00"), Disposition::Executed},
        {"truncated by one", knob(Fault::Truncate, std::nullopt), hex("13 00"), Disposition::Executed},
    };
    std::size_t n = 0;
    for (const auto& row : rows) {
        emulator.faults().add(row.knob);
        EXPECT_EQ(host.v1Exchange(BEEP), row.answer) << row.what;
        // Each row makes two requests, the spoiled one and the plain one after it. The increment
        // here and the one at the end of the loop keep n on the spoiled ones: 0, 2, 4 and so on.
        EXPECT_EQ(journal()->requests().at(n++).disposition, row.disposition) << row.what;
        EXPECT_EQ(host.v1Exchange(BEEP), BEEP_ANSWER) << row.what << ": used up";
        ++n;
    }
}

TEST_F(V1Faults, KnobForOneCommandLeavesTheOthersAlone) {
    // The last argument makes the knob sticky, so it survives its first use and lasts until
    // clear().
    emulator.faults().add(knob(Fault::Result, 0x10, 80, {}, true));
    EXPECT_EQ(host.v1Exchange(BEEP), BEEP_ANSWER);
    EXPECT_EQ(host.v1Exchange(hex("10 01 00 00 00")), hex("10 50"));
    EXPECT_EQ(host.v1Exchange(hex("10 01 00 00 00")), hex("10 50"));  // sticky
    emulator.faults().clear();
    EXPECT_EQ(host.v1Exchange(hex("10 01 00 00 00")).at(1), 0x00);
}

TEST_F(V1Faults, DelayedAnswerComesLater) {
    emulator.faults().add(knob(Fault::Delay, 0x13, 300));
    host.send(v1Frame(BEEP));
    EXPECT_EQ(host.read(1), hex("06"));  // the request is acknowledged at once
    // 100 ms lies well inside the 300 ms delay, so silence here shows that the answer is held back
    // and not merely slow to be read.
    EXPECT_TRUE(host.read(1, 100ms).empty());
    EXPECT_EQ(host.read(6), hex("02 03 13 00 01 11"));
}

TEST_F(V1Faults, WithheldAnswerStaysPendingForTheNextEnq) {
    emulator.faults().add(knob(Fault::NoAnswer, 0x13));
    host.send(v1Frame(BEEP));
    EXPECT_EQ(host.drain(200ms), hex("06"));
    // 05 asks for what is pending. The stored answer comes back behind a fresh 06, and the single
    // journal entry below shows that the command did not run a second time.
    host.send({0x05});
    EXPECT_EQ(host.readV1Answer(), hex("06 02 03 13 00 01 11"));
    EXPECT_EQ(journal()->requests().size(), 1u);
}

TEST_F(V1Faults, ClosingMidAnswerEndsTheConnection) {
    emulator.faults().add(knob(Fault::CloseMidAnswer));
    host.send(v1Frame(BEEP));
    // The whole reply would be seven bytes, 06 02 03 13 00 01 11. The line ends after the length
    // byte, so the host knows how much to expect and never gets it.
    EXPECT_EQ(host.read(3), hex("06 02 03"));
    EXPECT_TRUE(host.sawEnd());
    EXPECT_TRUE(journal()->waitClosed(2s));
}

// A register losing its line mid-answer, wherever the host reaches it: the pseudo-terminal,
// which outlives a host's sessions, hangs up too, and stays down for a host that opens it anew.
class HangingUp : public testing::TestWithParam<Place> {};

TEST_P(HangingUp, EndsTheLineMidAnswer) {
    Emulator emulator;
    const Endpoint endpoint = openAt(emulator, GetParam());
    RawHost host = connectTo(endpoint);
    emulator.faults().add(knob(Fault::HangUpMidAnswer, 0x13));
    host.send(v1Frame(BEEP));
    EXPECT_EQ(host.read(3), hex("06 02 03"));
    EXPECT_TRUE(host.sawEnd());
    const auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->waitClosed(2s));
    // A TCP host would simply make a new connection, so the reopening check is for the
    // pseudo-terminal. The exception may come from opening the path or from the exchange; either
    // one passes.
    if (endpoint.kind == EndpointKind::Pty) {
        EXPECT_THROW(RawHost::serial(endpoint.path).v1Exchange(BEEP), std::exception);
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, HangingUp, testing::Values(PLACES[0], PLACES[2]), placeName);

TEST_F(V1Faults, FramingFaultsSpoilTheFrameNotTheAnswer) {
    emulator.faults().add(knob(Fault::V1BadLrc, 0x13));
    host.send(v1Frame(BEEP));
    // EE is the right check byte 11 with its bits inverted; the rest of the frame is untouched.
    EXPECT_EQ(host.readV1Answer(), hex("06 02 03 13 00 01 EE"));
    host.send({0x15});  // asked again, the frame comes whole
    EXPECT_EQ(host.readV1Answer(), hex("06 02 03 13 00 01 11"));
    // Accepting the answer ends the exchange, so the second half does not start with this frame
    // still pending.
    host.send({0x06});

    // 42 takes the place of the acknowledgement 06, and the frame behind it is intact. Asking with
    // 05 then brings the same frame after a proper 06.
    emulator.faults().add(knob(Fault::V1GarbageFirstByte, std::nullopt, 0x42));
    host.send(v1Frame(BEEP));
    EXPECT_EQ(host.read(7), hex("42 02 03 13 00 01 11"));
    host.send({0x05});
    EXPECT_EQ(host.readV1Answer(), hex("06 02 03 13 00 01 11"));
    host.send({0x06});
}

TEST_F(V1Faults, IgnoredRequestIsNeitherAcknowledgedNorCarriedOut) {
    emulator.faults().add(knob(Fault::V1NoAck, 0x13));
    host.send(v1Frame(BEEP));
    EXPECT_TRUE(host.drain(200ms).empty());
    host.send({0x05});
    // 15 in reply to 05 means that nothing is pending. The journal still lists the request, marked
    // Ignored, so a test can tell it arrived.
    EXPECT_EQ(host.read(1), hex("15"));
    ASSERT_EQ(journal()->requests().size(), 1u);
    EXPECT_EQ(journal()->requests()[0].disposition, Disposition::Ignored);
}

TEST_F(V1Faults, StaleFrameAnswersTheIdleEnq) {
    // No command is sent here: the knob's bytes are framed as if left over from an earlier
    // exchange, with check byte 02^FC^00 = FE.
    emulator.faults().add(knob(Fault::V1StalePending, std::nullopt, {}, hex("FC 00")));
    host.send({0x05});
    EXPECT_EQ(host.readV1Answer(), hex("06 02 02 FC 00 FE"));
    // 06 accepts the stale frame and 05 asks again in the same write; 15 shows that the frame was
    // given out once.
    host.send({0x06, 0x05});
    EXPECT_EQ(host.read(1), hex("15"));
}

TEST_F(V1Faults, DribbledAnswerGoesOutOneByteAtATime) {
    emulator.faults().add(knob(Fault::Dribble, 0x13, 1));
    EXPECT_EQ(host.v1Exchange(BEEP), BEEP_ANSWER);
    std::size_t single = 0;
    for (const auto& chunk : journal()->raw())
        if (chunk.direction == Direction::Sent) single += chunk.bytes.size() == 1;
    // Seven is the acknowledgement plus the six-byte frame. A chunk of two or more bytes would not
    // be counted and the sum would fall short.
    EXPECT_EQ(single, 7u);
}

class V2Faults : public testing::Test {
protected:
    static EmulatorSettings settings() {
        EmulatorSettings s;
        s.framing = Framing::V2;
        return s;
    }
    // The framing is fixed when the emulator is constructed, and the host must come after it, as
    // it connects at once.
    Emulator emulator{settings()};
    RawHost host = connectTo(emulator.listenTcp());
    std::shared_ptr<orvanta::emulator::Journal> journal() { return emulator.waitForJournal(0, 2s); }
};

TEST_F(V2Faults, DroppedAnswerIsResentFromMemoryWithoutRunningTwice) {
    emulator.faults().add(knob(Fault::NoAnswer, 0x13));
    host.send(v2Packet(3, BEEP));
    EXPECT_TRUE(host.drain(200ms).empty());
    // The same sequence number with the same body marks a resend, so the stored answer is
    // returned. Both packets are journalled, the second as FromCache.
    EXPECT_EQ(host.v2Exchange(3, BEEP), BEEP_ANSWER);
    auto requests = journal()->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].disposition, Disposition::Executed);
    EXPECT_EQ(requests[1].disposition, Disposition::FromCache);
}

// A host that has closed its end waits for no answer: a request it sent again while the
// register was busy answering late, still unread when the host went, is not carried out.
TEST_F(V2Faults, RequestLeftUnreadWhenTheHostClosedIsNotCarriedOut) {
    emulator.faults().add(knob(Fault::Delay, 0x13, 300));
    {
        // A connection of its own, so that the end of this block closes it while the answer is
        // still about 200 ms away.
        const RawHost leaving = connectTo(emulator.listenTcp());
        leaving.send(v2Packet(3, BEEP));
        // Gives the register time to take request 3 and start its 300 ms wait, so that request 4
        // arrives while it is busy.
        std::this_thread::sleep_for(100ms);
        leaving.send(v2Packet(4, BEEP));
    }
    // The connection that left, found by what it says (its journal's number depends on when
    // its session began).
    const auto leftUnread = [&]() -> std::shared_ptr<orvanta::emulator::Journal> {
        for (const auto& journal : emulator.journals())
            for (const auto& e : journal->events())
                if (e.text.find("left unread: the host had closed") != std::string::npos) return journal;
        // Null means that the event has not been written yet; the loop below asks again every 10
        // ms for up to 2 s.
        return nullptr;
    };
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!leftUnread() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    // Looked up once more because the loop also ends on timeout, in which case this is null and
    // the assertion stops the test.
    const auto left = leftUnread();
    ASSERT_NE(left, nullptr);
    const auto requests = left->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sequence, 3);
}

TEST_F(V2Faults, SpoiledPacketsAreFollowedByGoodOnesOnResend) {
    emulator.faults().add(knob(Fault::V2BadCrc, 0x13));
    host.send(v2Packet(4, BEEP));
    Bytes bad = host.readV2Packet();
    // The packet comes without its start byte: two bytes of length, two of sequence, three of
    // answer and two of checksum. The checksum, low byte first, is therefore at 7 and 8.
    ASSERT_EQ(bad.size(), 9u);
    EXPECT_NE(crc16(Bytes(bad.begin(), bad.end() - 2)), bad[7] | bad[8] << 8);

    emulator.faults().add(knob(Fault::V2StaleSequence, 0x13));
    std::uint16_t seq = 0;
    EXPECT_EQ(host.v2Exchange(4, BEEP, &seq), BEEP_ANSWER);
    // The stale answer carries the number before the one asked, 4 - 1 = 3. Its body is right, so
    // the sequence alone gives it away.
    EXPECT_EQ(seq, 3);
    EXPECT_EQ(host.v2Exchange(4, BEEP, &seq), BEEP_ANSWER);
    EXPECT_EQ(seq, 4);
    // The packet sent by hand and the two exchanges each leave an entry, although all three carry
    // sequence 4.
    EXPECT_EQ(journal()->requests().size(), 3u);
}

TEST_F(V2Faults, NoiseComesBeforeTheStartByte) {
    emulator.faults().add(knob(Fault::V2Noise, std::nullopt, {}, hex("11 22")));
    host.send(v2Packet(5, BEEP));
    EXPECT_EQ(host.read(3), hex("11 22 8F"));
}

TEST_F(V2Faults, DribbleSplitsTheEscapePair) {
    emulator.faults().add(knob(Fault::Dribble, 0xFC, 1));
    // Sequence 143 is 8F, the value of the start byte, so inside a packet it is sent as the pair
    // 9F 81.
    EXPECT_EQ(host.v2Exchange(143, hex("FC")).at(0), 0xFC);
    std::vector<Bytes> sent;
    for (const auto& chunk : journal()->raw())
        if (chunk.direction == Direction::Sent) sent.push_back(chunk.bytes);
    ASSERT_GE(sent.size(), 5u);
    // Chunk 0 is the start byte and chunks 1 and 2 are the length, so the escaped sequence byte
    // fills 3 and 4. Two separate chunks mean that a host can receive half a pair.
    EXPECT_EQ(sent[3], hex("9F"));
    EXPECT_EQ(sent[4], hex("81"));
}

}  // namespace
}  // namespace emutest
