// The connection URI over any text: the transport factory, the framing chosen from the same
// URI, and the URI readers beneath both. The factory must hand back a transport of the kind
// the scheme names (the stub for anything it does not know), closed, and the framing must
// take it over with a usable timeout; nothing here opens a port or a connection, except the
// stub, which can never open. A device object is built over every text as well. A "tcpfd"
// URI naming a socket this process holds is skipped, so that the adopted transport never
// closes it.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <spdlog/details/log_msg.h>

#include "fuzz/fuzz_check.hpp"
#include "device/protocol/protocol_options.hpp"
#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tools/io/serial_io.hpp"
#include "tools/io/stub_io_layer.hpp"
#include "tools/io/tcp_socket_io.hpp"
#include "tools/log/line_formatter.hpp"
#include "tools/log/log_text.hpp"
#include "tools/tls/ssl_socket_io.hpp"
#include "tools/uri/connection_uri.hpp"

namespace {

namespace uri = ventrix::uri;

template <typename Transport>
bool is(const std::unique_ptr<ventrix::IoLayer>& io) {
    return dynamic_cast<Transport*>(io.get()) != nullptr;
}

// The C library's strtoull is the reference for the 64-bit reader; the 32-bit one agrees with
// it wherever the number's magnitude fits in 32 bits, a minus taken modulo 2^32.
void readersAgreeWithTheCLibrary(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    const unsigned long long reference = std::strtoull(copy.c_str(), &end, 10);
    const bool read = end != copy.c_str() && errno != ERANGE;
    const auto value64 = uri::readUnsigned64(text);
    FUZZ_CHECK(value64.has_value() == read);
    if (read) FUZZ_CHECK(*value64 == reference);

    const auto value32 = uri::readUnsigned32(text);
    if (!value64) {
        FUZZ_CHECK(!value32);
        return;
    }
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - *value64 : *value64;
    const bool fits = magnitude <= std::numeric_limits<std::uint32_t>::max();
    FUZZ_CHECK(value32.has_value() == fits);
    if (fits) FUZZ_CHECK(*value32 == static_cast<std::uint32_t>(*value64));
}

// Whatever a URI or a value read from it holds, a log line that carries it is one line: no
// byte below 0x20 or 0x7F but its own CR LF, every other byte printable ASCII or UTF-8.
void logsAsOneLine(std::string_view text) {
    ventrix::LineFormatter formatter;
    const spdlog::details::log_msg msg("fuzz", spdlog::level::info, spdlog::string_view_t(text.data(), text.size()));
    spdlog::memory_buf_t line;
    formatter.format(msg, line);
    const std::string_view written(line.data(), line.size());
    FUZZ_CHECK(written.size() >= 2 && written.substr(written.size() - 2) == "\r\n");
    const std::string_view body = written.substr(0, written.size() - 2);
    FUZZ_CHECK(ventrix::plainLogTextSize(body) == body.size());
    FUZZ_CHECK(body.size() <= ventrix::kLogMessageLimit + 128);
}

// The socket number a "tcpfd" URI would hand over, when it names one this process holds.
bool namesOwnSocket(const std::string& address) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(address.c_str(), &end, 10);
    if (end == address.c_str() || errno == ERANGE) return false;
    struct stat status {};
    const auto fd = static_cast<int>(static_cast<std::uint32_t>(number));
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

void factoryMakesWhatTheSchemeNames(const std::string& text) {
    const auto parsed = uri::parse(text);
    const std::string scheme = parsed ? uri::scheme(*parsed) : std::string();
    const std::string address = parsed ? uri::hostOrPath(*parsed) : std::string();
    if (scheme == "tcpfd" && namesOwnSocket(address)) return;

    std::unique_ptr<ventrix::IoLayer> io;
    try {
        io = orvanta::createIoLayerFromURI(text);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(scheme == "tcpfd");  // a socket number without digits
        return;
    } catch (const std::out_of_range&) {
        FUZZ_CHECK(scheme == "tcpfd");  // a socket number beyond 64 bits
        return;
    }
    FUZZ_CHECK(io != nullptr);
    FUZZ_CHECK(!io->isOpen());
    if (!parsed || text == "stub") {
        FUZZ_CHECK(is<ventrix::StubIoLayer>(io));
    } else if (scheme == "serial") {
        FUZZ_CHECK(is<ventrix::SerialIO>(io));
        const auto rate = uri::readUnsigned32(uri::queryValue(*parsed, "baudrate"));
        FUZZ_CHECK(static_cast<std::uint32_t>(io->getOption("baudrate")) == rate.value_or(4800));
    } else if (scheme == "tcp" || scheme == "tcpfd") {
        FUZZ_CHECK(is<ventrix::TcpSocketIO>(io));
    } else if (scheme == "ssl" || scheme == "tls") {
        FUZZ_CHECK(is<ventrix::SslSocketIO>(io));
    } else {
        FUZZ_CHECK(is<ventrix::StubIoLayer>(io));
    }
    if (is<ventrix::StubIoLayer>(io)) {
        FUZZ_CHECK(!io->open());
        std::uint8_t byte = 0;
        FUZZ_CHECK(io->read(&byte, 1) == -1 && io->write(&byte, 1) == -1);
    }

    const bool v2 = parsed && uri::queryValue(*parsed, "protocol") == "v2";
    const auto protocol = orvanta::getProtocolFromString(text, std::move(io));
    FUZZ_CHECK(protocol != nullptr);
    FUZZ_CHECK(v2 ? dynamic_cast<orvanta::ProtocolV2*>(protocol.get()) != nullptr
                  : dynamic_cast<orvanta::ProtocolV1*>(protocol.get()) != nullptr);
    FUZZ_CHECK(protocol->timeout().count() > 0);
    FUZZ_CHECK(protocol->transport() != nullptr && !protocol->isConnected());
}

// The device object over the same text: made only from a URI, never connected by being made,
// and refused with 51 otherwise, whatever the transport factory thinks of the text.
void deviceObjectFromTheUri(const std::string& text) {
    const auto parsed = uri::parse(text);
    if (parsed && uri::scheme(*parsed) == "tcpfd" && namesOwnSocket(uri::hostOrPath(*parsed))) return;
    std::unique_ptr<orvanta::ZelmorFiscalPrinter> device;
    try {
        device = orvanta::createFiscalPrinter(text);
    } catch (const orvanta::Exception& e) {
        FUZZ_CHECK(e.code() == 51);
        FUZZ_CHECK(!parsed || uri::scheme(*parsed) == "tcpfd");
        return;
    }
    FUZZ_CHECK(parsed.has_value());
    const auto& protocol = device->nativePrinter()->getProtocol();
    FUZZ_CHECK(!protocol->isConnected());
    FUZZ_CHECK(protocol->context().device == device.get());
    FUZZ_CHECK(device->getUserKind() == orvanta::kSysAdmin);
    FUZZ_CHECK(device->nativePrinter()->getPassword() == orvanta::kDefaultSysAdminPassword);
}

void classicReaders(const std::string& text) {
    const bool good = orvanta::isConnectUriValid(text);
    FUZZ_CHECK(good == uri::parse(text).has_value());
    const auto [host, port] = orvanta::getUriHostPort(text);
    if (!good) {
        FUZZ_CHECK(orvanta::getUriScheme(text).empty() && orvanta::getUriHostOrPath(text).empty());
        FUZZ_CHECK(host == orvanta::kDefaultUriHost && port == uri::kDefaultPort);
    }
    orvanta::getUriQueryValue(text, "protocol");
}

void readersOfAParsedUri(const std::string& text) {
    const auto parsed = uri::parse(text);
    if (!parsed) return;
    FUZZ_CHECK(text.find("%00") == std::string::npos);
    // The authority ends where the URI says: nothing of it is left over as a path.
    FUZZ_CHECK(!parsed->has_authority() || parsed->encoded_path().empty() || parsed->encoded_path().front() == '/');
    for (const char* key : {"baudrate", "stopbits", "parity", "timeout", "protocol", "ca_path"}) {
        const std::string value = uri::queryValue(*parsed, key);
        readersAgreeWithTheCLibrary(value);
        logsAsOneLine(value);
    }
    uri::host(*parsed);
    if (const auto port = uri::port(*parsed)) FUZZ_CHECK(parsed->has_port());
    logsAsOneLine(uri::hostOrPath(*parsed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readersAgreeWithTheCLibrary(text);
    logsAsOneLine(text);
    readersOfAParsedUri(text);
    factoryMakesWhatTheSchemeNames(text);
    deviceObjectFromTheUri(text);
    classicReaders(text);
    return 0;
}
