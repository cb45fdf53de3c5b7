// The lines an exchange writes, per log-flag word, in fresh processes: the protocol reads the
// word once while the library loads, and the language once per process.
#include <cstdlib>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tests/device/framing/framing_test_support.hpp"
#include "tests/device/framing/links.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/text_lookups.hpp"

using namespace std::chrono_literals;
using namespace orvanta;
using namespace orvanta::test;

namespace {

std::string scenario() {
    const char* s = std::getenv("SCENARIO");
    return s ? s : "";
}

// The child: one scenario against a scripted register; the wire is checked here, the log by
// the parent.
TEST(ExchangeLogChild, DISABLED_RunScenario) {
    Link link{LinkKind::Tcp4};
    ScriptedPeer peer;
    const auto s = scenario();
    if (s == "beep2") {
        ProtocolV2 v2(link.takeTransport());
        peer.expect(kSyncPacket).send(v2Packet(0, "")).expect(v2Packet(1, kBeepData)).send(v2Packet(1, "13 00 02"));
        link.attach(peer);
        ASSERT_TRUE(v2.connect());
        EXPECT_EQ(v2.send<BaseOperatorNumberResponse>(Beep(kPassword)).result, 0);
        EXPECT_EQ(peer.finish(), "");
        return;
    }
    auto protocol = std::make_unique<ProtocolV1>(link.takeTransport());
    if (s == "unconnected") {
        EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)).result, -1);
    } else {
        peer.expect("05").send("15");
        if (s == "beep") peer.expect(v1Request(kBeepData)).send(v1Answer("13 00 02")).expect("06");
        if (s == "short") peer.expect(v1Request(kBeepData)).send(v1Answer("13 00")).expect("06");
        if (s == "invalid" || s == "zero") peer.expectSilence(100ms);
        if (s == "plain") {
            peer.expect(v1Request("FE 05 00 00 00 00")).send(v1Answer("FE 00")).expect("06");
            peer.expect("06 FE 05 00 00 00 00").send("02 FE 00");  // asked again, now plain
            protocol->setPlainTransferOnConnect(true);
        }
        link.attach(peer);
        protocol->setTimeout(2000ms);
        protocol->setTimeout(2000ms);
        ASSERT_TRUE(protocol->connect());
        if (s == "beep" || s == "zero") {
            EXPECT_EQ(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)).result, s == "beep" ? 0 : -1);
        }
        if (s == "short") EXPECT_THROW(protocol->send<BaseOperatorNumberResponse>(Beep(kPassword)), OutOfRangeException);
        if (s == "plain") EXPECT_TRUE(protocol->switchToPlainTransfer());
        if (s == "invalid") EXPECT_EQ(protocol->send<BaseResponse>(RawCommand(0x10, {}, false)).result, 51);
    }
    EXPECT_EQ(peer.finish(), "");
}

class ExchangeLog {
public:
    explicit ExchangeLog(const std::string& scenario, std::map<std::string, std::string> env = {}) {
        const auto log = dir_.file("orvanta.log");
        env["SCENARIO"] = scenario;
        env["ORVANTA_LOG_PATH"] = log;
        env["ORVANTA_LOG_PART_SIZE"] = "0";
        env["ORVANTA_LOG_FILE_COUNT"] = "1";
        if (!env.count("ORVANTA_LANG")) env["ORVANTA_LANG"] = "en";
        const auto result = testsupport::runChildTest("ExchangeLogChild.DISABLED_RunScenario",
                                                      testsupport::ProcessOptions(env));
        EXPECT_TRUE(result.childTestPassed()) << result.describe();
        text_ = testsupport::readFile(log);
    }
    // A line that ends with `message`, where "#" in `message` stands for a whole number.
    bool has(const std::string& message) const { return count(message) > 0; }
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
        const std::regex re("\\] " + pattern + "\r\n");
        return static_cast<std::size_t>(std::distance(std::sregex_iterator(text_.begin(), text_.end(), re),
                                                      std::sregex_iterator()));
    }
    const std::string& text() const { return text_; }

private:
    testsupport::TempDir dir_;
    std::string text_;
};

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
    EXPECT_EQ(log.text().find("02 05 13 1E"), std::string::npos) << log.text();
}

TEST(ExchangeLog, PacketFramingMasksThePasswordAndLogsItsSynchronisation) {
    const ExchangeLog log("beep2", {{"ORVANTA_LOG_FLAGS", "15"}});
    EXPECT_TRUE(log.has("[D] -> 8F 07 00 01 00 13 ** ** ** ** " + v2Packet(1, kBeepData).substr(30))) << log.text();
    EXPECT_EQ(log.text().find("13 1E 00 00 00"), std::string::npos) << log.text();
    EXPECT_TRUE(log.has(exchangeLine("0", 0, 0))) << log.text();  // the synchronisation packet
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, 0))) << log.text();
    EXPECT_TRUE(log.has("[D] commands total: 2, succeed: 2, failed: 0, avg. exec time: #ms")) << log.text();
}

TEST(ExchangeLog, SecondSwitchToPlainTransferOnlyReportsSuccess) {
    const ExchangeLog log("plain", {{"ORVANTA_LOG_FLAGS", "0"}});
    EXPECT_EQ(log.count("[I] trying to switch to plain transfer"), 2u) << log.text();
    EXPECT_EQ(log.count("[I] plain transfer mode enabled"), 1u) << log.text();
    EXPECT_EQ(log.count("[I] successfully switched to plain transfer mode!"), 2u) << log.text();
}

TEST(ExchangeLog, FlagWordSwitchesLinesAndStatistics) {
    struct Case {
        const char* flags;
        bool line, statistics;
    };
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
    EXPECT_EQ(log.count("[I] setTimeout(2000ms)"), 1u) << log.text();
    EXPECT_TRUE(log.has("[I] timeout: 2000")) << log.text();
    EXPECT_TRUE(log.has("[I] command 0A specific timeout: 30000ms")) << log.text();
}

TEST(ExchangeLog, ExchangeWhileNotConnectedIsAFailure) {
    const ExchangeLog log("unconnected", {{"ORVANTA_LOG_FLAGS", "12"}});
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -1))) << log.text();
    EXPECT_TRUE(log.has(std::string("[E] ") + errorText(-1, 0))) << log.text();
    EXPECT_TRUE(log.has("[D] commands total: 1, succeed: 0, failed: 1, avg. exec time: 0ms")) << log.text();
}

TEST(ExchangeLog, RefusedCommandShowsFiftyOneInTheChosenLanguage) {
    const ExchangeLog log("invalid", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_LANG", "ru"}});
    EXPECT_TRUE(log.has(fmt::format("[D] command 10 ({}) return code: 51 execution took #ms", commandName(0x10, 1))))
        << log.text();
    EXPECT_TRUE(log.has(std::string("[E] ") + errorText(51, 1))) << log.text();
}

TEST(ExchangeLog, AnswerThatFailsToDecodeCountsAsFailed) {
    const ExchangeLog log("short", {{"ORVANTA_LOG_FLAGS", "12"}});
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -9))) << log.text();
    EXPECT_TRUE(log.has("[D] commands total: 1, succeed: 0, failed: 1, avg. exec time: 0ms")) << log.text();
}

TEST(ExchangeLog, ZeroCommandTimeoutFailsBeforeAByteIsSent) {
    const ExchangeLog log("zero", {{"ORVANTA_LOG_FLAGS", "4"}, {"ORVANTA_CMD_TIMEOUTS", "13:0"}});
    EXPECT_TRUE(log.has(exchangeLine("13", 0x13, -1))) << log.text();
}

TEST(ExchangeLog, MalformedCommandTimeoutsAreReportedOnlyWithTheDiagnosticBit) {
    const char* line =
        "[E] invalid ORVANTA_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol timeout for all "
        "commands";
    const ExchangeLog on("beep", {{"ORVANTA_LOG_FLAGS", "16"}, {"ORVANTA_CMD_TIMEOUTS", "0A:30000,,0B:1"}});
    EXPECT_TRUE(on.has(line)) << on.text();
    EXPECT_FALSE(on.has("[I] command 0A specific timeout: 30000ms")) << on.text();
    const ExchangeLog off("beep", {{"ORVANTA_LOG_FLAGS", "0"}, {"ORVANTA_CMD_TIMEOUTS", "0A"}});
    EXPECT_FALSE(off.has(line)) << off.text();
}

}  // namespace
