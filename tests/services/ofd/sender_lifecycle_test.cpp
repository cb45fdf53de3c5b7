// The worker: started and stopped through the device object, its retries, its end.
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include "tests/services/ofd/ofd_fixture.hpp"

namespace orvanta::test {
namespace {

// Drives the sender's background worker through startOFDSender and stopOFDSender and watches it
// from the test thread. Since the worker runs on its own, the tests wait for a log line, a ticket
// or a message at the peer before they check or stop anything. Each round asks whether the model
// supports EoD when that is not yet known, then exchanges what waits and pauses for the period.
// Failures are logged and retried in a later round, while lack of support ends the work until a
// stop and a new start.
constexpr std::uint64_t kEoD = std::uint64_t{1} << 44;

// True once `message` has been logged `count` times; false after the timeout.
bool waitForLog(std::string_view message, std::size_t count, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The count is checked before the clock, so a line that is already logged gives true even
    // after the deadline.
    while (LogLines::count(message) < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(OfdSenderSlots, TheDeviceObjectStartsWithSettingsToBeReadFromTheRegister) {
    ZelmorFiscalPrinter device;
    const OfdConfig config = device.getOfdConfig();
    EXPECT_EQ(config.host, "localhost");
    EXPECT_EQ(config.port, 8080);
    EXPECT_EQ(config.timeout, 100);
    // This flag is what makes a later start read the settings from the register; settings given by
    // the caller with valid set are used as they are.
    EXPECT_FALSE(config.valid);
    EXPECT_EQ(config.servicePassword, kDefaultSysAdminPassword);
    EXPECT_EQ(device.ofdSender().getPollPeriod(), 15);
    EXPECT_FALSE(device.ofdSender().isRunning());

    device.setOfdConfig(OfdConfig("ofd.example", 7777, 5000, true, 31));
    EXPECT_EQ(device.getOfdConfig().host, "ofd.example");
    EXPECT_EQ(device.getOfdConfig().servicePassword, 31u);
}

TEST(OfdSenderLifecycle, StartReadsTheSettingsFromTheRegisterAndTheWorkerDeliversWhatWaits) {
    OfdRegister reg;
    for (std::uint32_t number = 2; number <= 4; ++number) reg.addWaitingDocument(number, 50 + number);
    // usePeer() is left out on purpose: the settings are still invalid, so the address of the peer
    // can come only from the register's table.
    reg.device().startOFDSender(1);
    ASSERT_TRUE(reg.waitForTicket(4));
    EXPECT_TRUE(LogLines::contains('W', "invalid config, trying to get from device"));
    EXPECT_TRUE(LogLines::contains('I', fmt::format("OFD address: 127.0.0.1:{}", reg.peer().port())));
    EXPECT_TRUE(reg.device().getOfdConfig().valid);
    reg.device().stopOFDSender();
    for (std::uint32_t number = 2; number <= 4; ++number) EXPECT_TRUE(reg.hasTicket(number)) << number;
    EXPECT_EQ(LogLines::count("stopping"), 1u);
}

TEST(OfdSenderLifecycle, WithoutEoDSupportTheWorkerEndsOnceAndStartDoesNothingUntilStop) {
    OfdRegister reg;
    reg.state([](emu::RegisterState& s) { s.model.flags &= ~kEoD; });
    reg.usePeer();
    reg.device().startOFDSender(0);
    ASSERT_TRUE(waitForLog("EoD not supported by device", 1));
    reg.device().startOFDSender(0);
    // Gives a second worker, had the repeated start made one, time to log the line again.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(LogLines::count("EoD not supported by device"), 1u);
    // Running means started and not yet stopped, so it stays true after the worker's loop has
    // ended. That is why the second start did nothing.
    EXPECT_TRUE(reg.sender().isRunning());

    reg.device().stopOFDSender();
    EXPECT_FALSE(reg.sender().isRunning());
    reg.device().startOFDSender(0);
    EXPECT_TRUE(waitForLog("EoD not supported by device", 2));
}

TEST(OfdSenderLifecycle, StopDuringALongWaitReturnsAtOnce) {
    OfdRegister reg;
    reg.usePeer();
    reg.device().startOFDSender(15);
    ASSERT_TRUE(waitForLog("OFD address: 127.0.0.1:" + std::to_string(reg.peer().port()), 1));
    std::this_thread::sleep_for(100ms);  // into the wait
    const auto start = std::chrono::steady_clock::now();
    reg.device().stopOFDSender();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(LogLines::count("stopping"), 1u);
}

// A period of 0 still pauses between rounds, so the worker never holds the register from the
// caller's commands: a few rounds in half a second, not thousands.
TEST(OfdSenderLifecycle, APeriodOfNothingRepeatsWithAShortPause) {
    OfdRegister reg;
    reg.usePeer();
    reg.device().startOFDSender(0);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(reg.device().nativePrinter()->beep().result, 0);
    reg.device().stopOFDSender();
    // No document waits, so a round is seen by its 0xFF30 request alone. The upper bound of 10 in
    // 500 ms is what proves the pause.
    const auto rounds = reg.requestsOf(0xFF30).size();
    EXPECT_GE(rounds, 2u);
    EXPECT_LE(rounds, 10u);
}

// A register that cannot be asked: the check of its model is repeated every period, and the
// settings that could not be read at the start are read once it answers.
TEST(OfdSenderLifecycle, ARegisterNotConnectedIsAskedAgainEveryPeriod) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 80);
    // Disconnected before the start, so both the reading of the settings and the first model check
    // fail.
    reg.device().nativePrinter()->disconnect();
    reg.device().startOFDSender(0);
    EXPECT_EQ(LogLines::startingWith("unable to get OFD config: ").size(), 1u);
    const auto checks = [] { return LogLines::startingWith("Unable to check if EoD supported: ").size(); };
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (checks() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_GE(checks(), 2u);

    // No settings were given by the test, so the ticket below can arrive only if the worker reads
    // them again after the link is back.
    reg.device().nativePrinter()->connect();
    EXPECT_TRUE(reg.waitForTicket(2));
    reg.device().stopOFDSender();
}

TEST(OfdSenderLifecycle, ATransportMakerThrowingAnythingLeavesTheWorkerAlive) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 80);
    reg.usePeer();
    // Atomic because the maker runs on the worker's thread.
    std::atomic<int> calls{0};
    reg.sender().setTransportMaker([&](const std::string& uri) -> std::unique_ptr<ventrix::IoLayer> {
        // The first call throws an int, which a handler for std::exception would miss, the second
        // a standard exception, and the third works. The document keeps waiting through both
        // failures, so the same one is delivered in the end.
        switch (calls++) {
            case 0: throw 42;
            case 1: throw std::runtime_error("no sockets today");
            default: return ventrix::IoLayer::createFromURI(uri);
        }
    });
    reg.device().startOFDSender(0);
    ASSERT_TRUE(reg.waitForTicket(2));
    reg.device().stopOFDSender();
    EXPECT_EQ(LogLines::count("unable to exchange: unknown error"), 1u);
    EXPECT_EQ(LogLines::count("unable to exchange: no sockets today"), 1u);
}

TEST(OfdSenderLifecycle, StopFromTheWorkerThreadFailsWithResourceDeadlock) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 80);
    reg.usePeer();
    std::promise<std::error_code> refused;
    std::atomic<bool> once{false};
    reg.sender().setTransportMaker([&](const std::string& uri) {
        // Only the first call tries to stop: a second set_value on the promise would throw.
        if (!once.exchange(true)) {
            try {
                reg.sender().stop();
                refused.set_value({});
            } catch (const std::system_error& e) {
                refused.set_value(e.code());
            }
        }
        return ventrix::IoLayer::createFromURI(uri);
    });
    reg.device().startOFDSender(0);
    auto code = refused.get_future();
    ASSERT_EQ(code.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(code.get(), std::make_error_code(std::errc::resource_deadlock_would_occur));
    // The refused stop must leave the worker as it was, so that the stop from the test's thread
    // below can still join it.
    EXPECT_TRUE(reg.sender().isRunning());
    reg.device().stopOFDSender();
}

// The worker is stopped and joined before anything else of the device object goes.
TEST(OfdSenderLifecycle, DestroyingTheDeviceObjectMidExchangeJoinsTheWorker) {
    OfdRegister reg;
    reg.addWaitingDocument(2, 80);
    reg.usePeer();
    reg.peer().setDelay(300ms);
    reg.device().startOFDSender(0);
    // The peer has the message but holds its answer for 300 ms, so the device object is destroyed
    // while the worker is inside the exchange.
    ASSERT_TRUE(reg.peer().waitForMessages(1, 10s));
    reg.dropDevice();
    EXPECT_TRUE(LogLines::contains('I', "stopping"));
}

}  // namespace
}  // namespace orvanta::test
