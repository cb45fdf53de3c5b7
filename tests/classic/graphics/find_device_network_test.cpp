// FindDevice on a network connection: the announcements registers broadcast on UDP port
// 16327, which is one port for the whole machine, so these tests run alone (a ctest resource
// lock) and stand aside when another program holds the port.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/discovery/device_discoverer.hpp"
#include "emulator/emulator.hpp"
#include "tests/classic/graphics/graphics_fixture.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/udp_peer.hpp"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using testsupport::LogLines;
using Clock = std::chrono::steady_clock;

const bool logCaught = LogLines::catchAll();
constexpr std::uint16_t kAnnouncementPort = DeviceDiscoverer::announcementPort;

int run(Impl& impl, const char* name, void (Impl::*operation)()) {
    return impl.runOperation(name, [&] { (impl.*operation)(); });
}

// Datagrams sent to the announcement port from its own thread, once the listener is bound,
// every 50 ms for a second.
class Noise {
public:
    explicit Noise(std::vector<std::pair<std::string, std::string>> datagrams)  // source, text
        : thread_([this, datagrams = std::move(datagrams)] {
              if (!testsupport::udpPortBound(kAnnouncementPort)) return;
              for (int round = 0; round < 20 && !stop_; ++round) {
                  for (const auto& [source, text] : datagrams) testsupport::UdpSender(source).send(kAnnouncementPort, text);
                  std::this_thread::sleep_for(50ms);
              }
          }) {}
    ~Noise() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FindDeviceNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::udpPortBound(kAnnouncementPort, 0ms)) GTEST_SKIP() << "port 16327 is in use";
        impl.Set_ConnectionType(classic_interface::Tcp);
        recorder.attach(impl);
    }

    Impl impl{"find_network"};
    CallbackRecorder recorder;
};

// The register's address goes into both host properties and its port into TCPPort; the URI is
// rebuilt once, and Connect reaches the register through it.
TEST_F(FindDeviceNetwork, AnAnnouncementFillsTheConnection) {
    ASSERT_TRUE(logCaught);
    emu::Emulator emulator;
    const auto tcp = emulator.listenTcp();
    const Noise bad({{"127.0.0.1", "KKT SN 7; IP 127.0.0.1; port 0"}, {"127.0.0.1", "garbage"}});
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", kAnnouncementPort, 20ms});
    ASSERT_EQ(run(impl, "FindDevice", &Impl::FindDevice), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.IPAddress.get(), "127.0.0.1");
    EXPECT_EQ(impl.ComputerName.get(), "127.0.0.1");
    EXPECT_EQ(impl.TCPPort.get(), tcp.port);
    const auto changed = connectionChanges(recorder);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), "ConnectionURI"), 1);
    EXPECT_EQ(impl.ConnectionURI.get().rfind("tcp://127.0.0.1:" + std::to_string(tcp.port) + "?", 0), 0u)
        << impl.ConnectionURI.get();
    EXPECT_TRUE(LogLines::contains('I', "FindDevice: register 12345678 at 127.0.0.1:" + std::to_string(tcp.port)));
    ASSERT_EQ(run(impl, "Connect", &Impl::Connect), 0) << impl.ResultCodeDescription.get();
}

// An announcement naming another address than its sender's, bad ports and garbage are all
// passed over; after the listening time the operation succeeds and writes nothing.
TEST_F(FindDeviceNetwork, OnlyUntrustworthyAnnouncementsChangeNothing) {
    const Noise noise({{"127.0.0.2", "KKT SN 1; IP 127.0.0.1; port 4000"},
                       {"127.0.0.1", "KKT SN 2; IP 127.0.0.1; port 0"},
                       {"127.0.0.1", "KKT SN 3; IP 127.0.0.1; port 99999"},
                       {"127.0.0.1", std::string("\xff\x00KKT SN", 8)},
                       {"127.0.0.1", "hello"}});
    const auto start = Clock::now();
    EXPECT_EQ(run(impl, "FindDevice", &Impl::FindDevice), 0) << impl.ResultCodeDescription.get();
    EXPECT_GE(Clock::now() - start, 4900ms);
    EXPECT_EQ(connectionChanges(recorder), std::vector<std::string>{});
    EXPECT_EQ(impl.TCPPort.get(), 7778);
}

}  // namespace
}  // namespace orvanta::test
