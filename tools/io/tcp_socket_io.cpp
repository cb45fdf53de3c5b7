#include "tools/io/tcp_socket_io.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tools/io/failure_text.hpp"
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

using Clock = std::chrono::steady_clock;

timeval toTimeval(std::chrono::microseconds value) {
    // Linux reads a limit this far away as none, which is what such a timeout means.
    constexpr auto largest = std::chrono::seconds(std::numeric_limits<int>::max());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::min<std::chrono::microseconds>(value, largest));
    return {static_cast<time_t>(seconds.count()), static_cast<suseconds_t>((value - seconds).count() % 1000000)};
}

// Milliseconds for poll, rounded up so that a wait never ends before the time is up.
int pollMillis(std::chrono::nanoseconds left) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

// The message text asio would give for the same failure.
std::string problemText(int error) { return error_code(error, boost::system::system_category()).message(); }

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
        logger()->error("unable to make socket from tcpfd: {} -> {}", socket, failureText(e));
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
        logger()->error("{}", failureText(e));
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
        {
            const std::lock_guard lock(interruptGuard_);
            if (!resolver_) resolver_ = std::make_unique<NameResolver>();
            // From here on an interrupt reaches the lookup.
            if (interrupted()) return false;
        }
        error_code unresolved;
        const auto endpoints = resolver_->resolve(host, port_, toNanoseconds(timeout()), unresolved);
        if (unresolved == asio::error::timed_out) {
            logger()->error("cannot resolve {}: no answer within {}ms", host, timeout().count());
            return false;
        }
        if (unresolved == asio::error::operation_aborted) return false;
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
    const bool answered = runToCompletion(left, completed);
    // An interrupt closed the socket under the connect, or came just after it: either way the
    // connection is not wanted, and nothing went wrong with it.
    if (interrupted()) {
        stream().close();
        return false;
    }
    if (!answered || result == asio::error::operation_aborted) {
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
    // The transfers block within the socket's timeouts; should this fail, they wait in poll.
    error_code ignored;
    stream().native_non_blocking(false, ignored);
    sendLimit_ = receiveLimit_ = std::chrono::microseconds(-1);
    const std::lock_guard lock(interruptGuard_);
    connectedSocket_ = stream().native_handle();
    // Interrupted while connecting: the first transfer finds the socket shut down.
    if (interrupted()) ::shutdown(connectedSocket_, SHUT_RDWR);
}

void TcpSocketIO::setNameResolver(std::unique_ptr<NameResolver> resolver) {
    const std::lock_guard lock(interruptGuard_);
    resolver_ = std::move(resolver);
}

void TcpSocketIO::doInterrupt() {
    const std::lock_guard lock(interruptGuard_);
    if (connectedSocket_ >= 0) ::shutdown(connectedSocket_, SHUT_RDWR);
    if (resolver_) resolver_->interrupt();
    // A connect under way waits in the transport's context on the other thread; the close
    // runs there, between the context's handlers, and ends the connect with every endpoint
    // still to try. Posting is safe from any thread.
    asio::post(context(), [this] {
        error_code ignored;
        stream().close(ignored);
    });
}

void TcpSocketIO::limitTo(Way way, std::chrono::nanoseconds left) {
    const auto limit = std::max(std::chrono::ceil<std::chrono::microseconds>(left), std::chrono::microseconds(1));
    auto& held = way == Way::Send ? sendLimit_ : receiveLimit_;
    if (limit == held) return;
    const timeval value = toTimeval(limit);
    const int option = way == Way::Send ? SO_SNDTIMEO : SO_RCVTIMEO;
    held = ::setsockopt(stream().native_handle(), SOL_SOCKET, option, &value, sizeof value) == 0
               ? limit
               : std::chrono::microseconds(-1);
}

std::int64_t TcpSocketIO::transfer(Way way, void* data, std::size_t size, std::size_t atLeast, std::size_t* count) {
    const char* problem = way == Way::Send ? "write" : "read";
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    const auto finish = [&](std::int64_t result) {
        if (count) *count = done;
        return result;
    };
    const auto fail = [&](const std::string& text) {
        // An interrupted transfer is no problem of the link: whoever interrupted it knows why.
        if (!interrupted()) logger()->error("{} problem: {}", problem, text);
        close();
        return finish(-1);
    };
    if (!stream().is_open()) return fail(problemText(EBADF));
    const int fd = stream().native_handle();
    const auto span = toNanoseconds(timeout());
    const auto start = Clock::now();
    auto left = span;
    while (done < size) {
        // A timeout of 0 (or no time left) takes only what moves at once.
        int flags = way == Way::Send ? MSG_NOSIGNAL : 0;
        if (left <= std::chrono::nanoseconds::zero()) {
            flags |= MSG_DONTWAIT;
        } else {
            limitTo(way, left);
            // The whole request in one call, unless the time is up first.
            if (way == Way::Receive && atLeast == size) flags |= MSG_WAITALL;
        }
        const ssize_t n = way == Way::Send ? ::send(fd, bytes + done, size - done, flags)
                                           : ::recv(fd, bytes + done, size - done, flags);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            if (done >= atLeast) break;
        } else if (n == 0) {
            return fail(error_code(asio::error::eof).message());
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return fail(problemText(errno));
        } else if (errno != EINTR && left > std::chrono::nanoseconds::zero()) {
            // The socket's timeout ran out, or the socket does not block: wait for what is left.
            pollfd ready{fd, static_cast<short>(way == Way::Send ? POLLOUT : POLLIN), 0};
            const auto waited = Clock::now() - start;
            if (waited < span) ::poll(&ready, 1, pollMillis(span - waited));
        }
        if (left <= std::chrono::nanoseconds::zero()) break;
        left = span - (Clock::now() - start);
    }
    return finish(static_cast<std::int64_t>(done));
}

std::int64_t TcpSocketIO::writeSome(const void* data, std::size_t size) {
    return transfer(Way::Send, const_cast<void*>(data), size, std::min<std::size_t>(size, 1), nullptr);
}

std::int64_t TcpSocketIO::readSome(void* data, std::size_t size) {
    return transfer(Way::Receive, data, size, std::min<std::size_t>(size, 1), nullptr);
}

bool TcpSocketIO::writeAll(const void* data, std::size_t size, std::size_t* done) {
    std::size_t count = 0;
    transfer(Way::Send, const_cast<void*>(data), size, size, &count);
    if (done) *done = count;
    return count == size;
}

bool TcpSocketIO::readAll(void* data, std::size_t size, std::size_t* done) {
    std::size_t count = 0;
    transfer(Way::Receive, data, size, size, &count);
    if (done) *done = count;
    return count == size;
}

// The buffer-list forms move one gathered block; no exchange of the library uses them.
std::int64_t TcpSocketIO::writeSome(const ConstBufferList& buffers) {
    std::vector<std::uint8_t> block(asio::buffer_size(buffers));
    asio::buffer_copy(asio::buffer(block), buffers);
    return writeSome(block.data(), block.size());
}

std::int64_t TcpSocketIO::readSome(const MutableBufferList& buffers) {
    std::vector<std::uint8_t> block(asio::buffer_size(buffers));
    const auto n = readSome(block.data(), block.size());
    if (n > 0) asio::buffer_copy(buffers, asio::buffer(block.data(), static_cast<std::size_t>(n)));
    return n;
}

bool TcpSocketIO::writeAll(const ConstBufferList& buffers, std::size_t* done) {
    std::vector<std::uint8_t> block(asio::buffer_size(buffers));
    asio::buffer_copy(asio::buffer(block), buffers);
    return writeAll(block.data(), block.size(), done);
}

bool TcpSocketIO::readAll(const MutableBufferList& buffers, std::size_t* done) {
    std::vector<std::uint8_t> block(asio::buffer_size(buffers));
    std::size_t count = 0;
    const bool whole = readAll(block.data(), block.size(), &count);
    asio::buffer_copy(buffers, asio::buffer(block.data(), count));
    if (done) *done = count;
    return whole;
}

void TcpSocketIO::doClose() {
    // The peer sees the end of the stream; what it already sent is dropped, never waited for.
    // A link the peer already closed or reset fails here with the system's plain reason.
    const std::lock_guard lock(interruptGuard_);
    connectedSocket_ = -1;
    error_code error;
    stream().shutdown(tcp::socket::shutdown_send, error);
    if (!error) {
        std::array<std::uint8_t, 256> scratch;
        (void)::recv(stream().native_handle(), scratch.data(), scratch.size(), MSG_DONTWAIT);
        stream().shutdown(tcp::socket::shutdown_receive, error);
    }
    if (error) logger()->error("{}", error.message());
    stream().close(error);
    if (error) logger()->error("{}", error.message());
}

}  // namespace ventrix
