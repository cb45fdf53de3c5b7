// A session, a receipt and its read-back over the packet framing on a real TCP connection,
// with the host side written here from the packet layout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include "emulator/emulator.hpp"
#include "tests/emulator/fs/fs_bench.hpp"

namespace fstest {
namespace {

using namespace std::chrono_literals;
using orvanta::emulator::Disposition;
using orvanta::emulator::Emulator;
using orvanta::emulator::EmulatorSettings;
using orvanta::emulator::Framing;

class PacketHost {
public:
    explicit PacketHost(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "connect";
    }
    ~PacketHost() { ::close(fd_); }

    // Sends DATA as packet `seq` and returns the DATA of the answer.
    Bytes exchange(const Bytes& data) {
        ++seq_;
        Bytes body{static_cast<std::uint8_t>(data.size() + 2), static_cast<std::uint8_t>((data.size() + 2) >> 8),
                   static_cast<std::uint8_t>(seq_), static_cast<std::uint8_t>(seq_ >> 8)};
        body.insert(body.end(), data.begin(), data.end());
        std::uint16_t crc = crc16(body);
        body.push_back(static_cast<std::uint8_t>(crc));
        body.push_back(static_cast<std::uint8_t>(crc >> 8));
        Bytes wire{0x8F};
        for (std::uint8_t b : body) {
            if (b == 0x8F) wire.insert(wire.end(), {0x9F, 0x81});
            else if (b == 0x9F) wire.insert(wire.end(), {0x9F, 0x83});
            else wire.push_back(b);
        }
        EXPECT_EQ(::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
        return readAnswer();
    }

private:
    static std::uint16_t crc16(const Bytes& b) {
        boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
        crc.process_bytes(b.data(), b.size());
        return crc.checksum();
    }

    bool readByte(std::uint8_t& b) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return false;
        return ::recv(fd_, &b, 1, 0) == 1;
    }

    Bytes readAnswer() {
        std::uint8_t b = 0;
        while (readByte(b) && b != 0x8F) {
        }
        Bytes body;
        bool escaped = false;
        while (readByte(b)) {
            if (escaped) {
                body.push_back(b == 0x81 ? 0x8F : 0x9F);
                escaped = false;
            } else if (b == 0x9F) {
                escaped = true;
                continue;
            } else {
                body.push_back(b);
            }
            if (body.size() >= 2 && body.size() == static_cast<std::size_t>(body[0] | body[1] << 8) + 4u) break;
        }
        if (body.size() < 6) {
            ADD_FAILURE() << "no answer packet";
            return {};
        }
        EXPECT_EQ(body[2] | body[3] << 8, seq_);
        std::uint16_t crc = crc16(Bytes(body.begin(), body.end() - 2));
        EXPECT_EQ(crc, body[body.size() - 2] | body[body.size() - 1] << 8);
        return Bytes(body.begin() + 4, body.end() - 2);
    }

    int fd_ = -1;
    std::uint16_t seq_ = 0;
};

std::string amounts(std::initializer_list<std::uint64_t> first, std::size_t count) {
    std::string s;
    for (auto v : first) s += le(v, 5);
    for (std::size_t i = first.size(); i < count; ++i) s += le(0, 5);
    return s;
}

TEST(FsOverPackets, SessionReceiptAndItsDocumentReadBack) {
    EmulatorSettings settings;
    settings.framing = Framing::V2;
    Emulator emulator(settings);
    auto endpoint = emulator.listenTcp();
    PacketHost host(endpoint.port);

    EXPECT_EQ(hexOf(host.exchange(hex("FF 41 " + PW))), "FF 41 00");
    emulator.model().with([](RegisterState& s) { return orvanta::emulator::fsCompleteOpenSession(s); });
    std::string item = "FF 46 " + PW + "01 " + le(1000000, 6) + le(12345, 5) + le(12345, 5) + le(0, 5) + "01 01 04 01 ";
    // 0x8F and 0x9F in the text travel stuffed both ways.
    EXPECT_EQ(hexOf(host.exchange(hex(item + "8F 9F 41"))), "FF 46 00");
    EXPECT_EQ(hexOf(host.exchange(hex(item + "42"))), "FF 46 00");
    Bytes closed = host.exchange(hex("FF 45 " + PW + amounts({20000, 5000}, 16) + "00 " + amounts({}, 6) + "01"));
    ASSERT_EQ(closed.size(), 3u + 13);
    EXPECT_EQ(hexOf(Bytes(closed.begin(), closed.begin() + 12)), "FF 45 00 36 01 00 00 00 03 00 00 00");

    Bytes head = host.exchange(hex("FF 3A " + PW + "03 00 00 00"));
    ASSERT_EQ(head.size(), 7u);
    std::size_t length = head[5] | head[6] << 8, read = 0;
    for (int i = 0; i < 50 && read < length; ++i) {
        Bytes block = host.exchange(hex("FF 3B " + PW));
        ASSERT_EQ(block[2], 0);
        read += block.size() - 3;
    }
    EXPECT_EQ(read, length);
    EXPECT_EQ(hexOf(host.exchange(hex("FF 3B " + PW))), "FF 3B 08");

    auto journal = emulator.waitForJournal(0, 2s);
    ASSERT_TRUE(journal);
    auto requests = journal->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[1].code, 0xFF46);
    EXPECT_EQ(requests[1].disposition, Disposition::Executed);
    EXPECT_EQ(requests.back().result, 0x08);
}

}  // namespace
}  // namespace fstest
