// The transport a connection URI names: ventrix::IoLayer::createFromURI.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "tools/io/io_layer.hpp"
#include "tools/io/serial_io.hpp"
#include "tools/io/stub_io_layer.hpp"
#include "tools/io/tcp_socket_io.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"
#include "tools/tls/ssl_socket_io.hpp"
#include "tools/uri/connection_uri.hpp"

namespace ventrix {

namespace {

using uri::ParsedUri;

// Turns the text of a connection URI into the transport object that will carry the traffic. The
// text is parsed once, its scheme picks a maker function from a table, and that maker reads its
// own options from the parsed URI and builds the transport, which the caller then owns. Text that
// does not parse and unknown schemes give a stub transport, and unusable serial options or ports
// fall back to defaults with a log line. A bad socket number is different: it leaves as an
// exception.
constexpr std::uint32_t kDefaultBaudRate = 4800;

// Loggers named after the functions that write them, switched by the diagnostic log flag.
spdlog::logger& diagnosticLogger(std::shared_ptr<spdlog::logger>& held) {
    // Applied again on each call, because the callers hold their loggers in statics that are set
    // up only once.
    applyDiagnosticLevel(*held);
    return *held;
}

spdlog::logger& factoryLogger() {
    static auto logger = getLogger("ventrix::IoLayer::createFromURI");
    return diagnosticLogger(logger);
}

std::string getQueryValue(const ParsedUri& parsed, std::string_view key) { return uri::queryValue(parsed, key); }

std::string getUriHostOrPath(const ParsedUri& parsed) { return uri::hostOrPath(parsed); }

std::pair<std::string, std::uint16_t> getUriHostPort(const ParsedUri& parsed) {
    static auto held = getLogger("`anonymous-namespace'::getUriHostPort");
    auto& log = diagnosticLogger(held);
    auto port = uri::port(parsed);
    if (!port) {
        log.error("Empty/bad port value. Using default `{}`", uri::kDefaultPort);
        port = uri::kDefaultPort;
    }
    return {uri::host(parsed), *port};
}

template <typename Value>
struct Word {
    std::string_view text;
    Value value;
};

// The empty word stands for a missing key, so leaving the option out selects the default without
// an error line.
constexpr Word<SerialIO::StopBits> kStopBits[] = {
    {"2", SerialIO::TwoStop},          {"two", SerialIO::TwoStop},
    {"1.5", SerialIO::OneAndHalfStop}, {"one-half", SerialIO::OneAndHalfStop},
    {"", SerialIO::OneStop},           {"1", SerialIO::OneStop},
    {"one", SerialIO::OneStop},
};

constexpr Word<SerialIO::Parity> kParities[] = {
    {"", SerialIO::NoParity},           {"none", SerialIO::NoParity},   {"even", SerialIO::EvenParity},
    {"odd", SerialIO::OddParity},       {"space", SerialIO::SpaceParity}, {"mark", SerialIO::MarkParity},
};

// The value a word names, or the fallback with the two error lines.
template <typename Value, std::size_t N>
Value lookUp(const Word<Value> (&table)[N], const std::string& text, spdlog::logger& log, const char* what,
             const char* fallbackName, Value fallback) {
    // The match is exact and case-sensitive: "Even" is not "even" and ends at the fallback.
    for (const auto& word : table)
        if (word.text == text) return word.value;
    log.error("Bad {} `{}`", what, text);
    log.error("Using default `{}`", fallbackName);
    return fallback;
}

SerialIO::StopBits getStopBits(const ParsedUri& parsed, spdlog::logger& log) {
    return lookUp(kStopBits, getQueryValue(parsed, "stopbits"), log, "stopbits", "one", SerialIO::OneStop);
}

SerialIO::Parity getParity(const ParsedUri& parsed, spdlog::logger& log) {
    return lookUp(kParities, getQueryValue(parsed, "parity"), log, "parity", "none", SerialIO::NoParity);
}

std::uint32_t getBaudRate(const ParsedUri& parsed, spdlog::logger& log) {
    const std::string text = getQueryValue(parsed, "baudrate");
    if (text.empty()) {
        log.warn("Empty baudrate, using default: {} ", kDefaultBaudRate);
        return kDefaultBaudRate;
    }
    // Digits are read up to the first non-digit, so "9600x" gives 9600, while "fast" has no digit
    // and falls through to the default.
    if (auto rate = uri::readUnsigned32(text)) return *rate;
    log.error("Empty/bad baudrate `{}`", text);
    log.warn("Using default `{}`", kDefaultBaudRate);
    return kDefaultBaudRate;
}

std::unique_ptr<IoLayer> makeSerial(const ParsedUri& parsed, const std::string& address, spdlog::logger& log) {
    const auto baudRate = getBaudRate(parsed, log);
    const auto stopBits = getStopBits(parsed, log);
    const auto parity = getParity(parsed, log);
    return std::make_unique<SerialIO>(address, baudRate, 8, stopBits, parity, SerialIO::NoFlowControl);
}

std::unique_ptr<IoLayer> makeTcp(const ParsedUri& parsed, const std::string&, spdlog::logger&) {
    auto [host, port] = getUriHostPort(parsed);
    return std::make_unique<TcpSocketIO>(host, port);
}

std::unique_ptr<IoLayer> makeTls(const ParsedUri& parsed, const std::string&, spdlog::logger&) {
    auto [host, port] = getUriHostPort(parsed);
    const std::string verification = getQueryValue(parsed, "verification");
    // Verification stays on unless the value is exactly "skip" or "ignore"; a missing key or
    // another spelling leaves it on.
    const bool verify = verification != "skip" && verification != "ignore";
    return std::make_unique<SslSocketIO>(host, port, getQueryValue(parsed, "ca_path"), verify,
                                         getQueryValue(parsed, "cn_host"));
}

// The socket number of the address, read as strtoull reads it. An address without digits or
// beyond 64 bits is the caller's error and reaches it as the standard exception.
std::unique_ptr<IoLayer> makeAdopted(const ParsedUri&, const std::string& address, spdlog::logger&) {
    unsigned long long number;
    try {
        number = std::stoull(address, nullptr, 10);
    } catch (const std::invalid_argument&) {
        // Thrown anew with a fixed text, since the message of the standard exception differs
        // between libraries; the type stays the same for callers that catch it.
        throw std::invalid_argument("invalid stoull argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoull argument out of range");
    }
    // Keeps the low 32 bits of the number, so 4294967299 becomes handle 3.
    const auto handle = static_cast<int>(static_cast<std::uint32_t>(number));
    return std::make_unique<TcpSocketIO>(handle);
}

using Maker = std::unique_ptr<IoLayer> (*)(const ParsedUri&, const std::string&, spdlog::logger&);

struct Scheme {
    std::string_view name;
    Maker make;
};

// All makers share one signature, which is why some ignore the address or the log. A new scheme
// needs a maker and a row here.
constexpr Scheme kSchemes[] = {
    {"serial", makeSerial}, {"tcp", makeTcp}, {"ssl", makeTls}, {"tls", makeTls}, {"tcpfd", makeAdopted},
};

}  // namespace

std::unique_ptr<IoLayer> IoLayer::createFromURI(const std::string& text) {
    auto& log = factoryLogger();
    // "stub" has no scheme and would be refused by the parser, so it is answered first, without
    // the "looks bad" line.
    if (text.empty() || text == "stub") return std::make_unique<StubIoLayer>();

    const auto parsed = uri::parse(text);
    if (!parsed) {
        log.info("io_url looks bad: {}", text);
        return std::make_unique<StubIoLayer>();
    }
    log.info("io_url looks good: {}", text);
    const std::string scheme = uri::scheme(*parsed);
    log.info("type: {}", scheme);
    // Used by the serial and tcpfd makers: "serial:COM3" gives "COM3". The tcp and tls makers read
    // host and port themselves.
    const std::string address = getUriHostOrPath(*parsed);
    log.info("path: {}", address);

    for (const auto& known : kSchemes)
        if (known.name == scheme) return known.make(*parsed, address, log);
    log.error("invalid uri scheme: {}, returning stub iolayer", scheme);
    return std::make_unique<StubIoLayer>();
}

}  // namespace ventrix
