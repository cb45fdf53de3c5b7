// ProtocolV2 against a scripted register, and its byte codec on its own.
#include "device/protocol/protocol_v2.hpp"

#include <random>

#include <gtest/gtest.h>

#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "tests/device/framing/framing_test_support.hpp"
#include "tests/device/framing/links.hpp"
#include "tests/device/records/fake_device_context.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
using namespace orvanta::test;

namespace {

using Clock = std::chrono::steady_clock;

TEST(V2Codec, CrcIsCcittFalse) {
    const std::string text = "123456789";
    EXPECT_EQ(ProtocolV2::crc16({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0xFFFF),
              0x29B1);
    const Bytes emptyLength{0x00, 0x00};
    EXPECT_EQ(ProtocolV2::crc16(emptyLength, 0xFFFF), 0x1D0F);
    // Continuing from a partial CRC gives the CRC of the whole.
    const Bytes whole = hexBytes("03 00 01 00 FC");
    const auto head = ProtocolV2::crc16({whole.data(), 2}, 0xFFFF);
    EXPECT_EQ(ProtocolV2::crc16({whole.data() + 2, 3}, head), ProtocolV2::crc16(whole, 0xFFFF));
}

// The CRC runs several bytes a step: every length, from every alignment, and a partial CRC
// carried on, give what boost's bit-by-bit CRC gives.
TEST(V2Codec, CrcAgreesWithBoostAtEveryLengthAndAlignment) {
    std::mt19937 random(16);
    Bytes data(70000);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; length < 40; ++length) {
            const Bytes piece(data.begin() + offset, data.begin() + offset + length);
            ASSERT_EQ(ProtocolV2::crc16({data.data() + offset, length}, 0xFFFF), testsupport::crc16(piece))
                << offset << " " << length;
        }
    }
    EXPECT_EQ(ProtocolV2::crc16(data, 0xFFFF), testsupport::crc16(data));
    const auto head = ProtocolV2::crc16({data.data(), 12345}, 0xFFFF);
    EXPECT_EQ(ProtocolV2::crc16({data.data() + 12345, data.size() - 12345}, head), testsupport::crc16(data));
}

// Long runs between escapes, escapes side by side and at both ends of a range.
TEST(V2Codec, UnstuffOfLongRandomDataGivesItBack) {
    std::mt19937 random(17);
    for (const std::size_t size : {1u, 2u, 255u, 4096u, 65533u}) {
        Bytes data(size);
        for (auto& b : data) {
            const auto r = random();
            b = r % 16 == 0 ? (r & 16 ? 0x8F : 0x9F) : static_cast<std::uint8_t>(r >> 8);
        }
        Bytes stuffed;
        ProtocolV2::stuff(data, stuffed);
        ASSERT_EQ(ProtocolV2::unstuff(stuffed), static_cast<std::int64_t>(size));
        ASSERT_EQ(Bytes(stuffed.begin(), stuffed.begin() + static_cast<std::ptrdiff_t>(size)), data) << size;
    }
}

TEST(V2Codec, UnstuffTable) {
    struct Case {
        const char* in;
        std::int64_t length;
        const char* out;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"01 02 03", 3, "01 02 03"},
        {"9F 81", 1, "8F"},
        {"9F 83", 1, "9F"},
        {"01 9F 81 9F 83 02", 4, "01 8F 9F 02"},
        {"01 8F 02", -1, nullptr},   // a start byte inside a packet
        {"01 9F", -1, nullptr},      // an escape with nothing after it
        {"01 02 8F", -1, nullptr},
        {"9F 82 01", -1, nullptr},   // an escape of nothing known
        {"9F 9F 81", -1, nullptr},
    };
    for (const auto& c : cases) {
        auto bytes = hexBytes(c.in);
        const auto n = ProtocolV2::unstuff(bytes);
        EXPECT_EQ(n, c.length) << c.in;
        if (n >= 0) {
            EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + n)), c.out) << c.in;
        }
    }
}

TEST(V2Codec, StuffIsTheInverseOfUnstuff) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    Bytes stuffed;
    ProtocolV2::stuff(all, stuffed);
    EXPECT_EQ(stuffed.size(), 258u);
    EXPECT_EQ(std::count(stuffed.begin(), stuffed.end(), 0x8F), 0);
    EXPECT_EQ(ProtocolV2::unstuff(stuffed), 256);
    EXPECT_EQ(Bytes(stuffed.begin(), stuffed.begin() + 256), all);
}

class V2 : public ::testing::TestWithParam<LinkKind> {
protected:
    Link link{GetParam()};
    ScriptedPeer peer;
    std::unique_ptr<ProtocolV2> protocol = std::make_unique<ProtocolV2>(link.takeTransport());

    // The synchronisation of every connect; the answer's number makes the next request's.
    ScriptedPeer& synchronise(std::uint16_t answerSequence) {
        return peer.expect(kSyncPacket).send(v2Packet(answerSequence, ""));
    }
    void connect() {
        link.attach(peer);
        ASSERT_TRUE(protocol->connect());
    }
    int deviceModel() { return protocol->send<BaseResponse>(DeviceModel()).result; }
};

TEST_P(V2, OpenSynchronisesAndTakesTheAnswersNumber) {
    synchronise(7).expect(v2Packet(8, "FC")).send(v2Packet(8, "FC 00"));
    connect();
    EXPECT_EQ(protocol->sequenceNumber(), 8);
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(protocol->sequenceNumber(), 9);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, RequestsGoOutAsInTheExamples) {
    for (const std::uint16_t sequence : {1, 140, 143}) {
        SCOPED_TRACE(sequence);
        Link own{GetParam()};
        ScriptedPeer script;
        auto p = std::make_unique<ProtocolV2>(own.takeTransport());
        const char* expected = sequence == 1     ? "8F 03 00 01 00 FC 7D E6"
                               : sequence == 140 ? "8F 03 00 8C 00 FC 76 9F 83"
                                                 : "8F 03 00 9F 81 00 FC 26 C6";
        script.expect(kSyncPacket).send(v2Packet(sequence - 1, "")).expect(expected).send(v2Packet(sequence, "FC 00"));
        own.attach(script);
        ASSERT_TRUE(p->connect());
        EXPECT_EQ(p->send<BaseResponse>(DeviceModel()).result, 0);
        EXPECT_EQ(script.finish(), "");
    }
}

TEST_P(V2, LoneEscapeAtTheEndOfAReadIsCompletedByTheNext) {
    // SEQ 143 goes out as 9F 81: cut the answer right after the 9F.
    const auto answer = v2Packet(143, "FC 00");
    ASSERT_EQ(answer.substr(0, 12), "8F 04 00 9F ");
    synchronise(142).expect(v2Packet(143, "FC")).send(answer.substr(0, 11)).wait(50ms).send(answer.substr(12));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, NoiseBeforeTheStartByteIsDropped) {
    synchronise(0).expect(v2Packet(1, "FC")).send("00 11 9F 22 " + v2Packet(1, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, StaleAnswerFollowedBySilenceBringsOneResendAndTheFreshAnswer) {
    synchronise(4)
        .expect(v2Packet(5, "FC"))
        .send(v2Packet(4, "FC 00"))  // the answer to the previous request
        .expect(v2Packet(5, "FC"))   // the same packet again once the line is quiet
        .send(v2Packet(5, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(protocol->sequenceNumber(), 6);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, UnexpectedNumberAloneIsResentAndFailsAtTheDeadline) {
    synchronise(4)
        .expect(v2Packet(5, "FC"))
        .send(v2Packet(9, "FC 00"))
        .expect(v2Packet(5, "FC"))
        .drain(700ms);
    protocol->setTimeout(300ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(deviceModel(), -1);
    EXPECT_LT(Clock::now() - t0, 1300ms);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, AnswerFailingItsCrcIsDroppedAndTheRequestResentOnceTheLineIsQuiet) {
    auto bad = hexBytes(v2Packet(1, "FC 00"));
    bad.back() ^= 0x01;
    synchronise(0).expect(v2Packet(1, "FC")).send(bad).expect(v2Packet(1, "FC")).send(v2Packet(1, "FC 00"));
    protocol->setTimeout(300ms);
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, ManyStaleAnswersBringNoResendOfTheirOwn) {
    // Late answers of earlier requests, all in a row: each is read and dropped; the request
    // goes out once, and its own answer behind them is taken.
    synchronise(9)
        .expect(v2Packet(10, "FC"))
        .send(v2Packet(6, "FC 00") + " " + v2Packet(7, "FC 00") + " " + v2Packet(8, "FC 00"))
        .send(v2Packet(9, "FC 00"))
        .send(v2Packet(10, "FC 00"))
        .expectSilence(300ms);
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, SilentRegisterGetsOneResendPerExchange) {
    synchronise(0).expectRepeated(v2Packet(1, "FC"), 2).expectSilence(400ms);
    protocol->setTimeout(300ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(deviceModel(), -1);
    EXPECT_LT(Clock::now() - t0, 1300ms);
    EXPECT_EQ(peer.finish(), "");
}

// After a call that got no answer: the same bytes again are its retry and keep its number,
// so the register answers from its cache; any other request first learns the register's last
// number, and a request the register never took is new when it comes again.
TEST_P(V2, OnlyAByteIdenticalRetryKeepsTheNumberOfAnUnansweredRequest) {
    synchronise(0)
        .expectRepeated(v2Packet(1, kBeepData), 2)  // sent, resent, never answered
        .expect(v2Packet(1, kBeepData))             // the application repeats the call
        .send(v2Packet(1, "13 00 01"))
        .expectRepeated(v2Packet(2, kBeepData), 2)  // a new beep after a success: a new number
        .expect(kSyncPacket)                        // before anything else goes out
        .send(v2Packet(1, ""))                      // the register's last is the first beep
        .expect(v2Packet(2, "FC"))
        .send(v2Packet(2, "FC 00"))
        .expect(v2Packet(3, kBeepData))             // the beep that never arrived: new
        .send(v2Packet(3, "13 00 01"));
    protocol->setTimeout(300ms);
    connect();
    const auto beep = [&] { return protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)).result; };
    EXPECT_EQ(beep(), -1);
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(beep(), -1);
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(peer.finish(), "");
}

// On a live link the next request of any kind settles the unanswered one first: the register
// took it, so it is asked again under its number and the repeat gets that answer without a
// byte sent, once.
TEST_P(V2, QueryOnTheLiveLinkSettlesTheUnansweredRequestForItsRepeat) {
    synchronise(0)
        .expectRepeated(v2Packet(1, kBeepData), 2)  // carried out, never answered
        .expect(kSyncPacket)
        .send(v2Packet(1, ""))
        .expect(v2Packet(1, kBeepData))  // answered from the register's memory
        .send(v2Packet(1, "13 00 01"))
        .expect(v2Packet(2, "FC"))
        .send(v2Packet(2, "FC 00"))
        .expect(v2Packet(3, kBeepData))  // after the repeat, a beep of its own
        .send(v2Packet(3, "13 00 02"));
    protocol->setTimeout(300ms);
    connect();
    const auto beep = [&] { return protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)); };
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(deviceModel(), 0);
    const auto repeated = beep();
    EXPECT_EQ(repeated.result, 0);
    EXPECT_EQ(repeated.operatorNumber, 1);
    EXPECT_EQ(protocol->sequenceNumber(), 3);
    EXPECT_EQ(beep().operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

// The answer that came after the call gave up arrives while the register is asked for its
// last number: it is the register's own answer to the request, kept for the repeat.
TEST_P(V2, LateAnswerMeetingTheSynchronisationIsKeptForTheRepeat) {
    synchronise(0)
        .expectRepeated(v2Packet(1, kBeepData), 2)
        .expect(kSyncPacket)
        .send(v2Packet(1, "13 00 01"))  // late
        .send(v2Packet(1, ""))          // the synchronisation's, dropped as stale
        .expect(v2Packet(2, "FC"))
        .send(v2Packet(2, "FC 00"));
    protocol->setTimeout(300ms);
    connect();
    const auto beep = [&] { return protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)); };
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(deviceModel(), 0);
    const auto repeated = beep();
    EXPECT_EQ(repeated.result, 0);
    EXPECT_EQ(repeated.operatorNumber, 1);
    EXPECT_EQ(peer.finish(), "");
}

// A call of several raw commands (a declarative document's bytes): the second's answer lost.
// Its repeat sends nothing: the first gets the answer the register gave it, the second the
// one the query's settling brought.
TEST_P(V2, RepeatOfACallOfRawCommandsRunsNoneOfThemTwice) {
    const Bytes saleBytes = hexBytes(saleData());
    const Bytes beepBytes = hexBytes(kBeepData);
    synchronise(0)
        .expect(v2Packet(1, saleData()))
        .send(v2Packet(1, "80 00 1E"))
        .expectRepeated(v2Packet(2, kBeepData), 2)
        .expect(kSyncPacket)
        .send(v2Packet(2, ""))
        .expect(v2Packet(2, kBeepData))
        .send(v2Packet(2, "13 00 1E"))
        .expect(v2Packet(3, "FC"))
        .send(v2Packet(3, "FC 00"));
    protocol->setTimeout(300ms);
    connect();
    const auto rider = [&](const Bytes& bytes) {
        return protocol->send<ProtocolRiderCommand::Fields>(ProtocolRiderCommand(bytes.data(), bytes.size())).result;
    };
    protocol->beginCall();
    EXPECT_EQ(rider(saleBytes), 0);
    EXPECT_EQ(rider(beepBytes), -1);
    protocol->beginCall();
    EXPECT_EQ(deviceModel(), 0);
    protocol->beginCall();
    EXPECT_EQ(rider(saleBytes), 0);
    EXPECT_EQ(rider(beepBytes), 0);
    EXPECT_EQ(protocol->sequenceNumber(), 4);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, SequenceNumberWrapsToZero) {
    synchronise(0xFFFE)
        .expect(v2Packet(0xFFFF, "FC"))
        .send(v2Packet(0xFFFF, "FC 00"))
        .expect(v2Packet(0, "FC"))
        .send(v2Packet(0, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(protocol->sequenceNumber(), 0);
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, LongestAnswerIsTaken) {
    Bytes data(65533, 0x8F);  // LEN 65535, every data byte stuffed
    data[0] = 0xFC;
    data[1] = 0x00;
    synchronise(0).expect(v2Packet(1, "FC")).send(hexBytes(v2Packet(1, data)));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, StuffingErrorInTheHeaderIsRefusedAndTheRequestResent) {
    synchronise(0)
        .expect(v2Packet(1, "FC"))
        .send("8F 04 00 9F 00 00 FC 00 00 00")
        .expect(v2Packet(1, "FC"))
        .send(v2Packet(1, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, StartByteInsideABrokenPacketBeginsTheNextOne) {
    synchronise(0)
        .expect(v2Packet(1, "FC"))
        .send("8F 04 00 01 00 FC 9F 00 " + v2Packet(1, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, TwoPacketsInOneReadAreBothTaken) {
    synchronise(4)
        .expect(v2Packet(5, "FC"))
        .send(v2Packet(4, "FC 00") + " " + v2Packet(5, "FC 00"))
        .expectSilence(300ms);  // the stale one is dropped, the fresh one behind it taken
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(protocol->sequenceNumber(), 6);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, PacketTooShortForASequenceNumberIsRefused) {
    synchronise(0)
        .expect(v2Packet(1, "FC"))
        .send(std::string(kSyncPacket))
        .expect(v2Packet(1, "FC"))
        .send(v2Packet(1, "FC 00"));
    connect();
    EXPECT_EQ(deviceModel(), 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, PeerClosingMidAnswerFailsAtOnce) {
    if (link.isSerial()) GTEST_SKIP() << "a serial line has no end of stream";
    synchronise(0).expect(v2Packet(1, "FC")).send("8F 04 00 01").close();
    protocol->setTimeout(5000ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(deviceModel(), -1);
    EXPECT_LT(Clock::now() - t0, 3000ms);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, SilentRegisterFailsTheConnectAtItsTimeout) {
    peer.drain(800ms);
    protocol->setTimeout(300ms);
    link.attach(peer);
    const auto t0 = Clock::now();
    EXPECT_FALSE(protocol->connect());
    EXPECT_LT(Clock::now() - t0, 1300ms);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, SynchronisationSharesTheConnectsOneDeadline) {
    // A broken answer late in the connect's time: the next attempt has only what is left.
    peer.expect(kSyncPacket).wait(700ms).send("8F 04 00 9F 00 00 FC 00 00 00").drain(1500ms);
    protocol->setTimeout(1000ms);
    link.attach(peer);
    const auto t0 = Clock::now();
    EXPECT_FALSE(protocol->connect());
    EXPECT_LT(Clock::now() - t0, 1500ms);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, CommandThatIsNotValidIsRefusedWithoutAByte) {
    synchronise(0).expectSilence(200ms);
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, {}, false)).result, 51);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, PasswordCommandCarriesItsBytes) {
    synchronise(0).expect(v2Packet(1, kBeepData)).send(v2Packet(1, "13 00 02"));
    connect();
    const auto answer = protocol->send<BaseOperatorNumberResponse>(Beep(kPassword));
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, ExchangeRunByASerializerLeavesTheOuterRequestWhole) {
    synchronise(0)
        .expect(v2Packet(1, "FC"))
        .send(v2Packet(1, "FC 00"))
        .expect(v2Packet(2, saleData()))
        .send(v2Packet(2, "80 00 01"));
    ModelOnDemandDevice device(*protocol);
    protocol->setDeviceContext(&device);
    connect();
    const auto answer = protocol->send<BaseOperatorNumberResponse>(sale());
    EXPECT_EQ(device.modelResult(), 0);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.operatorNumber, 1);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V2, TextWidthIsMeasuredOnTheCommandAloneNotOnItsFrame) {
    // A register that takes commands of 512 bytes: the sale's text fills what its head and
    // fields leave, exactly as when the command is written without any frame.
    synchronise(0).expect(v2Packet(1, saleDataWithText(492))).send(v2Packet(1, "80 00 01"));
    auto device = orvanta::testing::FakeDeviceContext::withModel(orvanta::testing::kPlatformFlag, 512);
    protocol->setDeviceContext(&device);
    connect();
    const auto withText = sale(std::string(600, 'a'));
    EXPECT_EQ(withText.toBytes(&protocol->context()).size(), 512u);
    EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(withText).result, 0);
    EXPECT_EQ(peer.finish(), "");
}

// A pseudo-terminal stays one line across a reconnect, so one script sees both links. The
// register's last number after the reconnect decides: the unanswered request's own number
// means it arrived and ran, and its retry keeps that number; any other means it never
// arrived, and the retry goes out as a new request under the next number.
TEST(V2Reconnect, RetryKeepsItsNumberOnlyWhenTheRegisterCarriedItOutLast) {
    struct Case {
        std::uint16_t registersLast;
        std::uint16_t retryNumber;
    };
    for (const auto c : {Case{1, 1}, Case{5, 6}}) {
        SCOPED_TRACE(c.registersLast);
        Link link{LinkKind::Serial};
        ScriptedPeer peer;
        ProtocolV2 protocol(link.takeTransport());
        peer.expect(kSyncPacket)
            .send(v2Packet(0, ""))
            .expectRepeated(v2Packet(1, kBeepData), 2)  // never answered
            .expect(kSyncPacket)
            .send(v2Packet(c.registersLast, ""))
            .expect(v2Packet(c.retryNumber, kBeepData))
            .send(v2Packet(c.retryNumber, "13 00 01"));
        protocol.setTimeout(300ms);
        link.attach(peer);
        ASSERT_TRUE(protocol.connect());
        EXPECT_EQ(protocol.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, -1);
        protocol.disconnect();
        ASSERT_TRUE(protocol.connect());
        EXPECT_EQ(protocol.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, 0);
        EXPECT_EQ(protocol.sequenceNumber(), c.retryNumber + 1);
        EXPECT_EQ(peer.finish(), "");
    }
}

// A beep the register carried out under number 1 whose answer never came, settled by the
// reconnect: sent again under 1 right after the synchronisation, answered from the register's
// cache.
class V2Settled : public ::testing::Test {
protected:
    void SetUp() override {
        peer.expect(kSyncPacket)
            .send(v2Packet(0, ""))
            .expectRepeated(v2Packet(1, kBeepData), 2)  // never answered
            .expect(kSyncPacket)
            .send(v2Packet(1, ""))
            .expect(v2Packet(1, kBeepData))  // settled before anything else goes out
            .send(v2Packet(1, "13 00 01"));
    }
    void cutThenReconnect() {
        protocol.setTimeout(300ms);
        link.attach(peer);
        ASSERT_TRUE(protocol.connect());
        EXPECT_EQ(beep(), -1);
        protocol.disconnect();
        ASSERT_TRUE(protocol.connect());
    }
    int beep() { return protocol.send<BaseOperatorNumberResponse>(Beep(kPassword)).result; }

    Link link{LinkKind::Serial};
    ScriptedPeer peer;
    ProtocolV2 protocol{link.takeTransport()};
};

// A query and a block of the data operator's answer written to the storage between the
// reconnect and the repeat leave the settled answer alone; the repeat takes it without a byte
// on the wire, and only once.
TEST_F(V2Settled, RepeatAfterQueriesAndTheOperatorExchangeTakesTheRegistersAnswerWithoutSendingIt) {
    peer.expect(v2Packet(2, "FC"))
        .send(v2Packet(2, "FC 00"))
        .expect(v2Packet(3, "FF 33 05"))
        .send(v2Packet(3, "FF 33 00"))
        .expect(v2Packet(4, kBeepData))  // the beep after the repeat is a beep of its own
        .send(v2Packet(4, "13 00 01"));
    cutThenReconnect();
    EXPECT_EQ(protocol.send<BaseResponse>(DeviceModel()).result, 0);
    EXPECT_EQ(protocol.send<BaseResponse>(RawCommand(0xFF33, {0x05})).result, 0);
    const auto repeated = protocol.send<BaseOperatorNumberResponse>(Beep(kPassword));
    EXPECT_EQ(repeated.result, 0);
    EXPECT_EQ(repeated.operatorNumber, 1);
    EXPECT_EQ(protocol.sequenceNumber(), 4);
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(peer.finish(), "");
}

// The application moved on: the settled answer is dropped, and the old bytes again are a new
// request.
TEST_F(V2Settled, AnotherCommandThatChangesSomethingDropsTheSettledAnswer) {
    peer.expect(v2Packet(2, saleData()))
        .send(v2Packet(2, "80 00 1E"))
        .expect(v2Packet(3, kBeepData))
        .send(v2Packet(3, "13 00 01"));
    cutThenReconnect();
    EXPECT_EQ(protocol.send<BaseOperatorNumberResponse>(sale()).result, 0);
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(peer.finish(), "");
}

// A reading command that got no answer is never settled: asked again, it is answered afresh.
TEST(V2Reconnect, UnansweredReadingCommandIsAskedAfreshAfterTheReconnect) {
    Link link{LinkKind::Serial};
    ScriptedPeer peer;
    ProtocolV2 protocol(link.takeTransport());
    peer.expect(kSyncPacket)
        .send(v2Packet(0, ""))
        .expectRepeated(v2Packet(1, "FC"), 2)
        .expect(kSyncPacket)
        .send(v2Packet(1, ""))
        .expect(v2Packet(2, "FC"))
        .send(v2Packet(2, "FC 00"));
    protocol.setTimeout(300ms);
    link.attach(peer);
    ASSERT_TRUE(protocol.connect());
    EXPECT_EQ(protocol.send<BaseResponse>(DeviceModel()).result, -1);
    protocol.disconnect();
    ASSERT_TRUE(protocol.connect());
    EXPECT_EQ(protocol.send<BaseResponse>(DeviceModel()).result, 0);
    EXPECT_EQ(peer.finish(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, V2, allLinks,
                         [](const auto& info) { return linkName(info.param); });

}  // namespace
