// One exchange round at a time per device object, and a stop that interrupts the round in
// flight: the document it carried stays in the storage for the next round.
#include <chrono>
#include <future>
#include <tuple>
#include <thread>

#include "tests/services/ofd/ofd_fixture.hpp"
#include "tests/support/slow_lookup.hpp"
#include "tests/support/wait_until.hpp"

namespace orvanta::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kBufferData = 0xFF30;
constexpr std::uint16_t kBufferBlock = 0xFF31;
constexpr std::uint16_t kStartWrite = 0xFF32;
constexpr std::uint16_t kWriteBlock = 0xFF33;
constexpr const char* kInterrupted = "exchange interrupted, the document stays for the next exchange";
// Far longer than any stop may take: a stop that waited for it would show.
constexpr std::int64_t kLongTimeout = 30000;
// What a stop may take at most, with room for a loaded machine; the exchange's own timeout is
// a hundred times as long.
constexpr auto kPromptly = 300ms;

// The answer an echoing peer gives to the message of document `number`.
Bytes answerFor(std::uint32_t number) {
    return emu::OperatorPeer::answer(emu::OperatorPeer::DEFAULT_BODY_SIZE,
                                     Bytes{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                           static_cast<std::uint8_t>(number >> 16),
                                           static_cast<std::uint8_t>(number >> 24)});
}

// The codes of the storage's commands, runs of one code taken as one.
std::vector<std::uint16_t> storageSteps(const std::vector<emu::RequestRecord>& records) {
    std::vector<std::uint16_t> order;
    for (const auto& r : records)
        if (r.code >= kBufferData && r.code <= kWriteBlock && (order.empty() || order.back() != r.code))
            order.push_back(r.code);
    return order;
}

// Two senders of one device object, started together against a slow operator: the second
// round begins once the first has written its answer back, and each answer becomes the ticket
// of the document whose message it answered.
TEST(OfdRounds, TwoSendersOfOneDeviceObjectTakeTurns) {
    OfdRegister reg;
    const Bytes first = reg.addWaitingDocument(2, 100);
    const Bytes second = reg.addWaitingDocument(3, 100);
    reg.usePeer();
    reg.peer().setDelay(300ms);
    reg.peer().setEchoHead(true);
    FDOSenderService onDemand(reg.device(), reg.peerConfig(), 15);

    auto other = std::async(std::launch::async, [&] { return onDemand.exchange(); });
    EXPECT_EQ(reg.sender().exchange(), 0);
    EXPECT_EQ(other.get(), 0);

    EXPECT_EQ(reg.peer().messages(), (std::vector<Bytes>{first, second}));
    EXPECT_EQ(reg.peer().acknowledged().size(), 2u);
    EXPECT_EQ(reg.ticket(2), answerFor(2));
    EXPECT_EQ(reg.ticket(3), answerFor(3));
    EXPECT_EQ(storageSteps(reg.requests()), (std::vector<std::uint16_t>{kBufferData, kBufferBlock, kStartWrite,
                                                                        kWriteBlock, kBufferData, kBufferBlock,
                                                                        kStartWrite, kWriteBlock}));
}

struct StopWay {
    const char* name;
    void (*stop)(OfdRegister&);
    // The device object goes with the stop: the next exchange runs on a new one.
    bool dropsDevice;
};

class OfdSenderStop : public ::testing::TestWithParam<StopWay> {};

TEST_P(OfdSenderStop, InterruptsASilentExchangeAndTheDocumentGoesOnTheNext) {
    OfdRegister reg;
    const Bytes message = reg.addWaitingDocument(2, 100);
    reg.usePeer(kLongTimeout);
    reg.peer().setMode(OperatorMode::Silent);
    reg.device().startOFDSender(0);
    ASSERT_TRUE(reg.peer().waitForMessages(1, 10s));  // the worker now waits for the answer

    const auto start = Clock::now();
    GetParam().stop(reg);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kPromptly) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(LogLines::count(kInterrupted), 1u);
    EXPECT_TRUE(reg.requestsOf(kStartWrite).empty());
    EXPECT_FALSE(reg.hasTicket(2));

    if (GetParam().dropsDevice) reg.remakeDevice();
    reg.peer().setMode(OperatorMode::Whole);
    reg.usePeer();
    EXPECT_EQ(reg.sender().exchange(), 0);
    EXPECT_TRUE(reg.hasTicket(2));
    EXPECT_EQ(reg.peer().messages(), (std::vector<Bytes>{message, message}));
    EXPECT_EQ(reg.peer().acknowledged(), (std::vector<Bytes>{message}));
}

const StopWay kStopWays[] = {
    {"Stop", [](OfdRegister& r) { r.device().stopOFDSender(); }, false},
    {"DestroyingTheDeviceObject", [](OfdRegister& r) { r.dropDevice(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, OfdSenderStop, ::testing::ValuesIn(kStopWays),
                         [](const auto& info) { return std::string(info.param.name); });

// The slow phases of a round: a name the resolver answers only after 5 s, and a storage that
// hands its message out 32 bytes at a time, 150 ms a block (about 1.5 s for the message).
struct SlowPhase {
    const char* name;
    // Makes the phase slow and starts the worker into it; true once the worker is in it.
    bool (*enter)(OfdRegister&);
};

const SlowPhase kSlowPhases[] = {
    {"NameLookup",
     [](OfdRegister& r) {
         const int before = testsupport::SlowLookup::started();
         r.sender().setConfig(OfdConfig(testsupport::SlowLookup::kHost, r.peer().port(), kLongTimeout, true,
                                        kDefaultSysAdminPassword));
         r.device().startOFDSender(0);
         return testsupport::SlowLookup::waitForStarted(before + 1);
     }},
    {"StorageRead",
     [](OfdRegister& r) {
         r.control("fs read-block=32");
         r.control("fault delay code=FF31 sticky value=150");
         r.usePeer(kLongTimeout);
         r.device().startOFDSender(0);
         return testsupport::waitUntil([&] { return r.requestsOf(kBufferBlock).size() >= 2; });
     }},
};

class OfdSenderStopInASlowPhase : public ::testing::TestWithParam<std::tuple<StopWay, SlowPhase>> {};

TEST_P(OfdSenderStopInASlowPhase, ReturnsAtOnceAndTheDocumentGoesOnTheNextExchange) {
    const auto& [way, phase] = GetParam();
    OfdRegister reg;
    const Bytes message = reg.addWaitingDocument(2, 300);
    reg.peer().setEchoHead(true);
    ASSERT_TRUE(phase.enter(reg));

    const auto start = Clock::now();
    way.stop(reg);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kPromptly) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(LogLines::count(kInterrupted), 1u);
    EXPECT_EQ(reg.peer().connections(), 0u);
    EXPECT_TRUE(reg.requestsOf(kStartWrite).empty());
    EXPECT_FALSE(reg.hasTicket(2));

    if (way.dropsDevice) reg.remakeDevice();
    reg.control("clear");
    reg.usePeer();
    EXPECT_EQ(reg.sender().exchange(), 0);
    EXPECT_EQ(reg.peer().messages(), (std::vector<Bytes>{message}));
    EXPECT_EQ(reg.peer().acknowledged(), (std::vector<Bytes>{message}));
    EXPECT_EQ(reg.ticket(2), answerFor(2));
}

INSTANTIATE_TEST_SUITE_P(WaysAndPhases, OfdSenderStopInASlowPhase,
                         ::testing::Combine(::testing::ValuesIn(kStopWays), ::testing::ValuesIn(kSlowPhases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "In" + std::get<1>(info.param).name;
                         });

// An exchange on demand against a name the resolver answers only after 5 s ends at its own
// timeout, without waiting for the lookup, and leaves the document for the next exchange.
TEST(OfdExchangeDeadline, ALateNameLookupEndsTheExchangeAtItsTimeout) {
    OfdRegister reg;
    const Bytes message = reg.addWaitingDocument(2, 100);
    reg.peer().setEchoHead(true);
    constexpr std::int64_t kTimeout = 1000;
    reg.sender().setConfig(
        OfdConfig(testsupport::SlowLookup::kHost, reg.peer().port(), kTimeout, true, kDefaultSysAdminPassword));
    const auto start = Clock::now();
    EXPECT_EQ(reg.sender().exchange(), -1);
    const auto took = Clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(kTimeout) + kPromptly)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(LogLines::startingWith(fmt::format("cannot resolve {}: no answer within ", testsupport::SlowLookup::kHost))
                  .size(),
              1u);
    EXPECT_FALSE(reg.hasTicket(2));

    reg.usePeer();
    EXPECT_EQ(reg.sender().exchange(), 0);
    EXPECT_EQ(reg.peer().messages(), (std::vector<Bytes>{message}));
    EXPECT_EQ(reg.ticket(2), answerFor(2));
}

// A worker waiting for the turn of an exchange on demand gives up at once when stopped, and
// never connects.
TEST(OfdSenderStop, WhileWaitingForAnotherRoundGivesUpAtOnce) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 100);
    reg.usePeer(kLongTimeout);
    reg.peer().setMode(OperatorMode::Silent);
    FDOSenderService onDemand(reg.device(), reg.peerConfig(1500), 15);
    auto held = std::async(std::launch::async, [&] { return onDemand.exchange(); });
    ASSERT_TRUE(reg.peer().waitForMessages(1, 10s));
    reg.device().startOFDSender(0);
    const auto end = Clock::now() + 5s;
    while (LogLines::startingWith("OFD address: ").empty() && Clock::now() < end) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);  // into the wait for the turn

    const auto start = Clock::now();
    reg.device().stopOFDSender();
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(LogLines::count(kInterrupted), 1u);
    EXPECT_EQ(held.get(), -1);  // its own timeout, not the stop's doing
    EXPECT_EQ(reg.peer().connections(), 1u);
    EXPECT_FALSE(reg.hasTicket(2));
}

}  // namespace
}  // namespace orvanta::test
