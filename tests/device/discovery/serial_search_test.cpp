// The serial search against the emulator on pseudo-terminals: the line speed it answers at,
// a port where nothing answers, and the framing a protocol kind asks for.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/services/discovery/device_discoverer.hpp"
#include "emulator/emulator.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/pty_pair.hpp"

namespace discoverytest {
namespace {

using namespace std::chrono_literals;
using orvanta::DeviceDiscoverer;
using Device = DeviceDiscoverer::SerialDevice;
using orvanta::emulator::Emulator;
using orvanta::emulator::EmulatorSettings;
using testsupport::LogLines;

// The tests run DeviceDiscoverer::searchComPorts on a list of ports and check the devices it
// returns. The search reports only successes, so the rates it tried on the way are read back from
// its log lines through ratesTried. That is why the log has to be caught before the first test
// starts.
const bool logCaught = LogLines::catchAll();

std::vector<std::string> ratesTried(const std::string& port) {
    std::vector<std::string> rates;
    const std::string prefix = "trying port " + port + " baudrate ";
    // The rate is what remains of the line after the prefix, and the list keeps the order of the
    // attempts.
    for (const auto& line : LogLines::startingWith(prefix)) rates.push_back(line.substr(prefix.size()));
    return rates;
}

TEST(SerialDiscovery, FindsTheRegisterAtItsLineSpeedAndTriesASilentPortAtEveryRate) {
    ASSERT_TRUE(logCaught);
    EmulatorSettings settings;
    settings.ptyBaud = 57600;
    Emulator emulator(settings);
    const auto pty = emulator.openPty();
    testsupport::PtyPair silent;

    constexpr std::int64_t timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    const auto devices = DeviceDiscoverer::searchComPorts(0, timeoutMs, {pty.path, silent.slavePath()});
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(devices, (std::vector<Device>{{pty.path, 57600, false}}));
    // The search goes down from the highest rate and leaves the port once the register answers, so
    // 38400 and below are not tried here.
    EXPECT_EQ(ratesTried(pty.path), (std::vector<std::string>{"115200", "57600"}));
    EXPECT_EQ(ratesTried(silent.slavePath()),
              (std::vector<std::string>{"115200", "57600", "38400", "19200", "9600", "4800", "2400"}));
    EXPECT_TRUE(LogLines::contains('I', "begin discover serial ports, timeout: 300"));
    EXPECT_TRUE(LogLines::contains('I', "device ORVANTA EMULATOR can be found on port " + pty.path + " with baudrate 57600"))
        << ::testing::PrintToString(LogLines::startingWith("device "));
    // One failure at 115200 on the emulator's port and seven on the silent one.
    EXPECT_EQ(LogLines::count("unable to connect"), 8u);
    // Nine attempts, each at most the connection's and the answer's time.
    EXPECT_LT(elapsed, 9 * 2 * std::chrono::milliseconds(timeoutMs) + 2s);
}

TEST(SerialDiscovery, KindOneSearchesWithThePacketFraming) {
    EmulatorSettings settings;
    settings.framing = orvanta::emulator::Framing::V2;
    Emulator emulator(settings);
    const auto pty = emulator.openPty();
    // The true in the result marks the packet framing, and the register is found at the first rate
    // tried.
    EXPECT_EQ(DeviceDiscoverer::searchComPorts(1, 300, {pty.path}), (std::vector<Device>{{pty.path, 115200, true}}));
}

TEST(SerialDiscovery, APortThatCannotBeOpenedIsTriedAndLeft) {
    EXPECT_TRUE(DeviceDiscoverer::searchComPorts(0, 100, {"/dev/no-such-port"}).empty());
    // Failing to open the port does not cut the list of rates short.
    EXPECT_EQ(ratesTried("/dev/no-such-port").size(), 7u);
}

}  // namespace
}  // namespace discoverytest
