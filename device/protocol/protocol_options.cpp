/*
 * Builds the framing a connection URI asks for, sets its options, and reads single parts out of
 * such a URI. getProtocolFromString parses the text once, chooses ProtocolV2 or ProtocolV1, hands
 * the transport over and passes the parsed form to the option readers, which replace unusable
 * values by defaults. The functions that take the URI as a string parse it anew at each call, so
 * they can be used in any order and without a protocol object.
 */
#include "device/protocol/protocol_options.hpp"

#include <limits>

#include <spdlog/logger.h>

#include "device/protocol/protocol_v2.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// Each function that logs has a logger named after itself, fetched once; the diagnostic bit of
// the log-flag word switches it on every call.
spdlog::logger& diagnostics(const std::shared_ptr<spdlog::logger>& logger) {
    ventrix::applyDiagnosticLevel(*logger);
    return *logger;
}

constexpr auto messageUsingDefault = 4;
constexpr auto messageBadTimeout = 6;

}  // namespace

// Returns the concrete type because applyProtocolV1Options needs setters that PrinterProtocol does
// not have.
std::unique_ptr<ProtocolV1> makeProtocolV1(std::unique_ptr<ventrix::IoLayer> transport) {
    return std::make_unique<ProtocolV1>(std::move(transport));
}

std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri,
                                                       std::unique_ptr<ventrix::IoLayer> transport) {
    static const auto logger = ventrix::getLogger("orvanta::getProtocolFromString");
    auto& log = diagnostics(logger);
    const auto parsed = ventrix::uri::parse(uri);
    // No option is read on this path, so the protocol keeps the 15000 ms it was constructed with.
    if (!parsed) {
        log.info("fallback to protocol v1");
        return makeProtocolV1(std::move(transport));
    }
    if (!findQueryValue(*parsed, "byte_timeout").empty()) log.warn("byte_timeout deprecated, only timeout used");
    // The comparison is exact: "V2" or "2" selects the byte framing.
    if (findQueryValue(*parsed, "protocol") == "v2") {
        log.info("protocol v2");
        auto protocol = std::make_unique<ProtocolV2>(std::move(transport));
        // The timeout is the one option applied to this framing; enq_mode, ack_timeout and
        // plain_transfer are not looked at.
        protocol->setTimeout(getTimeout(*parsed));
        return protocol;
    }
    log.info("protocol v1");
    auto protocol = makeProtocolV1(std::move(transport));
    applyProtocolV1Options(*parsed, *protocol);
    return protocol;
}

void applyProtocolV1Options(const ventrix::uri::ParsedUri& uri, ProtocolV1& protocol) {
    // Has to come first: the acknowledgement timeout below falls back to protocol.timeout(). With
    // timeout=5000 and no ack_timeout both become 5000; in the other order the fallback would
    // still be the earlier value.
    protocol.setTimeout(getTimeout(uri));
    protocol.setEnqMode(getCheckStateType(uri));
    protocol.setAckTimeout(getACKTimeout(uri, protocol.timeout()));
    const auto plain = findQueryValue(uri, "plain_transfer");
    if (plain == "auto") {
        // Only noted here, as the switch is a command and needs an open link; onConnected() sends
        // it.
        protocol.setPlainTransferOnConnect(true);
    } else {
        protocol.setPlainTransferOnConnect(false);
        // Takes effect without asking the register: synchronize() then returns at once and no ENQ
        // is sent on opening. Any value other than "force" and "on" turns the mode off.
        protocol.setPlainTransfer(plain == "force" || plain == "on");
    }
}

std::chrono::milliseconds getTimeout(const ventrix::uri::ParsedUri& uri) {
    static const auto logger = ventrix::getLogger("orvanta::getTimeout");
    auto& log = diagnostics(logger);
    const auto fallback = PrinterProtocol::defaultTimeout;
    // A timeout of 0 (or one that reads as negative) would fail every exchange at once.
    const auto value = ventrix::uri::readUnsigned64(findQueryValue(uri, "timeout"));
    // The signed cast also rejects values above 9223372036854775807: 18446744073709551615 reads as
    // -1 and gives the default.
    if (value && static_cast<std::int64_t>(*value) > 0) {
        log.info("timeout: {}", *value);
        return std::chrono::milliseconds(static_cast<std::int64_t>(*value));
    }
    const auto language = currentLanguage();
    log.error("{}", formatMessage(messageBadTimeout, language, "???"));
    log.error("{}", formatMessage(messageUsingDefault, language, static_cast<std::int64_t>(fallback.count())));
    return fallback;
}

std::chrono::milliseconds getACKTimeout(const ventrix::uri::ParsedUri& uri, std::chrono::milliseconds fallback) {
    static const auto logger = ventrix::getLogger("orvanta::getACKTimeout");
    auto& log = diagnostics(logger);
    const auto text = findQueryValue(uri, "ack_timeout");
    // A missing option is normal and falls back silently; only text that is present but unusable
    // is logged as an error below.
    if (text.empty()) return fallback;
    const auto value = ventrix::uri::readUnsigned64(text);
    // Beyond the signed range the value would read as a negative wait.
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        log.error("invalid ack_timeout value");
        return fallback;
    }
    log.info("ack_timeout: {}", *value);
    return std::chrono::milliseconds(static_cast<std::int64_t>(*value));
}

CheckStateType getCheckStateType(const ventrix::uri::ParsedUri& uri) {
    static const auto logger = ventrix::getLogger("orvanta::getCheckStateType");
    auto& log = diagnostics(logger);
    const auto text = findQueryValue(uri, "enq_mode");
    // Only the first character counts, so "1" and "10" both enforce ENQ while "true" does not. The
    // empty check must stay in front, since front() on an empty string is undefined.
    const auto type = !text.empty() && text.front() == '1' ? CheckStateEnforced : CheckStateAuto;
    log.info("enq_mode: {}", type == CheckStateEnforced ? "enforced" : "auto");
    return type;
}

// Callers here treat an empty result as an option that was not given.
std::string findQueryValue(const ventrix::uri::ParsedUri& uri, std::string_view key) {
    if (uri.empty()) return {};
    return ventrix::uri::queryValue(uri, key);
}

bool isConnectUriValid(const std::string& uri) {
    static const auto logger = ventrix::getLogger("orvanta::isConnectUriValid");
    auto& log = diagnostics(logger);
    // Tests only whether the text parses; option values are not checked.
    const bool good = ventrix::uri::parse(uri).has_value();
    log.info(good ? "io_url looks good" : "io_url looks bad");
    return good;
}

std::string getUriScheme(const std::string& uri) {
    const auto parsed = ventrix::uri::parse(uri);
    return parsed ? ventrix::uri::scheme(*parsed) : std::string();
}

std::string getUriHostOrPath(const std::string& uri) {
    const auto parsed = ventrix::uri::parse(uri);
    return parsed ? ventrix::uri::hostOrPath(*parsed) : std::string();
}

std::string getUriQueryValue(const std::string& uri, std::string_view key) {
    const auto parsed = ventrix::uri::parse(uri);
    // An empty result does not tell a URI that fails to parse from a key with an empty value.
    return parsed ? findQueryValue(*parsed, key) : std::string();
}

std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri) {
    static const auto logger = ventrix::getLogger("orvanta::getUriHostPort");
    auto& log = diagnostics(logger);
    const auto parsed = ventrix::uri::parse(uri);
    // Host and port are both replaced here, without a log line. Once the URI parses, its host is
    // returned as read and only an unusable port is replaced, by 7778.
    if (!parsed) return {std::string(kDefaultUriHost), ventrix::uri::kDefaultPort};
    auto port = ventrix::uri::port(*parsed);
    if (!port) log.error("Empty/bad port value. Using default `{}`", ventrix::uri::kDefaultPort);
    return {ventrix::uri::host(*parsed), port.value_or(ventrix::uri::kDefaultPort)};
}

}  // namespace orvanta
