/*
 * Runs two separate searches. The network one receives datagrams through a single receiver until
 * the time is up and lets NetworkAnnouncements decide which of them name a new register. The
 * serial one opens a port at one speed at a time, sends the device-model command and takes the
 * first speed that gets a good answer. A failed serial try counts as a miss, while a failed
 * receive ends the listening with what was found so far.
 */
#include "device/services/discovery/device_discoverer.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "device/protocol/answers/model_answers.hpp"
#include "device/protocol/base_command.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "device/services/discovery/network_announcements.hpp"
#include "device/services/discovery/udp_broadcast_receiver.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// Every local IPv4 interface.
constexpr const char* kAnyAddress = "0.0.0.0";
// The protocol kind that asks for the packet framing.
constexpr std::uint32_t kPacketProtocol = 1;

std::shared_ptr<spdlog::logger> infoLogger(const char* name) {
    auto logger = ventrix::getLogger(name);
    logger->set_level(spdlog::level::info);
    return logger;
}

// Created at the first call and then shared, as is the search logger below; initialisation of a
// local static is thread-safe.
const std::shared_ptr<spdlog::logger>& listenLogger() {
    static const auto logger = infoLogger("orvanta::DeviceDiscoverer::listenNetwork");
    return logger;
}

const std::shared_ptr<spdlog::logger>& searchLogger() {
    static const auto logger = infoLogger("orvanta::DeviceDiscoverer::searchComPorts");
    return logger;
}

using DeviceModelCommand = TemplateBaseCommand<0xFC, GetDeviceModelCommandFields>;

const DeviceModelCommand& deviceModelCommand() {
    static const DeviceModelCommand command;
    return command;
}

// Takes over the transport, so closing and freeing it is tied to the returned protocol. Any kind
// other than 1 gets ProtocolV1.
std::unique_ptr<PrinterProtocol> framingFor(std::uint32_t protocolKind, std::unique_ptr<ventrix::IoLayer> transport) {
    if (protocolKind == kPacketProtocol) return std::make_unique<ProtocolV2>(std::move(transport));
    return std::make_unique<ProtocolV1>(std::move(transport));
}

// One connection attempt: the model name when a register answered. The framing and the
// transport are gone when it returns, so the port is free for the next attempt.
std::optional<std::string> askDeviceModel(const std::string& port, std::uint32_t baudRate,
                                          std::uint32_t protocolKind, std::chrono::milliseconds timeout) {
    auto& log = *searchLogger();
    auto transport = ventrix::IoLayer::createFromURI(fmt::format("serial://{}?baudrate={}", port, baudRate));
    transport->setTimeout(timeout);
    const auto protocol = framingFor(protocolKind, std::move(transport));
    // Set on the framing as well as on the transport, and before connect(), so that the connection
    // attempt is bounded too.
    protocol->setTimeout(timeout);
    if (!protocol->connect()) {
        log.info("unable to connect");
        return std::nullopt;
    }
    log.info("connect succeed!");
    log.info("trying to get device model");
    const auto answer = protocol->send<GetDeviceModelCommandFields>(deviceModelCommand());
    // A register that answers with an error code is treated like silence, and the caller goes on
    // to the next speed.
    if (answer.result != 0) return std::nullopt;
    return ventrix::cp1251ToUtf8(answer.description);
}

}  // namespace

std::vector<DeviceDiscoverer::NetworkDevice> DeviceDiscoverer::listenNetwork(std::int64_t timeoutMs, bool firstOnly,
                                                                             std::uint16_t port) {
    const auto& log = listenLogger();
    UdpBroadcastRecevier receiver(kAnyAddress, port);
    log->info("listen for udp broadcast on: {}:{} for {} ms", kAnyAddress, port, timeoutMs);
    // The steady clock keeps the deadline unaffected by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    NetworkAnnouncements announcements(log, firstOnly);
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // A timeout of zero or less ends here on the first pass, before a socket is opened, and
        // gives an empty list.
        if (elapsed >= timeoutMs) break;
        // Only the rest of the time is waited for: with 5000 ms asked and 1200 ms gone, 3800 ms.
        // The receiver raises a rest below 10 ms to 10, so the end can come slightly late.
        const std::int32_t received = receiver.waitForMessage(timeoutMs - elapsed);
        // An empty datagram is only a datagram without an announcement: anyone can send one,
        // and it must not end the listening.
        if (received < 0) {
            log->info("no more broadcast message received in {} ms", timeoutMs);
            break;
        }
        log->info("received {} bytes via upd broadcast", received);
        // A view into the receiver's buffer, valid until the next waitForMessage; take() copies
        // the parts it keeps.
        const std::string_view datagram(receiver.buffer().data(), static_cast<std::size_t>(received));
        // Duplicates and refused datagrams do not end a firstOnly listening; only a new register
        // does.
        if (announcements.take(datagram, receiver.sender()) == NetworkAnnouncements::Verdict::NewDevice && firstOnly)
            break;
    }
    return announcements.devices();
}

std::vector<DeviceDiscoverer::SerialDevice> DeviceDiscoverer::searchComPorts(std::uint32_t protocolKind,
                                                                             std::int64_t timeoutMs) {
    return searchComPorts(protocolKind, timeoutMs, ventrix::IoLayer::listSerialPorts());
}

// The port list is tried in the order given. With a timeout of 500 ms, a silent port can cost
// about 7 speeds x 2 x 500 ms = 7 s.
std::vector<DeviceDiscoverer::SerialDevice> DeviceDiscoverer::searchComPorts(std::uint32_t protocolKind,
                                                                             std::int64_t timeoutMs,
                                                                             const std::vector<std::string>& ports) {
    auto& log = *searchLogger();
    log.info("begin discover serial ports, timeout: {}", timeoutMs);
    const std::chrono::milliseconds timeout(timeoutMs);
    std::vector<SerialDevice> found;
    for (const auto& port : ports) {
        for (const std::uint32_t baudRate : baudRates) {
            log.info("trying port {} baudrate {}", port, baudRate);
            // Declared outside the try block and fresh for each speed, so after an exception it is
            // empty and the try counts as a miss.
            std::optional<std::string> model;
            try {
                model = askDeviceModel(port, baudRate, protocolKind, timeout);
            } catch (const std::exception& e) {
                // Whatever answered there was no register that we understand; the scan goes on.
                log.info("no device model: {}", e.what());
            }
            if (!model) continue;
            log.info("device {} can be found on port {} with baudrate {}", *model, port, baudRate);
            found.push_back({port, baudRate, protocolKind == kPacketProtocol});
            // Leaves only the speed loop: the port is settled and the next port follows.
            break;
        }
    }
    return found;
}

}  // namespace orvanta
