// The port registers announce themselves on when the caller names none. It is one port for
// the whole machine, so this test runs alone (a ctest resource lock).
#include <gtest/gtest.h>

#include "device/services/discovery/device_discoverer.hpp"
#include "emulator/emulator.hpp"

namespace {

using namespace std::chrono_literals;
using orvanta::DeviceDiscoverer;

TEST(NetworkDiscoveryDefaultPort, ListensOn16327) {
    orvanta::emulator::Emulator emulator;
    const auto tcp = emulator.listenTcp();
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", 16327, 20ms});
    EXPECT_EQ(DeviceDiscoverer::listenNetwork(5000, true),
              (std::vector<DeviceDiscoverer::NetworkDevice>{{"127.0.0.1", "12345678", tcp.port}}));
}

}  // namespace
