/*
 * Checks one datagram at a time in a fixed order: text pattern, port range, address form, sender,
 * and last whether it was heard before. A datagram that fails any step changes no state. Accepted
 * registers are kept twice, in a set that detects repeats and in a list that keeps the order of
 * arrival.
 */
#include "device/services/discovery/network_announcements.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <regex>

#include <spdlog/logger.h>

namespace orvanta {

namespace {

const std::regex& announcementPattern() {
    static const std::regex pattern(R"(KKT SN (\d+); IP ([0-9.]+); port (\d{1,5}))", std::regex::ECMAScript);
    return pattern;
}

bool parseIPv4(const std::string& text, in_addr& address) { return ::inet_pton(AF_INET, text.c_str(), &address) == 1; }

}  // namespace

NetworkAnnouncements::NetworkAnnouncements(std::shared_ptr<spdlog::logger> logger, bool firstOnly)
    : logger_(std::move(logger)), firstOnly_(firstOnly) {}

NetworkAnnouncements::Verdict NetworkAnnouncements::take(std::string_view datagram, const std::string& sender) {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(datagram.begin(), datagram.end(), match, announcementPattern())) {
        logger_->info("message does not contain valid KKT broadcast");
        return Verdict::NoMatch;
    }
    const std::string serialNumber = match[1].str();
    const std::string address = match[2].str();
    const std::string portText = match[3].str();

    std::uint32_t port = 0;
    // At most five digits arrive here, so 32 bits cannot overflow; 99999 is read whole and then
    // refused.
    std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (port == 0 || port > 65535) {
        logger_->error("bad port: {}, skip device", portText);
        return Verdict::BadPort;
    }
    in_addr announced{};
    if (!parseIPv4(address, announced)) {
        logger_->error("bad address: {}, skip device", address);
        return Verdict::BadAddress;
    }
    in_addr from{};
    // Compared as binary addresses, not as text. An empty sender does not parse and is refused as
    // foreign.
    if (!parseIPv4(sender, from) || from.s_addr != announced.s_addr) {
        logger_->info("device on {} announced from {}, skipping", address, sender);
        return Verdict::ForeignSender;
    }

    const auto devicePort = static_cast<std::uint16_t>(port);
    // Address, port and serial number form the key together, so a register heard again with
    // another port counts as new.
    const bool fresh = seen_.emplace(address, devicePort, serialNumber).second;
    logger_->info("return first: {}", firstOnly_);
    if (!fresh) {
        logger_->info("duplicate device discovered on {}:{} skipping", address, devicePort);
        return Verdict::Duplicate;
    }
    logger_->info("new device with SN {} can be found on {}:{}", serialNumber, address, devicePort);
    devices_.push_back({address, serialNumber, devicePort});
    return Verdict::NewDevice;
}

}  // namespace orvanta
