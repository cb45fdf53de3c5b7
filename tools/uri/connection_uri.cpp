#include "tools/uri/connection_uri.hpp"

#include <cctype>
#include <limits>
#include <string>

#include <boost/url/encoding_opts.hpp>
#include <boost/url/params_view.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace ventrix::uri {

namespace {

template <typename Unsigned>
std::optional<Unsigned> readUnsigned(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    constexpr Unsigned max = std::numeric_limits<Unsigned>::max();
    Unsigned value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const auto digit = static_cast<Unsigned>(text[i] - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = static_cast<Unsigned>(value * 10 + digit);
    }
    return negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
}

std::optional<boost::urls::url_view> parseAbsolute(std::string_view text) {
    auto parsed = boost::urls::parse_uri(boost::urls::string_view(text.data(), text.size()));
    if (!parsed) return std::nullopt;
    return *parsed;
}

// After an authority a path is empty or starts with "/". Boost.URL 1.81 ends the authority
// wherever its host, port or IPv6 literal rule stops matching and takes what follows as a
// path, so "tcp://host:77x" would reach port 77 and "tcp://10.0.0.1x:5555" port 7778 of
// 10.0.0.1, another host than the one written.
bool authorityEndsWhereItShould(const boost::urls::url_view& uri) {
    const auto path = uri.encoded_path();
    return !uri.has_authority() || path.empty() || path.front() == '/';
}

}  // namespace

std::optional<ParsedUri> parse(std::string_view text) {
    if (text.find("%00") != std::string_view::npos) return std::nullopt;
    try {
        const auto parsed = parseAbsolute(text);
        if (!parsed) return std::nullopt;
        if (authorityEndsWhereItShould(*parsed)) return ParsedUri(*parsed);
        // A host is an IPv4 address only when it is one as a whole; one that merely starts
        // like one is a name. Its first digit written percent-encoded keeps Boost.URL from
        // taking the address out of it, and decodes to the same host.
        if (parsed->host_type() != boost::urls::host_type::ipv4) return std::nullopt;
        const auto at = static_cast<std::size_t>(parsed->encoded_host().data() - text.data());
        std::string asName(text.substr(0, at));
        asName += "%3";
        asName += text.substr(at);
        const auto reread = parseAbsolute(asName);
        if (!reread || !authorityEndsWhereItShould(*reread)) return std::nullopt;
        return ParsedUri(*reread);
    } catch (const std::exception&) {  // a string beyond Boost.URL's size limit
        return std::nullopt;
    }
}

std::string scheme(const ParsedUri& uri) { return std::string(uri.scheme()); }

std::string queryValue(const ParsedUri& uri, std::string_view key) {
    // An empty query holds no pairs; and Boost.URL 1.81 counts two in an empty query that a
    // fragment follows ("?#"), then walks past its end looking for the second.
    if (uri.encoded_query().empty()) return {};
    const boost::urls::url_view_base& view = uri;  // the read-only pairs, not the editable ones
    for (auto param : view.params(boost::urls::encoding_opts(true))) {
        if (param.key == key) return param.has_value ? param.value : std::string();
    }
    return {};
}

std::string host(const ParsedUri& uri) { return uri.host(); }

std::optional<std::uint16_t> port(const ParsedUri& uri) {
    if (!uri.has_port()) return std::nullopt;
    const std::string_view digits = uri.port();
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string hostOrPath(const ParsedUri& uri) {
    if (uri.has_authority()) {
        std::string address = uri.host_address();
        if (!address.empty()) return address;
    }
    return uri.path();
}

std::optional<std::uint32_t> readUnsigned32(std::string_view text) { return readUnsigned<std::uint32_t>(text); }

std::optional<std::uint64_t> readUnsigned64(std::string_view text) { return readUnsigned<std::uint64_t>(text); }

}  // namespace ventrix::uri
