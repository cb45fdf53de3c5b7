/*
 * Provides TCP sockets and a listener on the loopback address, with reads and writes that give up
 * at a deadline. Every timed call turns its timeout into one fixed moment and waits through
 * waitFor, so partial transfers and interrupted waits do not extend the total time. The listener
 * binds and learns its port in the constructor; accept and connect then hand out LoopbackSocket
 * objects, each owning its descriptor, with -1 standing for none.
 */
#include "tests/support/loopback.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A signal restarts the wait with only the time still left. The result is also true when poll
// reports a hang-up or an error, so the caller's next read or send finds out which it was.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// `length` receives the size of the address actually filled in, which bind and connect need
// instead of the size of the larger sockaddr_storage.
sockaddr_storage loopbackAddress(Family family, std::uint16_t port, socklen_t& length) {
    sockaddr_storage address{};
    if (family == Family::V4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    }
    return address;
}

}  // namespace

Bytes readWithTimeout(int fd, std::size_t size, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Bytes bytes(size);
    std::size_t done = 0;
    // The deadline covers the whole request: for 5 bytes arriving as 3 and then 2, the second wait
    // has only what the first one left.
    while (done < size && waitFor(fd, POLLIN, deadline)) {
        ssize_t n = ::read(fd, bytes.data() + done, size - done);
        // Neither error means the stream is over, so the loop goes back to waiting until the
        // deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Cuts the buffer to what arrived, so a short result tells the caller of a timeout, an error
    // or the end of the stream.
    bytes.resize(done);
    return bytes;
}

std::size_t writeWithTimeout(int fd, const void* data, std::size_t size, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size && waitFor(fd, POLLOUT, deadline)) {
        // MSG_NOSIGNAL makes a broken connection an error instead of a SIGPIPE that would end the
        // test process; MSG_DONTWAIT returns EAGAIN on a full buffer, so that waiting happens in
        // poll, under the deadline.
        ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        // send works on sockets only; a pipe or a pseudo-terminal gets its bytes through write.
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, bytes + done, size - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool readableWithin(int fd, std::chrono::milliseconds timeout) {
    return waitFor(fd, POLLIN, Clock::now() + timeout);
}

LoopbackSocket::~LoopbackSocket() { close(); }

LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept : fd_(other.release()) {}

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and keep -1.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int LoopbackSocket::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

Bytes LoopbackSocket::read(std::size_t size, std::chrono::milliseconds timeout) const {
    return readWithTimeout(fd_, size, timeout);
}

std::size_t LoopbackSocket::write(const void* data, std::size_t size, std::chrono::milliseconds timeout) const {
    return writeWithTimeout(fd_, data, size, timeout);
}

std::size_t LoopbackSocket::write(std::string_view bytes, std::chrono::milliseconds timeout) const {
    return write(bytes.data(), bytes.size(), timeout);
}

std::size_t LoopbackSocket::write(const Bytes& bytes, std::chrono::milliseconds timeout) const {
    return write(bytes.data(), bytes.size(), timeout);
}

bool LoopbackSocket::sawEndOfStream(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::uint8_t scratch[256];
    // Data still queued before the end of the stream is read and thrown away, 256 bytes at a time;
    // an error such as a reset gives false.
    while (waitFor(fd_, POLLIN, deadline)) {
        ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0) return true;
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    }
    return false;
}

bool LoopbackSocket::sawReset() const {
    // A reset that comes after the end of the stream does not show in a read; the first send
    // after it fails at once, while after an orderly close it still goes out.
    const std::uint8_t byte = 0;
    return ::send(fd_, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && (errno == EPIPE || errno == ECONNRESET);
}

// Ends only the sending direction: the other side reads an end of stream, while this socket can
// still receive.
void LoopbackSocket::shutdownWrite() const { ::shutdown(fd_, SHUT_WR); }

void LoopbackSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close, such as the destructor's after an explicit one, do nothing.
    fd_ = -1;
}

void LoopbackSocket::closeWithReset() {
    if (fd_ < 0) return;
    linger immediate{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    close();
}

LoopbackListener::LoopbackListener(Family family, int receiveBuffer, std::uint16_t port) : family_(family) {
    fd_ = ::socket(family == Family::V4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) fail("socket");
    // Accepted sockets inherit the buffer size; it has to be set before the handshake.
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Lets a port be bound again while old connections of a closed listener linger in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = 0;
    sockaddr_storage address = loopbackAddress(family, port, length);
    // A constructor that throws does not run its own destructor, so the descriptor is closed here;
    // errno is saved because close may change it before fail reads it.
    auto failClosing = [this](const char* what) {
        const int error = errno;
        close();
        errno = error;
        fail(what);
    };
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) failClosing("bind");
    if (::listen(fd_, 8) != 0) failClosing("listen");
    // getsockname reads this as the room available and fills in the address bound, which is how
    // the port chosen for port 0 becomes known.
    length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) failClosing("getsockname");
    port_ = ntohs(family == Family::V4 ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

LoopbackListener::~LoopbackListener() { close(); }

std::string LoopbackListener::host() const { return family_ == Family::V4 ? "127.0.0.1" : "::1"; }

std::optional<LoopbackSocket> LoopbackListener::accept(std::chrono::milliseconds timeout) const {
    if (fd_ < 0 || !readableWithin(fd_, timeout)) return std::nullopt;
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return LoopbackSocket(fd);
}

LoopbackSocket LoopbackListener::connect() const {
    int fd = ::socket(family_ == Family::V4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("socket");
    // Owns the descriptor before connecting, so the exception from fail still closes it.
    LoopbackSocket client(fd);
    socklen_t length = 0;
    sockaddr_storage address = loopbackAddress(family_, port_, length);
    // The system completes the connection from the listen queue, so this returns without anyone
    // having called accept yet.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) fail("connect");
    return client;
}

void LoopbackListener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace testsupport
