// The driver's ProtocolV1 and ProtocolV2 talking to the emulator over TCP, a pseudo-terminal
// and TLS, each connection made from the URI the emulator hands out.
#include <algorithm>

#include <gtest/gtest.h>

#include "device/protocol/answers/model_answers.hpp"
#include "device/protocol/answers/status_answers.hpp"
#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "device/protocol/service_commands.hpp"
#include "emulator/emulator.hpp"
#include "device/protocol/protocol_options.hpp"
#include "tests/support/test_certs.hpp"
#include "tools/io/io_layer.hpp"

namespace {

using namespace std::chrono_literals;
namespace emu = orvanta::emulator;

using BeepCommand = orvanta::TemplatePasswordCommand<0x13, orvanta::BaseOperatorNumberResponse>;
using ShortStatusCommand = orvanta::TemplatePasswordCommand<0x10, orvanta::ReadShortStatusCommandFields>;
using DeviceModelCommand = orvanta::TemplateBaseCommand<0xFC, orvanta::GetDeviceModelCommandFields>;

// One transport and framing pair for the parameterised test. The name becomes the suffix of the
// gtest case, so it must be unique and hold just letters, digits and underscores. The host chooses
// the address family for TCP and TLS and stays empty for a pseudo-terminal, which has no address.
struct Case {
    std::string name;
    emu::Framing framing;
    emu::EndpointKind kind;
    std::string host;
};

// The certificate, its key and the CA certificate come from the shared test set, so the TLS cases
// need no files of their own.
emu::TlsFiles tlsFiles() {
    const auto& certs = testsupport::TestCerts::get();
    return {certs.good().cert, certs.good().key, certs.caCert(), "localhost"};
}

// The driver's own road from the URI the emulator printed: transport, then framing.
std::unique_ptr<orvanta::PrinterProtocol> protocolFor(const emu::Endpoint& e, const std::string& extra = "&timeout=2000") {
    // The extra text starts with "&", so it relies on the emulator's URI already having a query
    // part. Transport and framing are both built from the same joined string, which is how one
    // timeout setting reaches the two of them.
    std::string uri = e.uri + extra;
    return orvanta::getProtocolFromString(uri, ventrix::IoLayer::createFromURI(uri));
}

emu::EmulatorSettings settingsFor(emu::Framing framing) {
    emu::EmulatorSettings s;
    s.framing = framing;
    return s;
}

// Opens the endpoint that the case asks for. TLS takes the address family as a flag, true just for
// "::1", while TCP takes the host text itself. The Tcp case breaks out to the return below the
// switch, so the function returns an endpoint on every path.
emu::Endpoint open(emu::Emulator& emulator, const Case& c) {
    switch (c.kind) {
        case emu::EndpointKind::Pty: return emulator.openPty();
        case emu::EndpointKind::Tls: return emulator.listenTls(tlsFiles(), c.host == "::1");
        case emu::EndpointKind::Tcp: break;
    }
    return emulator.listenTcp(c.host);
}

// Each case gets a fresh emulator, so journals start empty. The order of the two members matters:
// the endpoint is opened on the emulator, which must be constructed first.
class DriverExchange : public testing::TestWithParam<Case> {
protected:
    emu::Emulator emulator{settingsFor(GetParam().framing)};
    emu::Endpoint endpoint = open(emulator, GetParam());
};

TEST_P(DriverExchange, ModelBeepAndStatusGoBothWays) {
    auto protocol = protocolFor(endpoint);
    ASSERT_TRUE(protocol->connect());

    auto model = protocol->send<orvanta::GetDeviceModelCommandFields>(DeviceModelCommand());
    EXPECT_EQ(model.result, 0);
    EXPECT_EQ(model.minorProtocolVersion, 14);
    EXPECT_EQ(model.description, "ORVANTA EMULATOR");

    // The operator number in the answer follows from the password: the administrator's gives 30,
    // password 1 gives 1. Later tests use this to tell which command an answer belongs to.
    auto beep = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(emu::DEFAULT_SYS_ADMIN_PASSWORD));
    EXPECT_EQ(beep.result, 0);
    EXPECT_EQ(beep.operatorNumber, 30);

    auto status = protocol->send<orvanta::ReadShortStatusCommandFields>(ShortStatusCommand(1));
    EXPECT_EQ(status.result, 0);
    EXPECT_EQ(status.operatorNumber, 1);
    EXPECT_EQ(status.mode, 4);
    EXPECT_EQ(status.flags, 0x0280);

    auto wide = protocol->send<orvanta::GetDeviceModelWideCommandFields>(orvanta::GetDeviceModelWideCommand(1));
    EXPECT_EQ(wide.result, 0);
    EXPECT_EQ(wide.flags, 0x00006C200740A05AULL);
    EXPECT_EQ(wide.buffer512LineCount, 950);
    EXPECT_EQ(wide.ffdVersionFieldNumber, 0);
    EXPECT_EQ(wide.ofdTableNumber, 19);

    // No operator has this password, so the register answers with an error code instead of 0. The
    // exchange itself succeeds, and the result is 79 and not the driver's own -1.
    auto refused = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(12345));
    EXPECT_EQ(refused.result, 79);

    // Journal 0 belongs to the first connection. The wait is bounded, and the pointer is checked
    // before use.
    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    auto requests = journal->requests();
    // Five sends give five requests in call order, so index 1 is the first beep. The refused beep
    // counts as Executed too: the disposition says that the register handled the request afresh,
    // not that the command succeeded.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1].code, 0x13);
    EXPECT_EQ(requests[1].password, 30u);
    for (const auto& r : requests) EXPECT_EQ(r.disposition, emu::Disposition::Executed);
}

const Case CASES[] = {
    {"v1_tcp4", emu::Framing::V1, emu::EndpointKind::Tcp, "127.0.0.1"},
    {"v1_tcp6", emu::Framing::V1, emu::EndpointKind::Tcp, "::1"},
    {"v1_pty", emu::Framing::V1, emu::EndpointKind::Pty, ""},
    {"v1_tls4", emu::Framing::V1, emu::EndpointKind::Tls, "127.0.0.1"},
    {"v1_tls6", emu::Framing::V1, emu::EndpointKind::Tls, "::1"},
    {"v2_tcp4", emu::Framing::V2, emu::EndpointKind::Tcp, "127.0.0.1"},
    {"v2_tcp6", emu::Framing::V2, emu::EndpointKind::Tcp, "::1"},
    {"v2_pty", emu::Framing::V2, emu::EndpointKind::Pty, ""},
    {"v2_tls4", emu::Framing::V2, emu::EndpointKind::Tls, "127.0.0.1"},
};

INSTANTIATE_TEST_SUITE_P(Emulator, DriverExchange, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Counts the requests the register ran afresh. A resend answered from the cache has another
// disposition and is left out, so a result of 1 beside two requests means that the command took
// effect once.
std::size_t executedCount(const std::vector<emu::RequestRecord>& requests) {
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.disposition == emu::Disposition::Executed;
    }));
}

// The short timeout keeps the wait for the missing answer brief. The fault is tied to code 0x13
// and is used up by the first beep, so the resend inside the same send() gets its answer. The
// journal then holds two requests with one sequence number, the first Executed and the second
// FromCache.
TEST(DriverExchangeV2, WithheldAnswerIsFetchedByTheResendAndTheCommandRunsOnce) {
    emu::Emulator emulator(settingsFor(emu::Framing::V2));
    auto endpoint = emulator.listenTcp();
    auto protocol = protocolFor(endpoint, "&timeout=300");
    ASSERT_TRUE(protocol->connect());
    emu::Knob drop;
    drop.fault = emu::Fault::NoAnswer;
    drop.code = 0x13;
    emulator.faults().add(drop);

    // The line goes quiet, the request goes out again under its number, and the register
    // answers it from its cache.
    auto beep = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(1));
    EXPECT_EQ(beep.result, 0);
    EXPECT_EQ(beep.operatorNumber, 1);

    auto requests = emulator.waitForJournal(0, 2s)->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(executedCount(requests), 1u);
    EXPECT_EQ(requests.back().disposition, emu::Disposition::FromCache);
    EXPECT_EQ(requests.back().sequence, requests.front().sequence);
}

// The link breaks half-way through the answer; the application reconnects. The reconnect
// settles the request first: the register's last number shows it carried it out, so it is
// asked again under that number and the register answers from its memory. Repeating the call
// takes that answer without a byte sent: the command ran once. Moving on, the next command is
// new.
TEST(DriverExchangeV2, CommandCutOffMidAnswerRunsOnceAcrossAReconnect) {
    // Both ways of going on start from a new emulator, so the journal indexes and request counts
    // below hold for each round.
    for (const bool repeat : {true, false}) {
        SCOPED_TRACE(repeat ? "repeat" : "move on");
        emu::Emulator emulator(settingsFor(emu::Framing::V2));
        auto endpoint = emulator.listenTcp();
        auto protocol = protocolFor(endpoint, "&timeout=300");
        ASSERT_TRUE(protocol->connect());
        emu::Knob cut;
        cut.fault = emu::Fault::CloseMidAnswer;
        cut.code = 0x13;
        emulator.faults().add(cut);

        // The caller gets -1 because the answer never came whole, although the register has
        // already run the command. The link must also be seen as down before connect() is called
        // again.
        EXPECT_EQ(protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(1)).result, -1);
        EXPECT_FALSE(protocol->isConnected());
        ASSERT_TRUE(protocol->connect());
        // The repeat sends the same command with the same password, while moving on uses password
        // 30. If the saved answer to the first beep were handed to the new command, the operator
        // number would be 1 instead of 30.
        auto next = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(repeat ? 1 : 30));
        EXPECT_EQ(next.result, 0);
        EXPECT_EQ(next.operatorNumber, repeat ? 1 : 30);

        // Every connection has its own journal: 0 is the link that was cut, 1 the one after the
        // reconnect.
        const auto first = emulator.waitForJournal(0, 2s)->requests();
        const auto second = emulator.waitForJournal(1, 2s)->requests();
        ASSERT_EQ(first.size(), 1u);
        // The one request common to both rounds is the question that connect() asks again under
        // the old number. Moving on adds the new beep, which must carry a different number, or the
        // register would take it for a repeat.
        ASSERT_EQ(second.size(), repeat ? 1u : 2u);
        EXPECT_EQ(second[0].disposition, emu::Disposition::FromCache);
        EXPECT_EQ(second[0].sequence, first[0].sequence);
        if (!repeat) {
            EXPECT_EQ(second[1].disposition, emu::Disposition::Executed);
            EXPECT_NE(second[1].sequence, first[0].sequence);
        }
    }
}

// The same protocol object connects, beeps and disconnects twice on one pseudo-terminal. Closing
// the host's side must not end the emulator's line, or the second round could not connect.
TEST(DriverExchangeV1, PseudoTerminalServesAHostThatReconnects) {
    emu::Emulator emulator;
    auto endpoint = emulator.openPty();
    auto protocol = protocolFor(endpoint);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(protocol->connect()) << round;
        EXPECT_EQ(protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(1)).result, 0) << round;
        protocol->disconnect();
    }
    EXPECT_EQ(emulator.journals().size(), 1u);  // one line, one journal
}

TEST(DriverExchangeV1, PlainTransferOverTcp) {
    emu::Emulator emulator;
    auto endpoint = emulator.listenTcp();
    // The URI asks for the switch once the link is up.
    auto protocol = protocolFor(endpoint, "&timeout=2000&plain_transfer=auto");
    ASSERT_TRUE(protocol->connect());
    // The cast is to a reference, so it throws std::bad_cast if the URI led to another framing,
    // and the test fails there.
    EXPECT_TRUE(dynamic_cast<orvanta::ProtocolV1&>(*protocol).isPlainTransfer());
    auto beep = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(1));
    EXPECT_EQ(beep.result, 0);
    EXPECT_EQ(beep.operatorNumber, 1);
    auto journal = emulator.waitForJournal(0, 2s);
    auto received = journal->bytes(emu::Direction::Received);
    // The last request went out plain: its length byte, then the command.
    const std::vector<std::uint8_t> plainBeep{0x05, 0x13, 0x01, 0x00, 0x00, 0x00};
    // Length byte 5 covers the command code 0x13 and the four password bytes, 1 with its low byte
    // first. The size check keeps the iterator arithmetic below within the buffer. Comparing the
    // very end of the stream also shows that no check byte followed the command.
    ASSERT_GE(received.size(), plainBeep.size());
    EXPECT_TRUE(std::equal(plainBeep.begin(), plainBeep.end(), received.end() - 6));
}

TEST(DriverExchangeV1, StaleFrameDuringSynchronisationIsTakenAndDropped) {
    emu::Emulator emulator;
    emu::Knob stale;
    stale.fault = emu::Fault::V1StalePending;
    // These bytes look like a good beep answer: code 0x13, result 0, operator 7. The real beep
    // uses password 1, so operator 1 in the answer proves that the stale frame was not taken for
    // it.
    stale.bytes = {0x13, 0x00, 0x07};
    // The fault is set before the host connects, so that the stale frame is already waiting when
    // the two sides synchronise.
    emulator.faults().add(stale);
    auto endpoint = emulator.listenTcp();
    auto protocol = protocolFor(endpoint);
    ASSERT_TRUE(protocol->connect());
    auto beep = protocol->send<orvanta::BaseOperatorNumberResponse>(BeepCommand(1));
    EXPECT_EQ(beep.result, 0);
    EXPECT_EQ(beep.operatorNumber, 1);
}

}  // namespace
