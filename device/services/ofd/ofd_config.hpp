#pragma once
// Where and how the OFD sender reaches the fiscal data operator.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

struct OfdConfig {
    OfdConfig() = default;
    OfdConfig(std::string host, std::uint16_t port, std::int64_t timeout, bool valid, std::uint32_t servicePassword)
        : host(std::move(host)), port(port), timeout(timeout), valid(valid), servicePassword(servicePassword) {}

    // The operator's server: a host name or an IPv4 or IPv6 address.
    std::string host;
    std::uint16_t port = 0;
    // Milliseconds allowed for one whole exchange.
    std::int64_t timeout = 0;
    // False: the sender reads the real settings from the register before it uses them.
    bool valid = false;
    // The password the fiscal-storage commands of an exchange go with.
    std::uint32_t servicePassword = 0;
};

// A host name of RFC 1123 labels, an IPv4 literal or an IPv6 literal (bare or in brackets).
// Anything else (a port, a path, a query, blanks, an empty text) could make the connection
// reach somewhere other than the server named, so the sender refuses it.
bool isOfdHost(std::string_view host);

// "tcp://HOST:PORT?timeout=MS" for the settings, built part by part (an IPv6 address in
// brackets); nothing when the host is not one `isOfdHost` takes.
std::optional<std::string> ofdUri(const OfdConfig& config);

}  // namespace orvanta
