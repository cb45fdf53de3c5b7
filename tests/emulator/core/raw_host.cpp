/*
 * Gives a test the host's end of a connection, so that it can send raw bytes and read answers in
 * either framing. What a call reads or writes passes through one ByteChannel, whose 0 for silence
 * and -1 for an ended stream become a short result in the reading methods. The two exchange
 * methods build on those readers: they send a framed request, read one answer and throw if it is
 * too short to cut DATA from. Checksums of answers are not verified here, so a test that cares
 * compares the whole frame.
 */
#include "tests/emulator/core/raw_host.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/loopback.hpp"
#include "tests/support/scripted_peer.hpp"

namespace emutest {

namespace {

// Owns the descriptor and closes it on destruction. Sockets and terminals share it because plain
// read() serves both.
class FdChannel : public ByteChannel {
public:
    explicit FdChannel(int fd) : fd_(fd) {}
    ~FdChannel() override { ::close(fd_); }
    bool write(const std::uint8_t* data, std::size_t size) override {
        return testsupport::writeWithTimeout(fd_, data, size, 2000ms) == size;
    }
    long readSome(std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) override {
        if (!testsupport::readableWithin(fd_, timeout)) return 0;
        ssize_t n = ::read(fd_, data, size);
        // read() gives 0 at end of stream, but 0 means silence to the callers of readSome, so both
        // the end and an error become -1.
        return n > 0 ? static_cast<long>(n) : -1;
    }

private:
    int fd_;
};

}  // namespace

RawHost RawHost::tcp(const std::string& host, std::uint16_t port) {
    bool v6 = host.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int r;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (r != 0) {
        ::close(fd);
        throw std::runtime_error("connect to " + host + " failed");
    }
    // Sends small writes such as a lone ENQ at once instead of holding them until earlier data is
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return RawHost(std::make_unique<FdChannel>(fd));
}

RawHost RawHost::serial(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    // Raw mode stops the terminal from echoing, waiting for whole lines or acting on control
    // values; 0x13, a command code in these tests, would otherwise count as XOFF. Starting from
    // the current attributes keeps the line speed.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return RawHost(std::make_unique<FdChannel>(fd));
}

void RawHost::send(const Bytes& bytes) const {
    if (!channel_->write(bytes.data(), bytes.size())) throw std::runtime_error("write failed");
}

Bytes RawHost::read(std::size_t size, std::chrono::milliseconds timeout) const {
    Bytes out(size);
    std::size_t got = 0;
    // One deadline covers the whole read, so bytes that trickle in do not extend it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        long n = channel_->readSome(out.data() + got, size - got, left);
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

Bytes RawHost::drain(std::chrono::milliseconds quiet) const {
    Bytes all;
    std::uint8_t chunk[256];
    for (;;) {
        // The quiet period starts anew after each chunk, so a steady stream keeps this going.
        // Silence and the end of the stream finish it alike.
        long n = channel_->readSome(chunk, sizeof chunk, quiet);
        if (n <= 0) break;
        all.insert(all.end(), chunk, chunk + n);
    }
    return all;
}

bool RawHost::sawEnd(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t chunk[256];
    while (std::chrono::steady_clock::now() < deadline) {
        // Bytes that arrive while waiting for the end are discarded, so read any expected answer
        // first.
        if (channel_->readSome(chunk, sizeof chunk, 50ms) < 0) return true;
    }
    return false;
}

// The timeout applies to each partial read, not to the answer as a whole. A lone NAK comes back as
// one byte, after the wait for STX and LEN has run out.
Bytes RawHost::readV1Answer(std::chrono::milliseconds timeout) const {
    Bytes frame = read(1, timeout);
    if (frame.size() == 1 && frame[0] == 0xFF) {
        Bytes next = read(1, timeout);
        frame.insert(frame.end(), next.begin(), next.end());
    }
    Bytes head = read(2, timeout);  // STX LEN
    frame.insert(frame.end(), head.begin(), head.end());
    if (head.size() < 2) return frame;
    // LEN counts DATA alone and the LRC adds one: in 06 02 02 FC 00 FE, three bytes follow the LEN
    // of 2.
    Bytes rest = read(head[1] + 1u, timeout);
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

Bytes RawHost::v1Exchange(const Bytes& data) const {
    send(v1Frame(data));
    Bytes frame = readV1Answer();
    send({0x06});
    std::size_t skip = !frame.empty() && frame[0] == 0xFF ? 1 : 0;
    if (frame.size() < skip + 4) throw std::runtime_error("short V1 answer");
    // With FF 06 02 03 13 00 01 11, skip is 1, so four leading bytes and the LRC go and 13 00 01
    // remains.
    return Bytes(frame.begin() + static_cast<long>(skip + 3), frame.end() - 1);
}

Bytes RawHost::readV2Packet(std::chrono::milliseconds timeout) const {
    Bytes start;
    do {
        start = read(1, timeout);
    } while (!start.empty() && start[0] != 0x8F);
    if (start.empty()) return {};
    Bytes body;
    bool escaped = false;
    // LEN is little-endian and covers SEQ and DATA; its own two bytes and the CRC add four. 03 00
    // 01 00 FC 7D E6 has LEN 3 and seven bytes. The size test comes first so that LEN is not read
    // before it is there.
    while (body.size() < 2 || body.size() < (body[0] | body[1] << 8) + 4u) {
        Bytes b = read(1, timeout);
        if (b.empty()) return body;
        if (escaped) {
            // 9F 81 stands for a literal 8F and 9F 83 for a literal 9F, so the count above is of
            // unstuffed bytes.
            body.push_back(b[0] == 0x81 ? 0x8F : 0x9F);
            escaped = false;
        } else if (b[0] == 0x9F) {
            escaped = true;
        } else {
            body.push_back(b[0]);
        }
    }
    return body;
}

Bytes RawHost::v2Exchange(std::uint16_t seq, const Bytes& data, std::uint16_t* answerSeq) const {
    send(v2Packet(seq, data));
    Bytes body = readV2Packet();
    // Six bytes are LEN, SEQ and CRC around empty DATA. The answer's SEQ is handed back, not
    // compared with the one sent.
    if (body.size() < 6) throw std::runtime_error("short V2 answer");
    if (answerSeq) *answerSeq = static_cast<std::uint16_t>(body[2] | body[3] << 8);
    return Bytes(body.begin() + 4, body.end() - 2);
}

Bytes hex(const std::string& text) { return orvanta::test::hexBytes(text); }

}  // namespace emutest
