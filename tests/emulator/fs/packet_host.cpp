/*
 * Plays the host over a loopback TCP connection: each exchange numbers and sends one packet, then
 * reads bytes until a whole answer has been unstuffed, and checks its number and checksum.
 * Requests go strictly one at a time, because an answer is compared with the number sent last.
 * Trouble is reported as a test failure and not thrown, so callers should check the size of what
 * they get.
 */
#include "tests/emulator/fs/packet_host.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/wire_frames.hpp"

namespace emubench {

// Starts one below the first number because exchange() increments before sending. For 0 it wraps
// to 65535 and back.
PacketHost::PacketHost(std::uint16_t port, std::uint16_t firstSequence)
    : seq_(static_cast<std::uint16_t>(firstSequence - 1)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "connect";
}

PacketHost::~PacketHost() { ::close(fd_); }

Bytes PacketHost::exchange(const Bytes& data) {
    ++seq_;
    const Bytes wire = testsupport::v2Packet(seq_, data);
    EXPECT_EQ(::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
    return readAnswer();
}

bool PacketHost::readByte(std::uint8_t& b) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return false;
    return ::recv(fd_, &b, 1, 0) == 1;
}

// Only an orderly end gives true. A byte still waiting is consumed and gives false.
bool PacketHost::sawEnd() {
    std::uint8_t b = 0;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1 && ::recv(fd_, &b, 1, 0) == 0;
}

Bytes PacketHost::readAnswer() {
    std::uint8_t b = 0;
    while (readByte(b) && b != 0x8F) {
    }
    Bytes body;
    bool escaped = false;
    while (readByte(b)) {
        if (escaped) {
            // 9F 81 stands for 8F, and 9F with another byte for 9F.
            body.push_back(b == 0x81 ? 0x8F : 0x9F);
            escaped = false;
        } else if (b == 0x9F) {
            escaped = true;
            continue;
        } else {
            body.push_back(b);
        }
        // The length counts the sequence number and DATA, but not itself or the checksum. For the
        // answer FF 41 00 it is 5, and the body is complete at 5 + 4 = 9 unstuffed bytes.
        if (body.size() >= 2 && body.size() == static_cast<std::size_t>(body[0] | body[1] << 8) + 4u) break;
    }
    if (body.size() < 6) {
        ADD_FAILURE() << "no answer packet";
        return {};
    }
    EXPECT_EQ(body[2] | body[3] << 8, seq_);
    std::uint16_t crc = testsupport::crc16(Bytes(body.begin(), body.end() - 2));
    EXPECT_EQ(crc, body[body.size() - 2] | body[body.size() - 1] << 8);
    return Bytes(body.begin() + 4, body.end() - 2);
}

}  // namespace emubench
