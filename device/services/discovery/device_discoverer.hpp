#pragma once
// Finding registers: by the datagrams they announce themselves with on the local network, and
// by asking every serial port at each usual line speed for the device model.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

class DeviceDiscoverer {
public:
    // The UDP port registers announce themselves on.
    static constexpr std::uint16_t announcementPort = 16327;
    // Line speeds a serial port is tried at, fastest first.
    static constexpr std::array<std::uint32_t, 7> baudRates{115200, 57600, 38400, 19200, 9600, 4800, 2400};

    struct NetworkDevice {
        std::string address;
        std::string serialNumber;
        std::uint16_t port = 0;
        bool operator==(const NetworkDevice&) const = default;
    };

    struct SerialDevice {
        std::string portName;
        std::uint32_t baudRate = 0;
        bool protocol2 = false;  // the search was asked for protocol kind 1
        bool operator==(const SerialDevice&) const = default;
    };

    // Listens on every local IPv4 interface for up to `timeoutMs` (plus the last receive),
    // returning each register heard once; with `firstOnly` it returns at the first one.
    static std::vector<NetworkDevice> listenNetwork(std::int64_t timeoutMs, bool firstOnly,
                                                    std::uint16_t port = announcementPort);

    // Tries each port at each rate of `baudRates` until a register answers the device-model
    // command: kind 1 with the packet framing, any other kind with the byte framing. Each try
    // is bounded by `timeoutMs` for the connection and `timeoutMs` for the answer.
    static std::vector<SerialDevice> searchComPorts(std::uint32_t protocolKind, std::int64_t timeoutMs);
    static std::vector<SerialDevice> searchComPorts(std::uint32_t protocolKind, std::int64_t timeoutMs,
                                                    const std::vector<std::string>& ports);
};

}  // namespace orvanta
