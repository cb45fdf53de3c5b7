#include "tools/uri/connection_uri.hpp"

#include <cctype>
#include <limits>

#include <boost/url/encoding_opts.hpp>
#include <boost/url/params_view.hpp>
#include <boost/url/parse.hpp>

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

}  // namespace

std::optional<ParsedUri> parse(std::string_view text) {
    if (text.find("%00") != std::string_view::npos) return std::nullopt;
    try {
        auto parsed = boost::urls::parse_uri(boost::urls::string_view(text.data(), text.size()));
        if (!parsed) return std::nullopt;
        return *parsed;
    } catch (const std::exception&) {  // a string beyond Boost.URL's size limit
        return std::nullopt;
    }
}

std::string scheme(const ParsedUri& uri) { return std::string(uri.scheme()); }

std::string queryValue(const ParsedUri& uri, std::string_view key) {
    // An empty query holds no pairs; and Boost.URL 1.81 counts two in an empty query that a
    // fragment follows ("?#"), then walks past its end looking for the second.
    if (uri.encoded_query().empty()) return {};
    for (auto param : uri.params(boost::urls::encoding_opts(true))) {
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
