#pragma once
// Reading a connection URI: "scheme://address:port?key=value&..." or "scheme:path?...".
//
// The transport factory and the protocol options read the same URIs through these helpers, so
// that both agree on what a URI says. A URI is an absolute RFC 3986 URI as Boost.URL's
// parse_uri takes it; the fragment is ignored. A URI holding a percent-encoded NUL (%00) is
// refused as bad: a NUL inside a host, a path or a value would cut it short at the system call
// and reach another device, host or file than the one written.
//
// A parsed URI holds its own copy of the text, so it may outlive the caller's string.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url.hpp>

namespace ventrix::uri {

using ParsedUri = boost::urls::url;

// The port used when a URI names none, an empty one or one above 65535.
inline constexpr std::uint16_t kDefaultPort = 7778;

// The parsed URI, or nothing for a bad one (Boost.URL refuses it, no scheme, a %00, or text
// after the authority that is no path: "tcp://host:77x"). A host that starts like an IPv4
// address and goes on ("10.0.0.1x", "10.0.0.1%3F...") is a name, read whole.
std::optional<ParsedUri> parse(std::string_view text);

// The scheme exactly as written (compared byte for byte by the readers).
std::string scheme(const ParsedUri& uri);

// The value of the first key=value pair whose key is exactly `key`, percent-decoded, "+" read
// as a blank; empty when the key is missing or has no "=".
std::string queryValue(const ParsedUri& uri, std::string_view key);

// The authority's host, percent-decoded, IPv6 brackets kept; may be empty.
std::string host(const ParsedUri& uri);

// The digits after ":" in the authority as a 16-bit number; nothing when the URI has no port
// part, the part is empty, or the number is above 65535.
std::optional<std::uint16_t> port(const ParsedUri& uri);

// The address: the authority's host (decoded, without IPv6 brackets) when there is one and it
// is not empty, else the decoded path. Serial port names and socket numbers come from here.
std::string hostOrPath(const ParsedUri& uri);

// Unsigned decimals read the way the C conversions (strtoul, strtoull) read them: leading
// white space, one optional sign (a minus negates modulo 2^bits), digits up to the first
// non-digit. Nothing when no digit was read or the number does not fit.
std::optional<std::uint32_t> readUnsigned32(std::string_view text);
std::optional<std::uint64_t> readUnsigned64(std::string_view text);

}  // namespace ventrix::uri
