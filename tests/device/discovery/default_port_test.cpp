// The port registers announce themselves on when the caller names none. It is one port for
// the whole machine, so this test runs alone (a ctest resource lock), and stands aside when
// another program, such as the same suite in another build, holds it: a second socket bound
// with SO_REUSEADDR would take the datagrams from the first.
#include <gtest/gtest.h>

#include "device/services/discovery/device_discoverer.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/udp_peer.hpp"

namespace {

using namespace std::chrono_literals;
using orvanta::DeviceDiscoverer;

TEST(NetworkDiscoveryDefaultPort, ListensOn16327) {
    if (testsupport::udpPortBound(DeviceDiscoverer::announcementPort, 0ms)) GTEST_SKIP() << "port 16327 is in use";
    orvanta::emulator::Emulator emulator;
    const auto tcp = emulator.listenTcp();
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", 16327, 20ms});
    EXPECT_EQ(DeviceDiscoverer::listenNetwork(5000, true),
              (std::vector<DeviceDiscoverer::NetworkDevice>{{"127.0.0.1", "12345678", tcp.port}}));
}

}  // namespace
