// A command built beforehand, sent through the protocol against the register emulator: only
// the common part of the answer comes back, every outcome as a result code.
#include <cstdlib>

#include <gtest/gtest.h>

#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/protocol_options.hpp"
#include "device/protocol/device_context.hpp"
#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/subprocess.hpp"

namespace orvanta {
namespace {

namespace emu = orvanta::emulator;
using namespace std::chrono_literals;

// Drives sendPrepared against an emulator over TCP, once per framing. The fixture gives each test
// its own emulator, endpoint, protocol and ready-made print command; a typical test connects, arms
// a fault with a control line if it needs one, sends, and checks the result code. The emulator's
// journal tells whether a request got there at all. The command timeout comes from the
// environment, so that case runs a disabled test in a child process with the variable set.
constexpr std::uint16_t kPrintLine = 0x2F;
constexpr auto kProtocolTimeout = 2000ms;

class Prepared : public ::testing::TestWithParam<emu::Framing> {
protected:
    static emu::EmulatorSettings settings(emu::Framing framing) {
        emu::EmulatorSettings s;
        s.framing = framing;
        return s;
    }
    std::unique_ptr<PrinterProtocol> makeProtocol() {
        // Appended with an ampersand, so the endpoint's URI must already carry a query.
        const std::string uri = endpoint.uri + "&timeout=" + std::to_string(kProtocolTimeout.count());
        return getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri));
    }
    void control(const std::string& line) { EXPECT_EQ(emu::ControlCommands(emulator).execute(line), "OK\n") << line; }
    // A journal that does not come counts as 0 requests.
    std::size_t requests() {
        const auto journal = emulator.waitForJournal(0, 1s);
        return journal ? journal->requests().size() : 0;
    }

    // The order of these members matters: the endpoint needs the emulator and makeProtocol reads
    // the endpoint. Destruction runs backwards, so the protocol goes before the emulator it talks
    // to.
    emu::Emulator emulator{settings(GetParam())};
    emu::Endpoint endpoint = emulator.listenTcp();
    std::unique_ptr<PrinterProtocol> protocol = makeProtocol();
    PrintBasicLineWithFontCommand line{kDefaultSysAdminPassword, "строка", 2, 1};
};

TEST_P(Prepared, APrintLineGivesTheResultAndItsCode) {
    ASSERT_TRUE(protocol->connect());
    const BaseResponse answer = protocol->sendPrepared(line);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.commandCode(), kPrintLine);
    EXPECT_EQ(requests(), 1u);
}

TEST_P(Prepared, TheRegistersRefusalIsTheResult) {
    ASSERT_TRUE(protocol->connect());
    control("fault result code=2F value=80");
    const BaseResponse answer = protocol->sendPrepared(line);
    EXPECT_EQ(answer.result, 80);
    EXPECT_EQ(answer.commandCode(), kPrintLine);
}

TEST_P(Prepared, WithoutALinkNothingIsWrittenAndTheResultIsMinusOne) {
    ASSERT_TRUE(protocol->connect());
    protocol->disconnect();
    const BaseResponse answer = protocol->sendPrepared(line);
    EXPECT_EQ(answer.result, -1);
    // With no answer to take it from, the code is still that of the command passed in.
    EXPECT_EQ(answer.commandCode(), kPrintLine);
    EXPECT_EQ(requests(), 0u);
}

TEST_P(Prepared, AnAnswerCutShortGivesTheDecodersCode) {
    ASSERT_TRUE(protocol->connect());
    // The answer is cut to the command code alone, with no result byte after it. The fault is
    // spent on one answer, so the second send succeeds.
    control("fault answer code=2F bytes=2F");
    EXPECT_EQ(protocol->sendPrepared(line).result, -9);
    EXPECT_EQ(protocol->sendPrepared(line).result, 0);
}

TEST_P(Prepared, ACommandLongerThanTheByteFrameIsRefusedWith51) {
    ASSERT_TRUE(protocol->connect());
    const FsDocTLVWriteCommand tooLong(kDefaultSysAdminPassword, std::vector<std::uint8_t>(300, 0x11));
    const BaseResponse answer = protocol->sendPrepared(tooLong);
    if (GetParam() == emu::Framing::V1) {
        EXPECT_EQ(answer.result, 51);
        EXPECT_EQ(requests(), 0u);
    } else {
        // The emulator's verdict on this command is left open; only the link failure code is ruled
        // out.
        EXPECT_NE(answer.result, -1);
        EXPECT_EQ(requests(), 1u);
    }
}

// Run in a fresh process with ORVANTA_CMD_TIMEOUTS=2F:500: the command's own deadline ends
// a late answer, and the protocol's timeout is never touched.
TEST_P(Prepared, DISABLED_ChildRunsUnderTheCommandsOwnTimeout) {
    ASSERT_TRUE(protocol->connect());
    EXPECT_EQ(protocol->getCommandTimeout(kPrintLine), 500ms);
    EXPECT_EQ(protocol->sendPrepared(line).result, 0);
    EXPECT_EQ(protocol->timeout(), kProtocolTimeout);
    // 1500ms lies between the command's 500ms and the protocol's 2000ms, so the answer would be in
    // time under the protocol's timeout and -1 can only come from the command's own.
    control("fault delay code=2F value=1500");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(protocol->sendPrepared(line).result, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kProtocolTimeout);
    EXPECT_EQ(protocol->timeout(), kProtocolTimeout);
}

TEST_P(Prepared, ACommandTimeoutNeverChangesTheProtocolTimeout) {
    // Must spell the full test name: the instantiation prefix, the suite and test, then the suffix
    // made by the name generator below.
    const std::string name =
        std::string("Framings/Prepared.DISABLED_ChildRunsUnderTheCommandsOwnTimeout/") + emu::framingName(GetParam());
    const auto r = testsupport::runChildTest(name, {{"ORVANTA_CMD_TIMEOUTS", "2F:500"}, {"ORVANTA_LOG_FLAGS", "0"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Framings, Prepared, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta
