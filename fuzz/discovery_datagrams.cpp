// Announcement datagrams of any content through the listening's checks: the pattern, the
// port, the address and its sender, and the de-duplication. The input is several datagrams
// separated by zero bytes; the first byte of each picks the address it came from.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "device/services/discovery/network_announcements.hpp"
#include "device/services/discovery/udp_broadcast_receiver.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/log/logger.hpp"

namespace {

using orvanta::NetworkAnnouncements;

const std::string kSenders[] = {"127.0.0.1", "10.0.0.7", "192.168.1.20", ""};

bool sameIPv4(const std::string& a, const std::string& b) {
    in_addr x{}, y{};
    return ::inet_pton(AF_INET, a.c_str(), &x) == 1 && ::inet_pton(AF_INET, b.c_str(), &y) == 1 && x.s_addr == y.s_addr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto logger = ventrix::getLogger("fuzz_discovery_datagrams");
    NetworkAnnouncements announcements(logger, false);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        std::string_view piece = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (piece.empty()) continue;
        const std::string& sender = kSenders[static_cast<unsigned char>(piece.front()) % std::size(kSenders)];
        // What the receiver can hold of one datagram.
        const std::string_view datagram = piece.substr(1, orvanta::UdpBroadcastRecevier::bufferSize - 1);

        const std::size_t before = announcements.devices().size();
        const auto verdict = announcements.take(datagram, sender);
        const auto& devices = announcements.devices();
        FUZZ_CHECK(devices.size() == before + (verdict == NetworkAnnouncements::Verdict::NewDevice ? 1 : 0));
        if (verdict != NetworkAnnouncements::Verdict::NewDevice) continue;
        const auto& device = devices.back();
        FUZZ_CHECK(device.port != 0);
        FUZZ_CHECK(sameIPv4(device.address, sender));
        FUZZ_CHECK(!device.serialNumber.empty());
        FUZZ_CHECK(datagram.find(device.serialNumber) != std::string_view::npos);
    }
    std::set<std::tuple<std::string, std::uint16_t, std::string>> distinct;
    for (const auto& device : announcements.devices())
        FUZZ_CHECK(distinct.emplace(device.address, device.port, device.serialNumber).second);
    return 0;
}
