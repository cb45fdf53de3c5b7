#pragma once
// The announcements heard during one network listening: which datagrams name a register that
// may be trusted, and which registers were heard already.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "device/services/discovery/device_discoverer.hpp"

namespace spdlog {
class logger;
}

namespace orvanta {

class NetworkAnnouncements {
public:
    // What one datagram turned out to be.
    enum class Verdict { NoMatch, BadPort, BadAddress, ForeignSender, Duplicate, NewDevice };

    // `firstOnly` is the listening's choice, reported with every acceptable announcement.
    NetworkAnnouncements(std::shared_ptr<spdlog::logger> logger, bool firstOnly);

    // Reads the announcement in `datagram`, which came from `sender` (dotted IPv4 text, empty
    // when not known). A register counts only when its address is IPv4 and is the sender's own:
    // anyone else could steer the host to a register of their choosing.
    Verdict take(std::string_view datagram, const std::string& sender);

    const std::vector<DeviceDiscoverer::NetworkDevice>& devices() const { return devices_; }

private:
    std::shared_ptr<spdlog::logger> logger_;
    bool firstOnly_;
    std::set<std::tuple<std::string, std::uint16_t, std::string>> seen_;
    std::vector<DeviceDiscoverer::NetworkDevice> devices_;
};

}  // namespace orvanta
