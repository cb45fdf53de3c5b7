// The lines an exchange writes, per log-flag word, in fresh processes: the protocol reads the
// word once while the library loads, and the language once per process.
#include <cstdlib>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tests/device/framing/framing_test_support.hpp"
#include "tests/device/framing/links.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/text_lookups.hpp"
#include "tools/io/stub_io_layer.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
using namespace orvanta::test;

namespace {

// The parent passes the scenario through the environment. An unset variable becomes empty text,
// because a std::string must not be built from a null pointer.
std::string scenario() {
    const char* s = std::getenv("SCENARIO");
    return s ? s : "";
}

// The child: one scenario against a scripted register; the wire is checked here, the log by
// the parent.
TEST(ExchangeLogChild, DISABLED_RunScenario) {
    // The DISABLED_ prefix keeps this test out of an ordinary run, where no parent has chosen a
    // scenario; ExchangeLog starts it by its full name.
    Link link{LinkKind::Tcp4};
    ScriptedPeer peer;
    const auto s = scenario();
    if (s == "beep2") {
        ProtocolV2 v2(link.takeTransport());
        // Packets are numbered: the synchronisation is 0 and the beep 1, and each scripted answer
        // carries the number of its request.
        peer.expect(kSyncPacket).send(v2Packet(0, "")).expect(v2Packet(1, kBeepData)).send(v2Packet(1, "13 00 02"));
        link.attach(peer);
        ASSERT_TRUE(v2.connect());
        EXPECT_EQ(v2.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, 0);
        // finish returns a description of what went wrong on the wire, so empty text means the
        // script was met.
        EXPECT_EQ(peer.finish(), "");
        return;
    }
    auto protocol = std::make_unique<ProtocolV1>(link.takeTransport());
    // Neither attach nor connect is called here, so send has to fail by itself with -1.
    if (s == "unconnected") {
        EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)).result, -1);
    } else {
        // Connecting in this framing is a probe, 05, that the register answers with 15. Every
        // remaining scenario needs it before its own steps.
        peer.expect("05").send("15");
        if (s == "beep") peer.expect(v1Request(kBeepData)).send(v1Answer("13 00 02")).expect("06");
        // The frame is whole, so the host still acknowledges it with 06, but the operator number
        // is absent. The failure therefore appears in decoding, not on the link.
        if (s == "short") peer.expect(v1Request(kBeepData)).send(v1Answer("13 00")).expect("06");
        // Both commands must fail without a byte being sent, and the silence after the probe
        // proves it.
        if (s == "invalid" || s == "zero") peer.expectSilence(100ms);
        if (s == "plain") {
            // This first switch is made by connect itself, because of setPlainTransferOnConnect.
            // The second comes from the explicit call below and travels as a bare length and data,
            // with no start byte, checksum or acknowledgement.
            peer.expect(v1Request("FE 05 00 00 00 00")).send(v1Answer("FE 00")).expect("06");
            peer.expect("06 FE 05 00 00 00 00").send("02 FE 00");  // asked again, now plain
            protocol->setPlainTransferOnConnect(true);
        }
        link.attach(peer);
        // Set twice on purpose: the parent expects one log line, as the second call changes
        // nothing.
        protocol->setTimeout(2000ms);
        protocol->setTimeout(2000ms);
        ASSERT_TRUE(protocol->connect());
        if (s == "beep" || s == "zero") {
            EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)).result, s == "beep" ? 0 : -1);
        }
        // The decoding error reaches the caller as an exception, while the log records the same
        // exchange with code -9.
        if (s == "short") {
            EXPECT_THROW(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)), OutOfRangeException);
        }
        if (s == "plain") {
            EXPECT_TRUE(protocol->switchToPlainTransfer());
        }
        if (s == "invalid") {
            // The false makes send refuse the command with 51 before it reaches the wire.
            // CommandTimeoutChild sends the same code without that argument, and there it does go
            // out.
            EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, {}, false)).result, 51);
        }
    }
    EXPECT_EQ(peer.finish(), "");
}

// The child for the framing's own lines: links that fail to come up, answers that are
// refused, and the plain-transfer switch.
TEST(FramingLogChild, DISABLED_RunScenario) {
    const auto s = scenario();
    // Only this scenario needs a serial link, whose IO layer does not support plain transfer.
    Link link{s == "serialplain" ? LinkKind::Serial : LinkKind::Tcp4};
    ScriptedPeer peer;
    if (s == "nosync2") {
        ProtocolV2 v2(link.takeTransport());
        // The synchronisation packet gets no answer, and draining for 800 ms keeps the peer there
        // past the 300 ms timeout. The failure is thus a timeout and not a closed link.
        peer.expect(kSyncPacket).drain(800ms);
        link.attach(peer);
        v2.setTimeout(300ms);
        EXPECT_FALSE(v2.connect());
        EXPECT_EQ(peer.finish(), "");
        return;
    }
    ProtocolV1 v1(link.takeTransport());
    // As in nosync2, the peer stays open longer than the timeout; in the closed scenario it hangs
    // up, so the read itself fails.
    if (s == "nonak") peer.expect("05").drain(800ms);
    if (s == "closed") peer.expect("05").close();
    if (s != "nonak" && s != "closed") peer.expect("05").send("15");
    // The answer starts directly with 13, where an acknowledgement has to come first. The host
    // must drop it and send nothing more.
    if (s == "notack") peer.expect(v1Request(kBeepData)).send("13 00 02").expectSilence(400ms);
    // The peer takes the request and never acknowledges it. Its 600 ms outlast the 200 ms
    // acknowledgement timeout but not the 2000 ms protocol timeout, so the shorter one must end
    // the exchange.
    if (s == "ackstop") peer.expect(v1Request(kBeepData)).drain(600ms);
    // The register refuses the switch with code 37. The host acknowledges that answer as usual,
    // and the connection still comes up, framed.
    if (s == "refused") peer.expect(v1Request("FE 05 00 00 00 00")).send(v1Answer("FE 37")).expect("06");
    // On the serial link no switch request may go out, and in updown the repeated connect must not
    // probe again.
    if (s == "serialplain" || s == "updown") peer.expectSilence(100ms);
    link.attach(peer);
    v1.setTimeout(s == "ackstop" ? 2000ms : 300ms);
    if (s == "ackstop") v1.setAckTimeout(200ms);
    if (s == "refused" || s == "serialplain") v1.setPlainTransferOnConnect(true);
    if (s == "updown") {
        v1.setPlainTransfer(false);  // no change: no line
        EXPECT_TRUE(v1.connect());
        EXPECT_TRUE(v1.connect());  // already connected: nothing logged
        v1.disconnect();
        v1.disconnect();  // already down: nothing logged
        // Called after disconnect, so the mode is changed and logged without any exchange with the
        // register.
        v1.setPlainTransfer(true);
        v1.setPlainTransfer(false);
    } else if (s == "nonak" || s == "closed") {
        EXPECT_FALSE(v1.connect());
    } else {
        EXPECT_TRUE(v1.connect());
    }
    if (s == "notack" || s == "ackstop") {
        EXPECT_EQ(v1.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, -1);
    }
    if (s == "refused" || s == "serialplain") {
        EXPECT_FALSE(v1.isPlainTransfer());
    }
    EXPECT_EQ(peer.finish(), "");
}

// The child for command timeouts: ORVANTA_CMD_TIMEOUTS is FF45:5000,13:100 and the protocol
// timeout 1000 ms.
TEST(CommandTimeoutChild, DISABLED_Run) {
    using Clock = std::chrono::steady_clock;
    Link link{LinkKind::Tcp4};
    ScriptedPeer peer;
    ProtocolV1 v1(link.takeTransport());
    v1.setTimeout(1000ms);
    // An entry overrides the protocol timeout in both directions, longer for FF45 and shorter for
    // 13; 0x10 has no entry and falls back to 1000 ms.
    EXPECT_EQ(v1.getCommandTimeout(0xFF45), 5000ms);
    EXPECT_EQ(v1.getCommandTimeout(0x13), 100ms);
    EXPECT_EQ(v1.getCommandTimeout(0x10), 1000ms);

    // The variable is read when a protocol is made: a protocol made later sees a new value,
    // one made before keeps its own.
    setenv("ORVANTA_CMD_TIMEOUTS", "10:7", 1);
    // The stub layer is enough here, since this protocol is asked for its timeout and never
    // connected.
    EXPECT_EQ(ProtocolV1(std::make_unique<ventrix::StubIoLayer>()).getCommandTimeout(0x10), 7ms);
    EXPECT_EQ(v1.getCommandTimeout(0x10), 1000ms);

    peer.expect("05").send("15");
    peer.expect(v1Request("FF 45")).send(v1Answer("FF 45 00")).expect("06");
    // After the failed beep the host probes again with 05 before its next command. The 2000 ms
    // give the peer time to wait for that probe.
    peer.expect(v1Request(kBeepData)).expect("05", 2000ms).send("15");  // the beep goes unanswered
    // The drain outlasts the 1000 ms protocol timeout, so the host is the one that gives up.
    peer.expect(v1Request("10")).drain(1500ms);                        // and so does 0x10
    link.attach(peer);
    ASSERT_TRUE(v1.connect());
    EXPECT_EQ(v1.send<BaseResponse>(RawCommand(0xFF45, {})).result, 0);
    auto t0 = Clock::now();
    EXPECT_EQ(v1.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, -1);
    EXPECT_LT(Clock::now() - t0, 800ms);  // its own 100 ms, far below the protocol's 1000
    // A command without an entry gets the protocol timeout, whatever ran before it.
    t0 = Clock::now();
    EXPECT_EQ(v1.send<BaseResponse>(RawCommand(0x10, {})).result, -1);
    // The lower bound shows that the 100 ms of the beep did not carry over to this command.
    EXPECT_GE(Clock::now() - t0, 1000ms);
    EXPECT_EQ(v1.timeout(), 1000ms);
    EXPECT_EQ(peer.finish(), "");
}

// Runs one child test in a new process and keeps its log for searching. A fresh process is needed
// for each set of variables, because the flag word and the language are read once per process. A
// child that fails is reported here with its output, and the caller's log checks still run.
class ExchangeLog {
public:
    explicit ExchangeLog(const std::string& scenario, std::map<std::string, std::string> env = {},
                         const char* child = "ExchangeLogChild.DISABLED_RunScenario") {
        env["SCENARIO"] = scenario;
        // English is the default because most expected lines are written in it; a language given
        // by the caller is kept.
        if (!env.count("ORVANTA_LANG")) env["ORVANTA_LANG"] = "en";
        auto run = testsupport::runChildTestLogging(child, testsupport::ProcessOptions(env));
        EXPECT_TRUE(run.process.childTestPassed()) << run.process.describe();
        text_ = std::move(run.text);
    }
    // A line that ends with `message`, where "#" in `message` stands for a whole number.
    bool has(const std::string& message) const { return count(message) > 0; }
    // Turns the message into a regular expression: "#" becomes [0-9]+ and special characters are
    // escaped, so "[I] timeout: 300" matches literally and "#ms" matches "12ms". A "#" does not
    // match a minus sign.
    std::size_t count(const std::string& message) const {
        std::string pattern;
        for (char c : message) {
            if (c == '#') {
                pattern += "[0-9]+";
            } else if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
                pattern += '\\';
                pattern += c;
            } else {
                pattern += c;
            }
        }
        // The "] " in front ties the message to the end of the line's bracketed prefix, and the
        // line break ties its end. Without the latter, "timeout: 300" would also count "timeout:
        // 3000".
        const std::regex re("\\] " + pattern + "\r\n");
        // The iterator keeps a pointer to the expression, so re has to be a named object that
        // lives through the count.
        return static_cast<std::size_t>(std::distance(std::sregex_iterator(text_.begin(), text_.end(), re),
                                                      std::sregex_iterator()));
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Takes the command's English name, index 0, and leaves "#" for the time, which differs from run
// to run. The code is passed as text too, because the log prints it in hex without a prefix.
std::string exchangeLine(const char* code, int commandCode, int result) {
    return fmt::format("[D] command {} ({}) return code: {} execution took #ms", code, commandName(commandCode, 0),
                       result);
}

TEST(ExchangeLog, EveryFlagWritesTheLineTheStatisticsAndTheMaskedTrace) {
    const ExchangeLog log("beep");  // no ORVANTA_LOG_FLAGS: every bit set
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, 0))) << log.text();
    EXPECT_TRUE(log.has("[D] commands total: 1, succeed: 1, failed: 0, avg. exec time: #ms")) << log.text();
    // The password never reaches the trace in the clear.
    EXPECT_TRUE(log.has("[D] -> " + std::string("02 05 13 ** ** ** ** 08"))) << log.text();
    // Masking changes the log only. The checksum 08 in the line above is still that of the real
    // bytes: 05 ^ 13 ^ 1E, with the three zeros adding nothing.
    EXPECT_EQ(log.text().find("02 05 13 1E"), std::string::npos) << log.text();
}

TEST(ExchangeLog, PacketFramingMasksThePasswordAndLogsItsSynchronisation) {
    const ExchangeLog log("beep2", {{"ORVANTA_LOG_FLAGS", "15"}});
    // The first ten bytes take 30 characters of spaced hex, so substr(30) leaves just the checksum
    // of the real packet. The length 07 covers the two number bytes and the five data bytes.
    EXPECT_TRUE(log.has("[D] -> 8F 07 00 01 00 13 ** ** ** ** " + v2Packet(1, kBeepData).substr(30))) << log.text();
    EXPECT_EQ(log.text().find("13 1E 00 00 00"), std::string::npos) << log.text();
    EXPECT_TRUE(log.has(exchangeLine("0", 0, 0))) << log.text();  // the synchronisation packet
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, 0))) << log.text();
    // The synchronisation packet counts as an exchange, so a single beep gives a total of 2.
    EXPECT_TRUE(log.has("[D] commands total: 2, succeed: 2, failed: 0, avg. exec time: #ms")) << log.text();
}

TEST(ExchangeLog, SecondSwitchToPlainTransferOnlyReportsSuccess) {
    const ExchangeLog log("plain", {{"ORVANTA_LOG_FLAGS", "0"}});
    // The child switches twice, and each attempt reports its start and its success. The mode
    // itself changes only the first time, hence the single "enabled" line. The flag word 0 does
    // not suppress these lines.
    EXPECT_EQ(log.count("[I] trying to switch to plain transfer"), 2u) << log.text();
    EXPECT_EQ(log.count("[I] plain transfer mode enabled"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] successfully switched to plain transfer mode!"), 2u) << log.text();
}

TEST(ExchangeLog, FlagWordSwitchesLinesAndStatistics) {
    struct Case {
        const char* flags;
        bool line, statistics;
    };
    // Bit 4 turns on the exchange line and bit 8 the statistics, but 8 alone prints neither: the
    // statistics need bit 4 as well, as in 12.
    for (const Case c : {Case{"4", true, false}, Case{"12", true, true}, Case{"8", false, false}, Case{"0", false, false}}) {
        const ExchangeLog log("beep", {{"ORVANTA_LOG_FLAGS", c.flags}});
        EXPECT_EQ(log.has(exchangeLine("13", 0x13, 0)), c.line) << c.flags << "\n" << log.text();
        EXPECT_EQ(log.has("[D] commands total: 1, succeed: 1, failed: 0, avg. exec time: #ms"), c.statistics)
            << c.flags << "\n" << log.text();
        EXPECT_TRUE(log.has("[I] connect() true")) << log.text();
    }
}

TEST(ExchangeLog, ConnectListsTheTimeoutsAndSetTimeoutLogsOnlyAChange) {
    const ExchangeLog log("beep", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_CMD_TIMEOUTS", "0A:30000"}});
    // The child calls setTimeout twice with the same value.
    EXPECT_EQ(log.count("[I] setTimeout(2000ms)"), 1u) << log.text();
    EXPECT_TRUE(log.has("[I] timeout: 2000")) << log.text();
    EXPECT_TRUE(log.has("[I] command 0A specific timeout: 30000ms")) << log.text();
}

TEST(ExchangeLog, ExchangeWhileNotConnectedIsAFailure) {
    const ExchangeLog log("unconnected", {{"ORVANTA_LOG_FLAGS", "12"}});
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -1))) << log.text();
    EXPECT_TRUE(log.has(std::string("[E] ") + errorText(-1, 0))) << log.text();
    // The average is 0 because a failure on the link gives no time sample.
    EXPECT_TRUE(log.has("[D] commands total: 1, succeed: 0, failed: 1, avg. exec time: 0ms")) << log.text();
}

TEST(ExchangeLog, RefusedCommandShowsFiftyOneInTheChosenLanguage) {
    const ExchangeLog log("invalid", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_LANG", "ru"}});
    // Index 1 selects the Russian names. The command is refused before sending, yet it still gets
    // its exchange line and error text.
    EXPECT_TRUE(log.has(fmt::format("[D] command 10 ({}) return code: 51 execution took #ms", commandName(0x10, 1))))
        << log.text();
    EXPECT_TRUE(log.has(std::string("[E] ") + errorText(51, 1))) << log.text();
}

TEST(ExchangeLog, AnswerThatFailsToDecodeCountsAsFailed) {
    const ExchangeLog log("short", {{"ORVANTA_LOG_FLAGS", "12"}});
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -9))) << log.text();
    // A decoding failure counts as failed and, like a link failure, adds no time sample, although
    // the register did answer.
    EXPECT_TRUE(log.has("[D] commands total: 1, succeed: 0, failed: 1, avg. exec time: 0ms")) << log.text();
}

TEST(ExchangeLog, ZeroCommandTimeoutFailsBeforeAByteIsSent) {
    const ExchangeLog log("zero", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_CMD_TIMEOUTS", "13:0"}});
    // A limit of 0 ms has expired as soon as it is set, so the result is -1; the child checks that
    // the wire stayed silent.
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -1))) << log.text();
}

TEST(ExchangeLog, MalformedCommandTimeoutsAreReportedOnlyWithTheDiagnosticBit) {
    const char* line =
        "[E] invalid ORVANTA_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol timeout for all "
        "commands";
    // One bad item discards the whole list: 0A:30000 is well formed, but the doubled comma after
    // it keeps it from being listed at connect.
    const ExchangeLog on("beep", {{"ORVANTA_LOG_FLAGS", "16"}, {"ORVANTA_CMD_TIMEOUTS", "0A:30000,,0B:1"}});
    EXPECT_TRUE(on.has(line)) << on.text();
    EXPECT_FALSE(on.has("[I] command 0A specific timeout: 30000ms")) << on.text();
    const ExchangeLog off("beep", {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_CMD_TIMEOUTS", "0A"}});
    EXPECT_FALSE(off.has(line)) << off.text();
}

// A framing line, run in the child for framing scenarios.
ExchangeLog framingLog(const std::string& scenario, const char* language = "en") {
    // The flag word 0 shows that the framing lines do not depend on any of its bits.
    return ExchangeLog(scenario, {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_LANG", language}},
                       "FramingLogChild.DISABLED_RunScenario");
}

TEST(FramingLog, LinksThatDoNotComeUp) {
    struct Case {
        const char* scenario;
        const char* line;
    };
    for (const Case c : {Case{"nonak", "[E] can't get NAK in #ms. stopping..."},
                         Case{"closed", "[E] read failed"},
                         Case{"nosync2", "[E] can't synchronize packets in #ms. stopping..."}}) {
        const auto log = framingLog(c.scenario);
        EXPECT_TRUE(log.has(c.line)) << c.scenario << "\n" << log.text();
        // The reason and the overall result are separate lines, and a failed connect must write
        // its result once.
        EXPECT_EQ(log.count("[W] connect() false"), 1u) << c.scenario << "\n" << log.text();
        EXPECT_FALSE(log.has("[I] connect() true")) << c.scenario << "\n" << log.text();
    }
}

TEST(FramingLog, RefusedAnswers) {
    EXPECT_TRUE(framingLog("notack").has("[E] only 06 or FF expected here, got 13"));
    const auto ack = framingLog("ackstop");
    EXPECT_TRUE(ack.has("[W] ack timeout...stopping")) << ack.text();
    // 200 ms is below the 2000 ms protocol timeout, so this warning must stay away, but it is
    // under one second, which brings the other one.
    EXPECT_FALSE(ack.has("[W] ACK timeout > timeout")) << ack.text();
    EXPECT_TRUE(ack.has("[W] ack_timeout too short <1 second")) << ack.text();
}

TEST(FramingLog, ConnectAndDisconnectLogOnlyAChangeOfState) {
    const auto log = framingLog("updown");
    // The child connects twice, disconnects twice and sets the plain mode three times, so each
    // count of 1 shows that a call without effect logs nothing.
    EXPECT_EQ(log.count("[I] timeout: 300"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] connect() true"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] disconnect()"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] plain transfer mode enabled"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] plain transfer mode disabled"), 1u) << log.text();
}

TEST(FramingLog, PlainTransferSwitchFailures) {
    for (const char* language : {"en", "ru"}) {
        const auto log = framingLog("refused", language);
        // Only the register's error text follows the language; the sentence around it stays
        // English in both runs.
        const auto text = errorText(0x37, std::string(language) == "ru" ? 1 : 0);
        EXPECT_TRUE(log.has(std::string("[E] failed to switch to plain transfer: ") + text)) << log.text();
        EXPECT_FALSE(log.has("[I] successfully switched to plain transfer mode!")) << log.text();
    }
    const auto serial = framingLog("serialplain");
    // The attempt is announced even when the IO layer cannot do it, and the warning follows in
    // place of a request.
    EXPECT_TRUE(serial.has("[I] trying to switch to plain transfer")) << serial.text();
    EXPECT_TRUE(serial.has("[W] plain transfer does not supported by underlying IO layer")) << serial.text();
}

TEST(ExchangeLog, CommandTimeoutsBoundTheirOwnExchangesOnly) {
    // This child reads no scenario and is steered by the timeout variable alone.
    const ExchangeLog log("", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_CMD_TIMEOUTS", "FF45:5000,13:100"}},
                          "CommandTimeoutChild.DISABLED_Run");
    // The child changes the variable before it connects, yet connect lists the entries that the
    // protocol read when it was made.
    EXPECT_TRUE(log.has("[I] command FF45 specific timeout: 5000ms")) << log.text();
    EXPECT_TRUE(log.has("[I] command 13 specific timeout: 100ms")) << log.text();
    EXPECT_TRUE(log.has(exchangeLine("FF45", 0xFF45, 0))) << log.text();
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -1))) << log.text();
    EXPECT_TRUE(log.has(exchangeLine("10", 0x10, -1))) << log.text();
}

}  // namespace
