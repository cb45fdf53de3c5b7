// Listening for the datagrams registers announce themselves with, on loopback: the emulator's
// announcer, and datagrams the tests write themselves.
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/discovery/device_discoverer.hpp"
#include "device/services/discovery/udp_broadcast_receiver.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/udp_peer.hpp"

namespace discoverytest {
namespace {

using orvanta::DeviceDiscoverer;
using Device = DeviceDiscoverer::NetworkDevice;
using testsupport::freeUdpPort;
using testsupport::LogLines;
using testsupport::PortHolder;
using testsupport::udpPortBound;
using testsupport::UdpSender;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The tests send datagrams over loopback, let DeviceDiscoverer::listenNetwork collect them, and
// compare the returned devices, order included, along with the lines it logged. Where a test has
// to send while the listener runs, Listening puts the call on another thread and devices() joins
// it. Captured log lines are state shared by the whole process, so catching starts here, during
// static initialization, before a test body can run. The last test drives the receiver class
// directly, without the discoverer.
const bool logCaught = LogLines::catchAll();

// The port is text so that a case can name one that no uint16_t holds, such as 99999.
std::string announcement(const std::string& serial, const std::string& address, const std::string& port) {
    return "KKT SN " + serial + "; IP " + address + "; port " + port;
}

// A listening on its own thread, started once its port is bound.
class Listening {
public:
    Listening(std::int64_t timeoutMs, bool firstOnly) : port_(freeUdpPort()) {
        // The async policy forces a new thread; a deferred task would first run in devices(), and
        // the wait for the bound port would fail. Copying port_ into `port` keeps `this` out of
        // the closure.
        result_ = std::async(std::launch::async, [=, port = port_] {
            return DeviceDiscoverer::listenNetwork(timeoutMs, firstOnly, port);
        });
        // UDP keeps nothing for a port without a socket, so a datagram sent before the bind would
        // be lost.
        EXPECT_TRUE(udpPortBound(port_));
    }
    std::uint16_t port() const { return port_; }
    // Blocks until the listening ends. get() empties the future, so call this once per object.
    std::vector<Device> devices() { return result_.get(); }
    // Waiting leaves the result in place, so devices() can still be called afterwards.
    bool endsWithin(std::chrono::milliseconds limit) { return result_.wait_for(limit) == std::future_status::ready; }

private:
    std::uint16_t port_;
    // A future from std::async waits in its destructor, so a test that leaves early still sits out
    // the rest of the listening.
    std::future<std::vector<Device>> result_;
};

// The cast cuts off fractions, so a reading of 600 means that at least 600 ms have passed.
std::int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(NetworkDiscovery, HearsTheEmulatorsAnnouncer) {
    ASSERT_TRUE(logCaught);
    orvanta::emulator::Emulator emulator;
    const auto tcp = emulator.listenTcp();
    const std::uint16_t port = freeUdpPort();
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", port, 20ms});
    // With firstOnly set, the 5000 ms are a ceiling and not the usual duration.
    const auto devices = DeviceDiscoverer::listenNetwork(5000, true, port);
    // The port in the result is the emulator's TCP port from the announcement, not the UDP port it
    // was heard on.
    EXPECT_EQ(devices, (std::vector<Device>{{"127.0.0.1", "12345678", tcp.port}}));
    EXPECT_TRUE(LogLines::contains('I', "listen for udp broadcast on: 0.0.0.0:" + std::to_string(port) + " for 5000 ms"));
    EXPECT_TRUE(LogLines::contains(
        'I', "new device with SN 12345678 can be found on 127.0.0.1:" + std::to_string(tcp.port)));
}

// Registers are told apart by address, port and serial number, not by those texts run
// together: port 12 with SN 3 and port 1 with SN 23 are two registers.
TEST(NetworkDiscovery, ADatagramHeardTwiceIsOneDevice) {
    Listening listening(1500, false);
    UdpSender sender;
    const std::string first = announcement("3", "127.0.0.1", "12");
    const std::string second = announcement("23", "127.0.0.1", "1");
    sender.send(listening.port(), first);
    sender.send(listening.port(), first);
    sender.send(listening.port(), second);
    // Run together, both would read 127.0.0.1123, and the second register would be lost as a
    // duplicate.
    EXPECT_EQ(listening.devices(), (std::vector<Device>{{"127.0.0.1", "3", 12}, {"127.0.0.1", "23", 1}}));
    EXPECT_EQ(LogLines::count("duplicate device discovered on 127.0.0.1:12 skipping"), 1u);
    EXPECT_EQ(LogLines::count("return first: false"), 3u);
}

TEST(NetworkDiscovery, TheSameSerialNumberFromAnotherAddressIsAnotherDevice) {
    Listening listening(1000, false);
    // Each sender uses the address its text names; a mismatch would be skipped, as the table of
    // skipped datagrams below shows.
    UdpSender(("127.0.0.1")).send(listening.port(), announcement("77", "127.0.0.1", "7778"));
    UdpSender(("127.0.0.2")).send(listening.port(), announcement("77", "127.0.0.2", "7778"));
    EXPECT_EQ(listening.devices(), (std::vector<Device>{{"127.0.0.1", "77", 7778}, {"127.0.0.2", "77", 7778}}));
}

TEST(NetworkDiscovery, FirstOnlyReturnsAtTheFirstNewDevice) {
    // The timeout is far above the 200 ms allowed below, so an early end can come only from
    // firstOnly.
    Listening listening(20000, true);
    UdpSender sender;
    // A datagram that does not parse must not count as the first device.
    sender.send(listening.port(), "noise");
    const auto sent = Clock::now();
    // The brackets show that an announcement is found inside surrounding text.
    sender.send(listening.port(), "<<" + announcement("5", "127.0.0.1", "7778") + ">>");
    ASSERT_TRUE(listening.endsWithin(200ms)) << msSince(sent) << " ms";
    EXPECT_EQ(listening.devices(), (std::vector<Device>{{"127.0.0.1", "5", 7778}}));
    EXPECT_TRUE(LogLines::contains('I', "return first: true"));
}

TEST(NetworkDiscovery, WithoutFirstOnlyTheListeningLastsItsTimeout) {
    const auto start = Clock::now();
    Listening listening(600, false);
    UdpSender().send(listening.port(), announcement("5", "127.0.0.1", "7778"));
    // devices() returns when the listening is over, so the time has to be read after it.
    EXPECT_EQ(listening.devices().size(), 1u);
    EXPECT_GE(msSince(start), 600);
}

TEST(NetworkDiscovery, NoDatagramGivesNothingAfterTheTimeout) {
    const auto start = Clock::now();
    EXPECT_TRUE(DeviceDiscoverer::listenNetwork(300, false, freeUdpPort()).empty());
    EXPECT_GE(msSince(start), 300);
    EXPECT_TRUE(LogLines::contains('I', "no more broadcast message received in 300 ms"));
    // The end of the wait surfaces as EAGAIN from recvfrom, so even an ordinary timeout writes an
    // error line.
    EXPECT_TRUE(LogLines::contains('E', "recvfrom: Resource temporarily unavailable"));
}

TEST(NetworkDiscovery, ATimeoutBelowTenMillisecondsWaitsTen) {
    EXPECT_TRUE(DeviceDiscoverer::listenNetwork(3, false, freeUdpPort()).empty());
    EXPECT_TRUE(LogLines::contains('W', "timeout too small, setting to 10ms"));
}

struct Skipped {
    const char* what;
    std::string source;
    std::string datagram;
    char level;
    std::string line;
};

// Each datagram is skipped with its line; the good announcement after it still counts.
TEST(NetworkDiscovery, DatagramsThatNameNoTrustworthyRegisterAreSkipped) {
    const std::vector<Skipped> cases = {
        {"port 0", "127.0.0.1", announcement("1", "127.0.0.1", "0"), 'E', "bad port: 0, skip device"},
        {"port 99999", "127.0.0.1", announcement("1", "127.0.0.1", "99999"), 'E', "bad port: 99999, skip device"},
        {"three parts", "127.0.0.1", announcement("1", "127.0.0.1.", "7778"), 'E', "bad address: 127.0.0.1., skip device"},
        {"octet > 255", "127.0.0.1", announcement("1", "127.0.0.256", "7778"), 'E', "bad address: 127.0.0.256, skip device"},
        {"names another", "127.0.0.1", announcement("1", "10.1.2.3", "7778"), 'I',
         "device on 10.1.2.3 announced from 127.0.0.1, skipping"},
        {"sent by another", "127.0.0.2", announcement("1", "127.0.0.1", "7778"), 'I',
         "device on 127.0.0.1 announced from 127.0.0.2, skipping"},
        {"no match", "127.0.0.1", "KKT SN x; IP 127.0.0.1; port 7778", 'I', "message does not contain valid KKT broadcast"},
        {"empty", "127.0.0.1", "", 'I', "message does not contain valid KKT broadcast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases expect the same line, so one left over from an earlier case could pass for the
        // current one.
        LogLines::clear();
        Listening listening(5000, true);
        UdpSender(c.source).send(listening.port(), c.datagram);
        // Sent second on purpose: with firstOnly set, a bad datagram wrongly accepted would end
        // the listening and return serial number 1 instead of 2.
        UdpSender().send(listening.port(), announcement("2", "127.0.0.1", "7778"));
        EXPECT_EQ(listening.devices(), (std::vector<Device>{{"127.0.0.1", "2", 7778}}));
        EXPECT_TRUE(LogLines::contains(c.level, c.line));
    }
}

// At most 1023 bytes of a datagram are read: an announcement inside them counts, one behind
// them is cut away.
TEST(NetworkDiscovery, ALongDatagramIsReadUpToItsLimit) {
    Listening listening(800, false);
    UdpSender sender;
    sender.send(listening.port(), announcement("1", "127.0.0.1", "7778") + std::string(3000, 'x'));
    // The announcement is 33 bytes long, 1043 with the filler. The cut at 1023 leaves its first 13
    // bytes, "KKT SN 2; IP ", which name no address.
    sender.send(listening.port(), std::string(1010, 'x') + announcement("2", "127.0.0.1", "7778"));
    EXPECT_EQ(listening.devices(), (std::vector<Device>{{"127.0.0.1", "1", 7778}}));
    EXPECT_EQ(LogLines::count("received 1023 bytes via upd broadcast"), 2u);
    EXPECT_EQ(LogLines::count("message does not contain valid KKT broadcast"), 1u);
}

// The announcements arrive while the listener is busy with earlier ones; none is lost.
TEST(NetworkDiscovery, ABurstFromSeveralSendersIsReceivedWhole) {
    Listening listening(1500, false);
    std::vector<std::unique_ptr<UdpSender>> senders;
    for (int i = 0; i < 4; ++i) senders.push_back(std::make_unique<UdpSender>());
    std::vector<Device> expected;
    for (int round = 0; round < 25; ++round)
        for (std::size_t s = 0; s < senders.size(); ++s) {
            // A round stays below 1000, so no two serial numbers meet: sender 3 in round 24 gives
            // 3024, and the 100 datagrams are 100 devices.
            const std::string serial = std::to_string(s * 1000 + static_cast<std::size_t>(round));
            senders[s]->send(listening.port(), announcement(serial, "127.0.0.1", "7778"));
            expected.push_back({"127.0.0.1", serial, 7778});
        }
    EXPECT_EQ(listening.devices(), expected);
}

TEST(NetworkDiscovery, APortHeldByAnotherProgramGivesNothingAndAnErrorLine) {
    const std::uint16_t port = freeUdpPort();
    PortHolder holder(port);
    const auto start = Clock::now();
    // Called directly, because the wait in Listening would take the holder's socket for the
    // listener's.
    EXPECT_TRUE(DeviceDiscoverer::listenNetwork(5000, false, port).empty());
    EXPECT_LT(msSince(start), 5000);
    EXPECT_TRUE(LogLines::contains('E', "bind: Address already in use"));
}

TEST(UdpBroadcastReceiver, HoldsTheDatagramZeroEndedAndTheReasonOfAFailure) {
    const std::uint16_t port = freeUdpPort();
    orvanta::UdpBroadcastRecevier receiver("127.0.0.1", port);
    EXPECT_TRUE(LogLines::contains('I', "address:127.0.0.1, port: " + std::to_string(port)));
    EXPECT_EQ(receiver.waitForMessage(20), -1);
    EXPECT_EQ(receiver.lastError(), EAGAIN);
    UdpSender("127.0.0.2").send(port, "abc");
    ASSERT_EQ(receiver.waitForMessage(2000), 3);
    // Building the string from a bare pointer stops at the first zero byte, so this fails unless
    // one follows the three received.
    EXPECT_EQ(std::string(receiver.buffer().data()), "abc");
    EXPECT_EQ(receiver.sender(), "127.0.0.2");
    // A successful wait clears the EAGAIN left by the one before.
    EXPECT_EQ(receiver.lastError(), 0);
}

}  // namespace
}  // namespace discoverytest
