#pragma once
// Loopback TCP peers for tests: a listener on 127.0.0.1 or ::1 at a port the system picks, the
// accepted (or connected) sockets, and byte helpers with a timeout for any descriptor.
//
//     testsupport::LoopbackListener listener;                  // 127.0.0.1, port 0
//     SomeTransport io(listener.host(), listener.port());
//     io.open();
//     auto peer = listener.accept();                           // std::optional<LoopbackSocket>
//     ASSERT_TRUE(peer);
//     peer->write("\x06");                                    // the peer answers
//     auto bytes = peer->read(5, 500ms);                       // up to 5 bytes within 500 ms
//     peer->closeWithReset();                                  // the transport sees RST
//
// Nothing here throws once built; constructors throw std::runtime_error when the system
// refuses a socket.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

using Bytes = std::vector<std::uint8_t>;

// Reads from `fd` until `size` bytes arrived, the peer ended the stream, an error, or `timeout`.
Bytes readWithTimeout(int fd, std::size_t size, std::chrono::milliseconds timeout);
// Writes to `fd` until all bytes went out, an error, or `timeout`; returns the bytes written.
std::size_t writeWithTimeout(int fd, const void* data, std::size_t size, std::chrono::milliseconds timeout);
// True when `fd` has a byte to read, or the end of the stream, within `timeout`.
bool readableWithin(int fd, std::chrono::milliseconds timeout);

enum class Family { V4, V6 };

// One connected TCP socket, closed when destroyed.
class LoopbackSocket {
public:
    explicit LoopbackSocket(int fd) : fd_(fd) {}
    ~LoopbackSocket();
    LoopbackSocket(LoopbackSocket&& other) noexcept;
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept;

    int fd() const { return fd_; }
    // Hands the descriptor over; the object no longer closes it.
    int release();

    Bytes read(std::size_t size, std::chrono::milliseconds timeout = 1000ms) const;
    std::size_t write(const void* data, std::size_t size, std::chrono::milliseconds timeout = 1000ms) const;
    std::size_t write(std::string_view bytes, std::chrono::milliseconds timeout = 1000ms) const;
    std::size_t write(const Bytes& bytes, std::chrono::milliseconds timeout = 1000ms) const;

    // True when the other side ended its stream (read returns 0) within `timeout`.
    bool sawEndOfStream(std::chrono::milliseconds timeout = 1000ms) const;

    // True when the other side has reset the connection; sends one probe byte to find out,
    // so ask it once, at the end of a test.
    bool sawReset() const;

    void shutdownWrite() const;
    void close();
    // SO_LINGER with 0 s and close: the other side gets a reset instead of an end of stream.
    void closeWithReset();

private:
    int fd_;
};

class LoopbackListener {
public:
    // `receiveBuffer` > 0 sets SO_RCVBUF of the accepted sockets (a small one fills quickly
    // when the test peer never reads). `port` 0 lets the system pick a free one; another
    // value listens again on a port a closed listener had.
    explicit LoopbackListener(Family family = Family::V4, int receiveBuffer = 0, std::uint16_t port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // "127.0.0.1" or "::1".
    std::string host() const;
    std::uint16_t port() const { return port_; }

    // The next connection within `timeout`, or nothing.
    std::optional<LoopbackSocket> accept(std::chrono::milliseconds timeout = 2000ms) const;
    // A client socket connected to this listener (accept the other end separately).
    LoopbackSocket connect() const;
    // Stops listening: the port then refuses connections.
    void close();

private:
    Family family_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace testsupport
