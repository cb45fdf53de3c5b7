// Looking for a register: on a network connection by the announcements registers broadcast,
// otherwise on the serial ports, at each usual line speed. What is found goes into the
// connection properties, the URI rebuilt once at the end, so that Connect reaches it.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "device/services/discovery/device_discoverer.hpp"
#include "tools/io/io_layer.hpp"

namespace {

using orvanta::DeviceDiscoverer;

constexpr std::int64_t kListeningMs = 5000;
constexpr std::int64_t kAnswerMs = 300;
constexpr std::int32_t kPacketProtocolType = 1;
// The number that starts at the port name's first digit ("COM3" 3, "/dev/ttyUSB0" 0); none
// without a digit. Digits beyond 32 bits fail with std::out_of_range.
std::optional<std::int32_t> portNumber(const std::string& name) {
    const auto digit = std::find_if(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (digit == name.end()) return std::nullopt;
    return std::stoi(std::string(digit, name.end()));
}

}  // namespace

void classic_interface::Impl::FindDevice() {
    if (ConnectionType.get() == classic_interface::Tcp) {
        // The discovery takes only an announcement that names its own sender's address.
        const auto devices = DeviceDiscoverer::listenNetwork(kListeningMs, true);
        if (devices.empty()) return;
        const auto& found = devices.front();
        logger->info("FindDevice: register {} at {}:{}", found.serialNumber, found.address, found.port);
        IPAddress.set(found.address);
        ComputerName.set(found.address);
        TCPPort.set(found.port);
        updateConnectionURI();
        return;
    }
    const std::uint32_t kind = ProtocolType.get() == kPacketProtocolType ? 1 : 0;
    const auto devices =
        DeviceDiscoverer::searchComPorts(kind, kAnswerMs, serialPorts ? serialPorts() : ventrix::IoLayer::listSerialPorts());
    if (devices.empty()) return;
    const auto& found = devices.front();
    // Read before anything is written, so that a name the number cannot come from changes
    // nothing.
    const auto number = portNumber(found.portName);
    logger->info("FindDevice: register on {} at {} baud", found.portName, found.baudRate);
    BaudRate.set(baudRateIndex(found.baudRate));
    if (number) ComNumber.set(*number);
    ComPath.set(found.portName);
    updateConnectionURI();
}
