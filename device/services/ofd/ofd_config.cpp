/*
 * Decides whether a configured host may be used for the OFD connection and builds the transport's
 * URI from it. A host passes as an IPv4 literal, an IPv6 literal with or without brackets, or a
 * host name; the URI builder applies this test first and then tries the same literal parsers in
 * the same order to choose the host form.
 */
#include "device/services/ofd/ofd_config.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/url/url.hpp>

namespace orvanta {

namespace {

constexpr std::size_t kMaxNameLength = 253;
constexpr std::size_t kMaxLabelLength = 63;

// Plain ASCII ranges, independent of the locale: a name with other letters is refused unless it is
// already in its ASCII form.
bool isLabelCharacter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Letters, digits and inner hyphens, 1 to 63 of them (RFC 1123 lets a label start with a digit).
bool isLabel(std::string_view label) noexcept {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!isLabelCharacter(c)) return false;
    return true;
}

bool allDigits(std::string_view text) noexcept {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The last label is not all digits, so a name never reads as a dotted number ("1.2.3" would
// reach 1.2.0.3).
bool isHostName(std::string_view name) noexcept {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (allDigits(name.substr(name.rfind('.') + 1))) return false;
    // Walks label by label; "a..b" yields an empty label between the dots and is refused.
    for (std::size_t start = 0;;) {
        const auto dot = name.find('.', start);
        if (!isLabel(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::string_view withoutBrackets(std::string_view host) noexcept {
    // The size test comes first because `front` and `back` need a non-empty view.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

std::optional<boost::asio::ip::address_v6> ipv6Literal(std::string_view host) {
    boost::system::error_code error;
    // The overload with an error code reports unparsable text without throwing, so a host name
    // simply gives no address here.
    const auto address = boost::asio::ip::make_address_v6(std::string(withoutBrackets(host)), error);
    if (error) return std::nullopt;
    return address;
}

std::optional<boost::asio::ip::address_v4> ipv4Literal(std::string_view host) {
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address_v4(std::string(host), error);
    if (error) return std::nullopt;
    return address;
}

}  // namespace

bool isOfdHost(std::string_view host) {
    // A zone index ("fe80::1%eth0") would be handed to the resolver as it stands: refused too.
    if (host.find('%') != std::string_view::npos) return false;
    return ipv4Literal(host) || ipv6Literal(host) || isHostName(host);
}

std::optional<std::string> ofdUri(const OfdConfig& config) {
    if (!isOfdHost(config.host)) return std::nullopt;
    boost::urls::url uri;
    uri.set_scheme("tcp");
    if (const auto v4 = ipv4Literal(config.host)) {
        uri.set_host_ipv4(boost::urls::ipv4_address(v4->to_bytes()));
    } else if (const auto v6 = ipv6Literal(config.host)) {
        uri.set_host_ipv6(boost::urls::ipv6_address(v6->to_bytes()));
    } else {
        // Reached only by hosts that passed `isHostName`, since both literal forms were ruled out
        // above.
        uri.set_host_name(config.host);
    }
    uri.set_port_number(config.port);
    // In milliseconds, as `exchange` also reads this setting.
    uri.params().append({"timeout", std::to_string(config.timeout)});
    return std::string(uri.buffer());
}

}  // namespace orvanta
