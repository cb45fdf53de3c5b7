// The connection of the classic model: the connection properties and the one URI that sums
// them up, kept in step in both directions, and Connect and Disconnect, which replace the
// device object.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/encode.hpp>
#include <boost/url/ipv6_address.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "device/protocol/protocol_options.hpp"
#include "device/protocol/range_checks.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"
#include "tools/uri/connection_uri.hpp"

namespace {

// BaudRate is an index into this table.
constexpr std::array<std::int32_t, 7> kBaudRates{2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::int32_t kDefaultBaudRate = 4800;
constexpr std::int32_t kDefaultTimeout = 15000;

bool isBaudRateIndex(std::int32_t index) { return index >= 0 && index < static_cast<std::int32_t>(kBaudRates.size()); }

bool isPort(std::int32_t port) { return port >= 0 && port <= 0xFFFF; }

// A host as the URI's authority writes it: an IP literal as such (IPv6 in brackets, as
// written rather than in Boost's shortest form), any other text percent-encoded as a name, so
// that no character of it can end the authority, start the query or a key of it, or the
// fragment. The parse's host_address() gives the text back.
std::string uriHost(const std::string& host) {
    if (boost::urls::parse_ipv6_address(host)) return "[" + host + "]";
    boost::urls::url url;
    url.set_host_address(host);
    return std::string(url.encoded_host());
}

// A serial port name: an absolute device path goes into the URI's path with everything but
// the unreserved characters and "/" percent-encoded, dot segments and all, so the parse gives
// it back as it was; a name such as "COM1" takes the authority's place, as a host would.
std::string uriSerialAddress(const std::string& path) {
    if (path.empty() || path.front() != '/') return uriHost(path);
    static constexpr auto pathChars = boost::urls::unreserved_chars + '/';
    return boost::urls::encode(path, pathChars);
}

// The standard text-to-int reading (leading blanks, one sign, digits up to the first
// non-digit); nothing without a digit or beyond 32 bits.
std::optional<std::int32_t> readInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size() || (text[i] != '-' && !std::isdigit(static_cast<unsigned char>(text[i])))) return std::nullopt;
    if (text[i] == '-' && (i + 1 == text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

// Seconds since 1970 as that UTC moment, "YYYY-MM-DD hh:mm:ss"; the bare number when the
// calendar cannot hold it.
std::string utcText(std::int64_t seconds) {
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&moment, &utc) == nullptr) return std::to_string(seconds);
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", utc);
}

template <class T, class Value>
void storeThenRebuild(classic_interface::Impl& impl, Property<T>& record, const Value& value) {
    record.store(value);
    impl.updateConnectionURI();
}

}  // namespace

void classic_interface::Impl::Connect() {
    const std::string uri = ConnectionURI.get();
    refuseUnusableConnectionProperties(uri);
    // The old device object goes here, with its sender and its link, before the new one
    // connects; a call it left unanswered goes on to the new one, which settles it.
    auto next = orvanta::createFiscalPrinter(uri);
    // Its sender stops first: a request of the sender's own on the old link would move the
    // register's last number past the unanswered request before the new link settles it.
    device->stopOFDSender();
    next->takeUnsettledFrom(*device);
    device = std::move(next);
    device->setPassword(static_cast<std::uint32_t>(Password.get()));
    device->setSysAdminPassword(static_cast<std::uint32_t>(SysAdminPassword.get()));
    device->setReconnectPort(ReconnectPort.get());
    processResult(device->nativePrinter()->connect());
    Connected.set(true);
    afterConnect();
}

// A URI built while BaudRate or TCPPort had no place in it lacks that part; a transport made
// from it would use its own default, which is not what the property says.
void classic_interface::Impl::refuseUnusableConnectionProperties(const std::string& uri) const {
    const std::string scheme = orvanta::getUriScheme(uri);
    if (scheme == "serial" && orvanta::getUriQueryValue(uri, "baudrate").empty())
        orvanta::checkedRange0To6(BaudRate.get(), "BaudRate");
    if (scheme == "tcp" && !isPort(TCPPort.get())) {
        const auto parsed = ventrix::uri::parse(uri);
        if (parsed && !parsed->has_port()) orvanta::throwInvalidProperty("TCPPort");
    }
}

void classic_interface::Impl::afterConnect() {
    GetDeviceMetrics();
    GetECRStatus();
    logger->info("model: {}", UModel.storedValue());
    logger->info("desciption: {}", UDescription.storedValue());
    logger->info("fw_date: {}", utcText(ECRSoftDate.get()));
    if (AutoEoD.get()) device->startOFDSender(OFDPollPeriod.get());
    // Asking a register that has no text command would only cost an exchange per failure.
    if (autoReadDetailedErrorDescription)
        autoReadDetailedErrorDescription = device->getDeviceProperties().hasErrorDescriptionCommand();
}

void classic_interface::Impl::Disconnect() {
    // The sender first, as the device object's end does: a fiscal-storage read of its round
    // holds the protocol lock across its blocks, and the stop ends that read at the next block
    // (the document stays for the next exchange) instead of the link's close waiting for it.
    device->stopOFDSender();
    device->nativePrinter()->disconnect();
    device = std::make_unique<orvanta::ZelmorFiscalPrinter>();
    ResultCode.set(0);
    Connected.set(false);
}

// Against the stored value: while tracking is on, an untouched Connected reads false however
// the link stands, and switching off must still disconnect.
void classic_interface::Impl::Set_Connected(bool value) {
    if (value == Connected.storedValue()) return;
    if (value)
        Connect();
    else
        Disconnect();
}

std::int32_t classic_interface::Impl::baudRateIndex(std::uint32_t bitsPerSecond) {
    const auto* found = std::find(kBaudRates.begin(), kBaudRates.end(), static_cast<std::int32_t>(bitsPerSecond));
    return found == kBaudRates.end() ? -1 : static_cast<std::int32_t>(found - kBaudRates.begin());
}

std::string classic_interface::Impl::connectionAddress() const {
    switch (ConnectionType.get()) {
        case classic_interface::Local: return uriSerialAddress(ComPath.get());
        case classic_interface::Tcp: {
            const std::string host = uriHost(UseIPAddress.get() ? IPAddress.storedValue() : ComputerName.storedValue());
            const std::int32_t port = TCPPort.storedValue();
            // No port the URI could not parse: Connect refuses the missing one.
            return isPort(port) ? fmt::format("{}:{}", host, port) : host;
        }
        default: return "invalid";
    }
}

void classic_interface::Impl::updateConnectionURI() {
    const std::int32_t type = ConnectionType.get();
    const char* scheme = type == classic_interface::Local ? "serial" : type == classic_interface::Tcp ? "tcp" : "invalid";
    std::string uri = fmt::format("{}://{}?timeout={}&protocol={}", scheme, connectionAddress(), Timeout.get(),
                                  ProtocolType.get() == 1 ? "v2" : "v1");
    const std::int32_t rate = BaudRate.get();
    if (type == classic_interface::Local && isBaudRateIndex(rate))
        uri += fmt::format("&baudrate={}", kBaudRates[static_cast<std::size_t>(rate)]);
    logger->debug("updated ConnectionURI:{}", uri);
    ConnectionURI.set(uri);
}

void classic_interface::Impl::updateConnectionURIRelatedProperties() {
    static const auto diagnostics = ventrix::getLogger("classic_interface::Impl::updateConnectionURIRelatedProperties");
    ventrix::applyDiagnosticLevel(*diagnostics);
    try {
        const std::string uri = ConnectionURI.get();
        const std::string scheme = orvanta::getUriScheme(uri);
        if (scheme == "serial") ConnectionType.set(classic_interface::Local);
        if (scheme == "tcp") ConnectionType.set(classic_interface::Tcp);
        const std::string address = orvanta::getUriHostOrPath(uri);
        const std::string protocol = orvanta::getUriQueryValue(uri, "protocol");
        const std::string timeout = orvanta::getUriQueryValue(uri, "timeout");

        if (scheme == "serial") {
            std::string rateText = orvanta::getUriQueryValue(uri, "baudrate");
            if (rateText.empty()) rateText = std::to_string(kDefaultBaudRate);
            if (const auto rate = readInt32(rateText)) {
                for (std::size_t i = 0; i < kBaudRates.size(); ++i)
                    if (kBaudRates[i] == *rate) BaudRate.set(static_cast<std::int32_t>(i));
            } else {
                diagnostics->error("invalid baudate value: {}, using default: {}", rateText, kDefaultBaudRate);
            }
            ComPath.set(address);
        }
        if (scheme == "tcp") {
            const auto port = orvanta::getUriHostPort(uri).second;
            TCPPort.set(port);
            // Without the brackets of an IPv6 literal, which the rebuilt URI adds again.
            IPAddress.set(std::string(ventrix::uri::parse(uri)->host_address()));
            ComputerName.set(IPAddress.storedValue());
        }
        ProtocolType.set(protocol == "v2" ? 1 : 0);
        if (!timeout.empty()) {
            if (const auto value = readInt32(timeout))
                Timeout.set(*value);
            else
                diagnostics->error("invalid timeout value: {}, using default: {}", timeout, kDefaultTimeout);
        }
    } catch (const std::exception& failure) {
        diagnostics->error("failed: {}", failure.what());
    } catch (...) {
        diagnostics->error("failed: {}", "unknown error");
    }
}

void classic_interface::Impl::Set_ConnectionURI(const std::string& value) {
    ConnectionURI.set(value);
    // Kept, so that Connect refuses it rather than reach the address set before.
    if (!orvanta::isConnectUriValid(value)) {
        logger->warn("ConnectionURI is no URI, no connection property read from it: {}", value);
        return;
    }
    updateConnectionURIRelatedProperties();
}

void classic_interface::Impl::Set_ConnectionType(classic_interface::TConnectionType value) {
    if (value != classic_interface::Local && value != classic_interface::Tcp)
        logger->warn("ConnectionType out of range. only [Local, Tcp] are valid");
    ConnectionType.set(value);
    updateConnectionURI();
}

void classic_interface::Impl::Set_ComNumber(int value) {
    ComNumber.store(value);
    ComPath.store(ventrix::IoLayer::comPortPrefix() + std::to_string(value));
    updateConnectionURI();
}

// Each of these rebuilds the URI on every call, replacing one the application had set.
void classic_interface::Impl::Set_BaudRate(int value) { storeThenRebuild(*this, BaudRate, value); }
void classic_interface::Impl::Set_PortNumber(int value) { storeThenRebuild(*this, PortNumber, value); }
void classic_interface::Impl::Set_ProtocolType(int value) { storeThenRebuild(*this, ProtocolType, value); }
void classic_interface::Impl::Set_TCPPort(int value) { storeThenRebuild(*this, TCPPort, value); }
void classic_interface::Impl::Set_Timeout(int value) { storeThenRebuild(*this, Timeout, value); }
void classic_interface::Impl::Set_ComputerName(const std::string& value) { storeThenRebuild(*this, ComputerName, value); }
void classic_interface::Impl::Set_IPAddress(const std::string& value) { storeThenRebuild(*this, IPAddress, value); }
void classic_interface::Impl::Set_UseIPAddress(bool value) { storeThenRebuild(*this, UseIPAddress, value); }
