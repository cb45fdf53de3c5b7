#include "tools/io/tcp_socket_io.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tools/io/io_clock.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace ventrix {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

std::string loggerName(const void* self) { return fmt::format("TcpSocketIO_{}", fmt::ptr(self)); }

bool mergeSwitch() { return (logFlags() & log_flag::unmergedTrace) == 0; }

[[noreturn]] void failWithErrno(const char* step) {
    throw boost::system::system_error(errno, boost::system::system_category(), step);
}

int socketOption(int fd, int level, int name) {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, level, name, &value, &length) != 0) failWithErrno("getsockopt");
    return value;
}

// The protocol of a descriptor that may be adopted: a connected TCP socket, nothing else.
tcp adoptableProtocol(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) failWithErrno("fstat");
    if (!S_ISSOCK(status.st_mode)) throw std::invalid_argument("not a socket");
    if (socketOption(fd, SOL_SOCKET, SO_TYPE) != SOCK_STREAM || socketOption(fd, SOL_SOCKET, SO_PROTOCOL) != IPPROTO_TCP)
        throw std::invalid_argument("not a TCP socket");
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) failWithErrno("getpeername");
    switch (address.ss_family) {
        case AF_INET: return tcp::v4();
        case AF_INET6: return tcp::v6();
        default: throw std::invalid_argument("not a TCP socket");
    }
}

// "[::1]", as a URI writes an IPv6 host, is the address ::1.
std::string withoutBrackets(const std::string& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// "host:port", an IPv6 address in brackets, as a URI writes it.
std::string where(const std::string& host, std::uint16_t port) {
    if (host.find(':') != std::string::npos) return fmt::format("[{}]:{}", host, port);
    return fmt::format("{}:{}", host, port);
}

}  // namespace

TcpSocketIO::TcpSocketIO(const std::string& host, std::uint16_t port)
    : ASIOLayer(getLogger(loggerName(this)), mergeSwitch()), host_(host), port_(port) {}

TcpSocketIO::TcpSocketIO(NativeSocket socket) : ASIOLayer(getLogger(loggerName(this)), mergeSwitch()) {
    try {
        stream().assign(adoptableProtocol(socket), socket);
    } catch (const std::exception& e) {
        logger()->error("unable to make socket from tcpfd: {} -> {}", socket, e.what());
    } catch (...) {
        logger()->error("unable to make socket from tcpfd: {} -> {}", socket, "unknown error");
    }
    if (stream().is_open()) setSocketOptions();
}

TcpSocketIO::~TcpSocketIO() { close(); }

bool TcpSocketIO::isNetwork() const { return true; }

bool TcpSocketIO::doOpen() {
    if (stream().is_open()) return true;
    try {
        return connect();
    } catch (const std::exception& e) {
        // A socket the system refuses to make or close fails the open like any other failure.
        logger()->error("{}", e.what());
        error_code ignored;
        stream().close(ignored);
        return false;
    }
}

bool TcpSocketIO::connect() {
    const std::string host = withoutBrackets(host_);
    if (host.empty()) {
        logger()->error("no host to connect to");
        return false;
    }
    error_code result = asio::error::would_block;
    bool completed = false;
    // Resolving the name and connecting share the one time limit of the open.
    const auto deadline = deadlineAfter(std::chrono::steady_clock::now(), toNanoseconds(timeout()));
    error_code notLiteral;
    const auto address = asio::ip::make_address(host, notLiteral);
    if (!notLiteral) {
        stream().async_connect(tcp::endpoint(address, port_), [&](const error_code& e) {
            result = e;
            completed = true;
        });
    } else {
        if (!resolver_) resolver_ = std::make_unique<NameResolver>();
        error_code unresolved;
        const auto endpoints = resolver_->resolve(host, port_, toNanoseconds(timeout()), unresolved);
        if (unresolved == asio::error::timed_out) {
            logger()->error("cannot resolve {}: no answer within {}ms", host, timeout().count());
            return false;
        }
        if (unresolved) {
            // The resolver's own message; the I/O library's exception text would add where in
            // its sources it failed.
            logger()->error("cannot resolve {}: {}", host, unresolved.message());
            return false;
        }
        asio::async_connect(stream(), endpoints, [&](const error_code& e, const tcp::endpoint&) {
            result = e;
            completed = true;
        });
    }
    // Why the connect failed goes on a line of its own, in the system's words, before the
    // open's "open() false".
    // The deadline either finds the connect pending or has just cancelled it.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    if (!runToCompletion(left, completed) || result == asio::error::operation_aborted) {
        logger()->warn("connect to {}: no answer within {}ms", where(host, port_), timeout().count());
        stream().close();
        return false;
    }
    if (result) {
        logger()->warn("connect to {}: {}", where(host, port_), result.message());
        stream().close();
        return false;
    }
    setSocketOptions();
    return true;
}

void TcpSocketIO::setSocketOptions() {
    auto set = [this](const char* name, const auto& option) {
        error_code error;
        stream().set_option(option, error);
        if (error) logger()->error("unable to set {} {} option for socket: {}", name, true, error.message());
        logger()->info("set socket {} to {}", name, true);
    };
    set("nodelay", tcp::no_delay(true));
    set("keepalive", asio::socket_base::keep_alive(true));
}

void TcpSocketIO::doClose() {
    // The peer sees the end of the stream; what it already sent is dropped, never waited for.
    // A link the peer already closed or reset fails here with the system's plain reason.
    error_code error;
    stream().shutdown(tcp::socket::shutdown_send, error);
    if (!error) {
        std::array<std::uint8_t, 256> scratch;
        bool completed = false;
        stream().async_receive(asio::buffer(scratch), [&](const error_code&, std::size_t) { completed = true; });
        if (runToCompletion(std::chrono::nanoseconds::zero(), completed))
            stream().shutdown(tcp::socket::shutdown_receive, error);
    }
    if (error) logger()->error("{}", error.message());
    stream().close(error);
    if (error) logger()->error("{}", error.message());
}

}  // namespace ventrix
