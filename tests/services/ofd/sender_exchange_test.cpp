// One exchange with the operator: the storage's message out unchanged, the whole answer back.
#include <chrono>
#include <future>
#include <thread>

#include "tests/services/ofd/ofd_fixture.hpp"
#include "tests/support/case_name.hpp"

namespace orvanta::test {
namespace {

// Runs the sender's exchange() on the test's own thread or a helper, without the worker, and
// judges it from both ends. The emulated register's request log shows which storage commands went
// out and in what order, and the operator peer shows the message it got. A good exchange reads the
// message with 0xFF30 and 0xFF31, sends it to the peer, then writes the answer back with 0xFF32
// and 0xFF33, after which the document has its ticket. Faults are set on the register or the peer
// just before the exchange. Further tests cover how the timeout is read from the register's table
// and which hosts are refused.
constexpr std::uint16_t kBufferData = 0xFF30;
constexpr std::uint16_t kBufferBlock = 0xFF31;
constexpr std::uint16_t kStartWrite = 0xFF32;
constexpr std::uint16_t kWriteBlock = 0xFF33;
constexpr std::uint16_t kBeep = 0x13;

// Offset and length of a block request (after code and password).
std::pair<unsigned, unsigned> blockOf(const emu::RequestRecord& r) {
    // The two code bytes and four password bytes put the offset at 6 and 7, low byte first, and
    // the length at 8. Bytes F0 00 F0 there read as {240, 240}.
    const std::size_t at = 2 + 4;
    return {r.request[at] | r.request[at + 1] << 8u, r.request[at + 2]};
}

std::vector<std::pair<unsigned, unsigned>> blocks(const std::vector<emu::RequestRecord>& records) {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (const auto& r : records) out.push_back(blockOf(r));
    return out;
}

class OfdExchange : public ::testing::TestWithParam<Road> {};

TEST_P(OfdExchange, MessageGoesOutUnchangedAndTheWholeAnswerComesBackAsTheTicket) {
    OfdRegister reg(GetParam().framing);
    const Bytes message = reg.addWaitingDocument(2, 996);  // 1000 bytes, not a multiple of the block
    // A byte frame holds no more than 240 bytes of a block besides the answer's own.
    reg.control("fs read-block=240 write-block=128");
    // The 30 header bytes come on top of the body, so the answer to be stored has 130 bytes.
    reg.peer().setBodySize(100);
    reg.usePeer();

    EXPECT_EQ(reg.sender().exchange(), 0);

    ASSERT_EQ(reg.peer().messages().size(), 1u);
    EXPECT_EQ(reg.peer().messages()[0], message);
    const Bytes answer = emu::OperatorPeer::answer(100);
    EXPECT_TRUE(reg.hasTicket(2));
    EXPECT_EQ(reg.ticket(2), answer);
    using Blocks = std::vector<std::pair<unsigned, unsigned>>;
    // Offsets advance by the block size and the last request asks only for the rest: 4 * 240 =
    // 960, which leaves 40 of the 1000.
    EXPECT_EQ(blocks(reg.requestsOf(kBufferBlock)), (Blocks{{0, 240}, {240, 240}, {480, 240}, {720, 240}, {960, 40}}));
    const auto begun = reg.requestsOf(kStartWrite);
    ASSERT_EQ(begun.size(), 1u);
    // The start command announces the whole answer's size, low byte first, before any block: 130,
    // which then goes as 128 + 2.
    EXPECT_EQ(begun[0].request[6] | begun[0].request[7] << 8, 130);
    EXPECT_EQ(blocks(reg.requestsOf(kWriteBlock)), (Blocks{{0, 128}, {128, 2}}));
    // Every storage command of the exchange goes with the service password.
    for (const auto& r : reg.requests()) {
        // The four storage codes are consecutive, so a range test picks them out and leaves other
        // commands, which may use another password, unchecked.
        if (r.code >= kBufferData && r.code <= kWriteBlock) {
            EXPECT_EQ(r.password, std::optional<std::uint32_t>(kDefaultSysAdminPassword));
        }
    }
}

TEST_P(OfdExchange, AFullSizeMessageAndAnAnswerOfTheLargestSizeTheStorageTakes) {
    OfdRegister reg(GetParam().framing);
    // The document number takes 4 bytes of the message, so 65531 bytes of TLV data make it 65535
    // bytes long, the most a 16-bit size can hold.
    const Bytes message = reg.addWaitingDocument(2, 0xFFFF - 4);
    // The same limit on the way back: 65505 body bytes and the 30 of the header make 65535.
    reg.peer().setBodySize(0xFFFF - 30);
    reg.usePeer(10000);

    EXPECT_EQ(reg.sender().exchange(), 0);
    ASSERT_EQ(reg.peer().messages().size(), 1u);
    EXPECT_EQ(reg.peer().messages()[0], message);
    EXPECT_EQ(reg.ticket(2), emu::OperatorPeer::answer(0xFFFF - 30));
}

INSTANTIATE_TEST_SUITE_P(Framings, OfdExchange,
                         ::testing::Values(Road{"V1", emu::Framing::V1, Port::Tcp}, Road{"V2", emu::Framing::V2, Port::Tcp}),
                         roadName);

// No document was added, so the exchange has to end after asking the storage: it neither reads a
// block nor opens a connection.
TEST(OfdExchangeFailure, NothingToSendIsSuccessWithoutAConnection) {
    OfdRegister reg;
    reg.usePeer();
    EXPECT_EQ(reg.sender().exchange(), 0);
    EXPECT_EQ(reg.peer().connections(), 0u);
    EXPECT_TRUE(reg.requestsOf(kBufferBlock).empty());
}

// One exchange against a storage or a server that lets it down, and what it leaves.
struct Outcome {
    const char* name;
    // Makes the storage or the server fail; the exchange has 2 s.
    void (*arrange)(OfdRegister&);
    std::int32_t result;
    // A line the exchange logs ("{port}": the peer's port); empty: none asked for.
    const char* line;
    // Whether the operator's answer was written (0xFF32 sent) and the document took it.
    bool written;
    // The server was connected.
    bool connected;
};

class OfdExchangeOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(OfdExchangeOutcome, IsReportedAndLeavesTheDocumentAsItShould) {
    const Outcome& c = GetParam();
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer();
    // Arranged last, because the constructor has already connected the device: a disconnect or a
    // fault set here hits the exchange and not the setup.
    c.arrange(reg);
    EXPECT_EQ(reg.sender().exchange(), c.result);
    if (*c.line != 0) {
        // The pattern comes from the table and the port is known only at run time, so fmt::runtime
        // is needed in place of a format string checked at compile time.
        const std::string line = fmt::format(fmt::runtime(c.line), fmt::arg("port", reg.peer().port()));
        EXPECT_EQ(LogLines::count(line), 1u) << line;
    }
    EXPECT_EQ(reg.requestsOf(kStartWrite).size(), c.written ? 1u : 0u);
    // Starting the write is not enough for a ticket: when the storage refuses a 0xFF33 block,
    // 0xFF32 has been sent, yet the document must stay without one.
    EXPECT_EQ(reg.hasTicket(2), c.written && c.result == 0);
    EXPECT_EQ(reg.peer().connections() > 0, c.connected);
}

// The two result columns show how far each fault lets the exchange get. A storage fault while
// reading leaves the server unconnected, a bad answer leaves the write unstarted, and only a fault
// while writing has both true with -1. The overlong case declares 65535 + 30 = 65565 bytes.
INSTANTIATE_TEST_SUITE_P(
    Faults, OfdExchangeOutcome,
    ::testing::Values(
        Outcome{"StorageRefusesItsMessage", [](OfdRegister& r) { r.control("fault result code=FF30 value=2"); }, -1,
                "", false, false},
        Outcome{"LinkToTheRegisterDown", [](OfdRegister& r) { r.device().nativePrinter()->disconnect(); }, -1, "",
                false, false},
        // A short block would send the operator another message than the storage's.
        Outcome{"ShortBlockFromTheStorage", [](OfdRegister& r) { r.control("fault truncate code=FF31 value=10"); }, -1,
                "", false, false},
        Outcome{"ServerNotListening", [](OfdRegister& r) { r.peer().setMode(OperatorMode::NotListening); }, -1,
                "connection to 127.0.0.1:{port} failed", false, false},
        Outcome{"ServerClosingAtOnce", [](OfdRegister& r) { r.peer().setMode(OperatorMode::CloseAtOnce); }, -1, "",
                false, true},
        // 30 header bytes and half of the 48 declared.
        Outcome{"ShortAnswer", [](OfdRegister& r) { r.peer().setMode(OperatorMode::ShortBody); }, -1,
                "FDO sent less data, then declared in header 54 < 78", false, true},
        Outcome{"BytesPastTheDeclaredAnswer", [](OfdRegister& r) { r.peer().setMode(OperatorMode::LongBody); }, 0,
                "exchange successful", true, true},
        Outcome{"AnswerTooLongForTheStorage", [](OfdRegister& r) { r.peer().setBodySize(0xFFFF); }, -1,
                "FDO declared an answer of 65565 bytes, the fiscal storage takes at most 65535", false, true},
        Outcome{"StorageRefusingTheAnswer", [](OfdRegister& r) { r.control("fault result code=FF33 value=9"); }, -1,
                "exchange failed", true, true},
        Outcome{"StorageAnnouncingBlocksOfNoBytes",
                [](OfdRegister& r) { r.state([](emu::RegisterState& s) { s.fs.buffer.writeBlockSize = 0; }); }, -1,
                "putData:max block size can't be 0", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OfdExchangeFailure, AStorageNotReadLogsWhyOnce) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer();
    reg.control("fault result code=FF30 value=2");
    EXPECT_EQ(reg.sender().exchange(), -1);
    // Exactly one line: the reason must be logged, and not repeated by another layer as the
    // failure is passed up.
    EXPECT_EQ(LogLines::startingWith("getData: ").size(), 1u);
}

TEST(OfdExchangeFailure, BytesPastTheDeclaredAnswerNeverReachTheStorage) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer();
    reg.peer().setMode(OperatorMode::LongBody);
    EXPECT_EQ(reg.sender().exchange(), 0);
    // The ticket is compared whole, so a single surplus byte stored after the declared body would
    // fail the test.
    EXPECT_EQ(reg.ticket(2), emu::OperatorPeer::answer(emu::OperatorPeer::DEFAULT_BODY_SIZE));
}

// One deadline for connecting, sending and every read: a silent server costs the timeout
// once, not once per step.
TEST(OfdExchangeFailure, ASilentServerFailsWithinTheTimeout) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer(1000);
    reg.peer().setMode(OperatorMode::Silent);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reg.sender().exchange(), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    // With a timeout of 1000 ms, the lower bound shows that the exchange did wait, with 100 ms of
    // slack. The upper one stays below 2000 ms, which two steps with a timeout each would take.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 1900ms);
    EXPECT_TRUE(LogLines::contains('W', "FDO sent less data, then declared in header 0 < 30"));
}

// A command of the caller's thread waits for a whole storage step, but not for the operator.
TEST(OfdExchangeFailure, ABeepDuringTheExchangeIsServedBetweenTheTwoStorageSteps) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 600);
    // The message of 604 bytes then takes seven block requests, so the storage read is a step of
    // many commands that a beep could break into.
    reg.control("fs read-block=100");
    reg.usePeer();
    reg.peer().setDelay(300ms);
    auto exchanged = std::async(std::launch::async, [&] { return reg.sender().exchange(); });
    // Once the peer has the message the storage read is over, and the delayed answer keeps the
    // write from starting for 300 ms. The beep is sent in that gap.
    ASSERT_TRUE(reg.peer().waitForMessages(1, 5s));
    EXPECT_EQ(reg.device().nativePrinter()->beep().result, 0);
    // Waits for the exchange to end, so that the request log below already holds the write
    // commands.
    EXPECT_EQ(exchanged.get(), 0);

    std::vector<std::uint16_t> order;
    // Runs of the same code shrink to one entry, so the order does not depend on the number of
    // blocks. A beep inside a run would split it and show up as an extra entry.
    for (const auto& r : reg.requests())
        if (order.empty() || order.back() != r.code) order.push_back(r.code);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{kBufferData, kBufferBlock, kBeep, kStartWrite, kWriteBlock}));
}

// The OFD table in the register's own units, read as the system administrator.
struct TimeoutCase {
    const char* name;
    emu::ModelProfile profile;
    std::uint32_t stored;
    std::int64_t timeout;
    bool fallbackWarning;
};

class OfdTableTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(OfdTableTimeout, IsReadInTheUnitOfTheModelKind) {
    const auto& c = GetParam();
    OfdRegister reg;
    reg.state([&](emu::RegisterState& s) {
        emu::applyModelProfile(s, c.profile);
        emu::writeOfdSettings(s, "ofd.example.ru", 21101, c.stored);
    });
    reg.device().setSysAdminPassword(kDefaultSysAdminPassword);
    const OfdConfig config = reg.sender().readConfigFromDevice();
    EXPECT_EQ(config.timeout, c.timeout);
    EXPECT_EQ(config.host, "ofd.example.ru");
    EXPECT_EQ(config.port, 21101);
    EXPECT_TRUE(config.valid);
    EXPECT_EQ(config.servicePassword, kDefaultSysAdminPassword);
    // Compared with the flag and not just expected, so a warning on a nonzero timeout fails too.
    EXPECT_EQ(LogLines::contains('W', "OFD exchange timeout 0, set to 30000ms"), c.fallbackWarning);
    EXPECT_TRUE(LogLines::contains('I', fmt::format("OFD exchange timeout is {}ms", c.timeout)));
}

// Only kind one stores seconds: 30 becomes 30000 ms there but stays 30 ms on kind zero. A stored 0
// gives 30000 ms on both kinds and logs the warning.
INSTANTIATE_TEST_SUITE_P(Kinds, OfdTableTimeout,
                         ::testing::Values(TimeoutCase{"KindZeroMilliseconds", emu::ModelProfile::Kind0, 30, 30, false},
                                           TimeoutCase{"KindOneSeconds", emu::ModelProfile::Kind1, 30, 30000, false},
                                           TimeoutCase{"KindTwoMilliseconds", emu::ModelProfile::Kind2, 1500, 1500, false},
                                           TimeoutCase{"ZeroOnKindZero", emu::ModelProfile::Kind0, 0, 30000, true},
                                           TimeoutCase{"ZeroOnKindOne", emu::ModelProfile::Kind1, 0, 30000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that is no name or address never reaches the transport: it could carry a port, a
// path or URI keys of its own.
class OfdHostRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(OfdHostRefused, WithoutConnecting) {
    OfdRegister reg;
    // A document has to wait, or the exchange would return 0 before it ever looked at the host.
    reg.addWaitingDocument(2, 100);
    OfdConfig config = reg.peerConfig();
    // The other settings stay those that reach the peer, so the host alone can cause the refusal.
    config.host = GetParam();
    reg.sender().setConfig(config);
    int made = 0;
    reg.sender().setTransportMaker([&](const std::string& uri) {
        ++made;
        return ventrix::IoLayer::createFromURI(uri);
    });
    EXPECT_EQ(reg.sender().exchange(), -1);
    // A count of 0 shows that the host was refused before a transport was made, which a failed
    // connection alone would not prove.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(reg.peer().connections(), 0u);
    EXPECT_EQ(LogLines::startingWith("OFD server ").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, OfdHostRefused, ::testing::Values("evil:9999#", "a/b?timeout=1", "", "127.0.0.1 "),
                         [](const auto& info) { return testsupport::caseName(info.param); });

TEST(OfdHost, AnIpv6AddressReachesAPeerOnIpv6Loopback) {
    OfdRegister reg(emu::Framing::V1, "::1");
    const Bytes message = reg.addWaitingDocument(2, 100);
    reg.usePeer();
    // The setting keeps the address bare; the brackets a URI needs are added only when it is
    // built.
    EXPECT_EQ(reg.sender().getConfig().host, "::1");
    EXPECT_EQ(reg.sender().exchange(), 0);
    ASSERT_EQ(reg.peer().messages().size(), 1u);
    EXPECT_EQ(reg.peer().messages()[0], message);
}

TEST(OfdHost, AMissingTransportIsAFailure) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer();
    // The maker returns a null pointer here and does not throw, so the exchange has to check what
    // it gets before using it.
    reg.sender().setTransportMaker([](const std::string&) { return std::unique_ptr<ventrix::IoLayer>(); });
    EXPECT_EQ(reg.sender().exchange(), -1);
    EXPECT_FALSE(reg.hasTicket(2));
}

}  // namespace
}  // namespace orvanta::test
