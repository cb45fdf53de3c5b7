// ProtocolV1 against a scripted register: every byte on the wire is checked.
#include "device/protocol/protocol_v1.hpp"

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/device/framing/framing_test_support.hpp"
#include "tests/device/framing/links.hpp"
#include "tests/device/records/fake_device_context.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
using namespace orvanta::test;

namespace {

using Clock = std::chrono::steady_clock;

class V1 : public ::testing::TestWithParam<LinkKind> {
protected:
    Link link{GetParam()};
    ScriptedPeer peer;
    std::unique_ptr<ProtocolV1> protocol = std::make_unique<ProtocolV1>(link.takeTransport());

    // ENQ, NAK: the idle register of every connect.
    ScriptedPeer& idleHandshake() { return peer.expect("05").send("15"); }

    void start() { link.attach(peer); }
    void connect() {
        start();
        ASSERT_TRUE(protocol->connect());
    }
    BaseOperatorNumberResponse beep() { return protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)); }
    // No thread but this one may take the protocol's lock while it is held elsewhere.
    bool lockIsFree() {
        return std::async(std::launch::async, [&] { return protocol->lock().owns_lock(); }).get();
    }
};

TEST_P(V1, IdleRegisterTakesRequestAndAnswers) {
    idleHandshake()
        .expect(v1Request(kBeepData))
        .send(v1Answer("13 00 02"))
        .expect("06")
        .expectSilence(200ms);
    connect();
    const auto answer = beep();
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.command, 0x13);
    EXPECT_EQ(answer.operatorNumber, 2);
    EXPECT_TRUE(protocol->connect());  // already connected: nothing goes out
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, DeviceModelQueryGoesOutAsInTheExample) {
    idleHandshake().expect("02 01 FC FD").send(v1Answer("FC 00")).expect("06");
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(DeviceModel()).result, 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PrefixByteBeforeTheAckIsSkipped) {
    idleHandshake().expect(v1Request(kBeepData)).send("FF " + v1Answer("13 00 03")).expect("06");
    connect();
    const auto answer = beep();
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.operatorNumber, 3);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PrefixFollowedByAnythingButAckIsWaitedOnUntilTheDeadline) {
    idleHandshake().expect(v1Request(kBeepData)).send("FF 02 03 13 00 03 13").expectSilence(500ms);
    protocol->setTimeout(300ms);
    connect();
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, StaleFrameDuringSynchronisationIsAcknowledgedAndDropped) {
    peer.expect("05")
        .send(v1Answer("13 00 01"))
        .expect("06")
        .expect("05")
        .send("15")
        .expect(v1Request(kBeepData))
        .send(v1Answer("13 00 02"))
        .expect("06");
    connect();
    EXPECT_EQ(beep().operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

// An answer equal byte for byte to the one acknowledged last may be a copy the register sent
// again (it took that ACK for ENQ). ENQ ACK asks it: its reply is its answer to this request.
// Each case: the first Beep answered with operator 2 and acknowledged, then the second Beep.
struct LastAnswerCase {
    const char* name;
    std::string afterSecondRequest;  // what the register sends once the second request is in
    std::string afterQuestion;       // its reply to ENQ ACK ("" when none is asked)
    bool acknowledged;               // the host takes the answer with an ACK of its own
    int result;
    int operatorNumber;
};

void PrintTo(const LastAnswerCase& c, std::ostream* out) { *out << c.name; }

class V1LastAnswer : public ::testing::TestWithParam<std::tuple<LinkKind, LastAnswerCase>> {
protected:
    Link link{std::get<0>(GetParam())};
    ScriptedPeer peer;
    std::unique_ptr<ProtocolV1> protocol = std::make_unique<ProtocolV1>(link.takeTransport());
};

TEST_P(V1LastAnswer, OnlyTheRegistersAnswerToTheRequestIsTaken) {
    const auto& c = std::get<1>(GetParam());
    peer.expect("05").send("15").expect(v1Request(kBeepData)).send(v1Answer("13 00 02")).expect("06");
    peer.expect(v1Request(kBeepData)).send(c.afterSecondRequest);
    if (!c.afterQuestion.empty()) peer.expect("05 06").send(c.afterQuestion);
    if (c.acknowledged) peer.expect("06");
    peer.expectSilence(500ms);
    protocol->setTimeout(300ms);
    link.attach(peer);
    ASSERT_TRUE(protocol->connect());
    const auto beep = [&] { return protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)); };
    EXPECT_EQ(beep().operatorNumber, 2);
    const auto second = beep();
    EXPECT_EQ(second.result, c.result);
    if (c.result == 0) {
        EXPECT_EQ(second.operatorNumber, c.operatorNumber);
    }
    EXPECT_EQ(peer.finish(), "");
}

const LastAnswerCase LAST_ANSWER_CASES[] = {
    // A genuine answer that happens to equal the last one: the register sends it again for the
    // ENQ, and the ACK behind the ENQ takes it off its hands; nothing more goes out.
    {"same_answer_again", v1Answer("13 00 02"), v1Answer("13 00 02"), false, 0, 2},
    // A copy, then the request's own answer, then that answer again for the ENQ.
    {"copy_then_answer", v1Answer("13 00 02"), v1Answer("13 00 03") + " " + v1Answer("13 00 03"), false, 0, 3},
    // A copy, then the register's NAK of a request that came in damaged, and its NAK to the
    // ENQ: the request never ran, and nothing is taken for it.
    {"copy_then_refusal", v1Answer("13 00 02"), "15 15", false, -1, 0},
    // A copy with the request's answer right behind it in one read: the later one is taken
    // without asking.
    {"copy_and_answer_together", v1Answer("13 00 02") + " " + v1Answer("13 00 03"), "", true, 0, 3},
    // An answer that differs from the last one is the request's own: no question.
    {"different_answer", v1Answer("13 00 03"), "", true, 0, 3},
};

INSTANTIATE_TEST_SUITE_P(Links, V1LastAnswer, ::testing::Combine(allLinks, ::testing::ValuesIn(LAST_ANSWER_CASES)),
                         [](const auto& info) {
                             return linkName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(V1, LongRunOfPrefixBytesBeforeTheNakStillBringsTheLinkIntoStep) {
    std::string prefixes;
    for (int i = 0; i < 2 * static_cast<int>(ProtocolV1::bufferSizeV1); ++i) prefixes += "FF ";
    peer.expect("05").send(prefixes + "15").expect(v1Request(kBeepData)).send(v1Answer("13 00 02")).expect("06");
    protocol->setTimeout(2000ms);
    connect();
    EXPECT_EQ(beep().operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, EnforcedModeSendsEnqBeforeEveryRequest) {
    idleHandshake();
    for (int i = 0; i < 2; ++i)
        peer.expect("05").send("15").expect(v1Request(kBeepData)).send(v1Answer("13 00 02")).expect("06");
    protocol->setEnqMode(ProtocolV1::EnqEnforced);
    connect();
    EXPECT_EQ(beep().result, 0);
    EXPECT_EQ(beep().result, 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, AutoModeSynchronisesOnlyAfterAFailure) {
    idleHandshake()
        .expect(v1Request(kBeepData))
        .send(v1Answer("13 00 02"))
        .expect("06")
        .expect(v1Request(kBeepData))  // in step: no ENQ; this one goes unanswered
        .expect("05", 2000ms)
        .send("15")
        .expect(v1Request(kBeepData))
        .send(v1Answer("13 00 02"))
        .expect("06");
    protocol->setTimeout(300ms);
    connect();
    EXPECT_EQ(beep().result, 0);
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(beep().result, 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, MissingAckEndsAtTheAcknowledgementTimeout) {
    idleHandshake().expect(v1Request(kBeepData)).drain(600ms);
    protocol->setTimeout(5000ms);
    protocol->setAckTimeout(200ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(beep().result, -1);
    EXPECT_LT(Clock::now() - t0, 3000ms);  // well before the exchange's own 5 s
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, AcknowledgementTimeoutNeverStretchesTheExchangeDeadline) {
    idleHandshake().expect(v1Request(kBeepData)).drain(1500ms);
    protocol->setTimeout(300ms);
    protocol->setAckTimeout(20000ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(beep().result, -1);
    EXPECT_LT(Clock::now() - t0, 1200ms);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, BadChecksumIsNeverAnsweredAndWaitedOnUntilTheDeadline) {
    idleHandshake().expect(v1Request(kBeepData)).send("06 02 03 13 00 02 FF").expectSilence(600ms);
    protocol->setTimeout(300ms);
    connect();
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, RejectedAnswerIsAwaitedAgain) {
    idleHandshake()
        .expect(v1Request(kBeepData))
        .send("06 02 03 13 00 02 FF")
        .wait(50ms)
        .send(v1Answer("13 00 04"))
        .expect("06");
    connect();
    EXPECT_EQ(beep().operatorNumber, 4);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, AnswerSplitIntoSingleBytesIsAssembled) {
    idleHandshake().expect(v1Request(kBeepData)).sendBytewise("FF " + v1Answer("13 00 05"), 5ms).expect("06");
    connect();
    EXPECT_EQ(beep().operatorNumber, 5);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, AnswerForAnotherCommandIsAProtocolError) {
    idleHandshake().expect(v1Request(kBeepData)).send(v1Answer("14 00 02")).expect("06");
    connect();
    const auto answer = beep();
    EXPECT_EQ(answer.result, -11);
    EXPECT_EQ(answer.command, 0x14);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, RegisterErrorComesBackAsItsCode) {
    idleHandshake().expect(v1Request(kBeepData)).send(v1Answer("13 4B")).expect("06");
    connect();
    const auto answer = beep();
    EXPECT_EQ(answer.result, 0x4B);
    EXPECT_EQ(answer.operatorNumber, 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, IncompleteAnswerAtTheDeadlineFails) {
    idleHandshake().expect(v1Request(kBeepData)).send("06 02 03 13").drain(600ms);
    protocol->setTimeout(300ms);
    connect();
    EXPECT_EQ(beep().result, -1);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PeerClosingMidAnswerFailsAtOnceAndShowsDisconnected) {
    if (link.isSerial()) GTEST_SKIP() << "a serial line has no end of stream";
    idleHandshake().expect(v1Request(kBeepData)).send("06 02 03 13").close();
    protocol->setTimeout(5000ms);
    connect();
    const auto t0 = Clock::now();
    EXPECT_EQ(beep().result, -1);
    EXPECT_LT(Clock::now() - t0, 3000ms);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, SilentRegisterFailsTheConnectAtItsTimeout) {
    peer.expect("05").drain(800ms);
    protocol->setTimeout(300ms);
    start();
    const auto t0 = Clock::now();
    EXPECT_FALSE(protocol->connect());
    EXPECT_LT(Clock::now() - t0, 1300ms);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, NothingIsSentWhileNotConnected) {
    // Over TCP the protocol never even connects; the serial peer listens all the same.
    if (link.isSerial()) {
        peer.expectSilence(200ms);
        start();
    }
    const auto answer = beep();
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.command, 0x13);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, CommandThatIsNotValidIsRefusedWithoutAByte) {
    idleHandshake().expectSilence(200ms);
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, {}, false)).result, 51);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, RequestTooLongForTheLengthByteIsRefusedWithoutAByte) {
    idleHandshake().expectSilence(200ms);
    protocol->setEnqMode(ProtocolV1::EnqEnforced);  // not even the ENQ may go out
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, Bytes(255, 0xAA))).result, 51);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, LongestRequestThatFitsGoesOut) {
    std::string hex = "10";
    for (int i = 0; i < 254; ++i) hex += " AA";
    idleHandshake().expect(v1Request(hex)).send(v1Answer("10 00")).expect("06");
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, Bytes(254, 0xAA))).result, 0);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, SerializerRefusalBecomesItsCodeAndFreesTheLock) {
    idleHandshake().expectSilence(200ms);
    connect();
    EXPECT_EQ(protocol->send<BaseResponse>(RefusingCommand()).result, -9);
    EXPECT_TRUE(protocol->isConnected());
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, AnswerTooShortToDecodeReachesTheCallerAndFreesTheLock) {
    idleHandshake().expect(v1Request(kBeepData)).send(v1Answer("13 00")).expect("06");
    connect();
    EXPECT_THROW(beep(), OutOfRangeException);
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PlainTransferHasNeitherHandshakeNorChecksum) {
    peer.expect("05 13 1E 00 00 00").send("03 13 00 02").expectSilence(200ms);
    protocol->setPlainTransfer(true);
    connect();
    EXPECT_EQ(beep().operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PlainTransferOnConnectSwitchesTheRegisterOver) {
    if (link.isSerial()) GTEST_SKIP() << "plain transfer needs a network transport";
    idleHandshake()
        .expect(v1Request("FE 05 00 00 00 00"))
        .send(v1Answer("FE 00"))
        .expect("06")
        .expect("05 13 1E 00 00 00")
        .send("03 13 00 02");
    protocol->setPlainTransferOnConnect(true);
    connect();
    EXPECT_TRUE(protocol->isPlainTransfer());
    EXPECT_EQ(beep().operatorNumber, 2);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PlainTransferRefusedByTheRegisterStaysFramed) {
    if (link.isSerial()) GTEST_SKIP() << "plain transfer needs a network transport";
    idleHandshake().expect(v1Request("FE 05 00 00 00 00")).send(v1Answer("FE 37")).expect("06");
    protocol->setPlainTransferOnConnect(true);
    connect();
    EXPECT_FALSE(protocol->isPlainTransfer());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, PlainTransferIsNeverAskedForOverASerialPort) {
    if (!link.isSerial()) GTEST_SKIP() << "a network transport allows it";
    idleHandshake().expectSilence(200ms);
    protocol->setPlainTransferOnConnect(true);
    connect();
    EXPECT_FALSE(protocol->isPlainTransfer());
    EXPECT_FALSE(protocol->switchToPlainTransfer());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, ExchangesOfTwoThreadsNeverInterleaveAndTheFlagReadsFromAnywhere) {
    constexpr int perThread = 5;
    idleHandshake();
    // Every answer its own operator number: an answer equal to the last one would be asked about.
    for (int i = 0; i < 2 * perThread; ++i)
        peer.expect(v1Request(kBeepData)).send(v1Answer("13 00 0" + std::string(1, "123456789A"[i]))).expect("06");
    connect();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) EXPECT_TRUE(protocol->isConnected());
    });
    auto beeps = [&] {
        for (int i = 0; i < perThread; ++i) EXPECT_EQ(beep().result, 0);
    };
    std::thread other(beeps);
    beeps();
    other.join();
    done = true;
    watcher.join();
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, CloseEndsPlainTransfer) {
    peer.drain(100ms);
    protocol->setPlainTransfer(true);
    connect();
    protocol->disconnect();
    EXPECT_FALSE(protocol->isPlainTransfer());
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, ExchangeRunByASerializerLeavesTheOuterRequestWhole) {
    idleHandshake()
        .expect("02 01 FC FD")
        .send(v1Answer("FC 00"))
        .expect("06")
        .expect(v1Request(saleData()))
        .send(v1Answer("80 00 01"))
        .expect("06");
    ModelOnDemandDevice device(*protocol);
    protocol->setDeviceContext(&device);
    connect();
    const auto answer = protocol->send<BaseOperatorNumberResponse>(sale());
    EXPECT_EQ(device.modelResult(), 0);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.operatorNumber, 1);
    EXPECT_EQ(peer.finish(), "");
}

TEST_P(V1, TextWidthIsMeasuredOnTheCommandAloneNotOnItsFrame) {
    // A register that takes commands of 254 bytes: the sale's text fills what its head and
    // fields leave, exactly as when the command is written without any frame.
    idleHandshake().expect(v1Request(saleDataWithText(234))).send(v1Answer("80 00 01")).expect("06");
    auto device = orvanta::testing::FakeDeviceContext::withModel(orvanta::testing::kPlatformFlag, 200);
    protocol->setDeviceContext(&device);
    connect();
    const auto withText = sale(std::string(600, 'a'));
    EXPECT_EQ(withText.toBytes(&protocol->context()).size(), 254u);
    EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(withText).result, 0);
    EXPECT_EQ(peer.finish(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, V1, allLinks,
                         [](const auto& info) { return linkName(info.param); });

}  // namespace
