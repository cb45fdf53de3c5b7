// The emulator's announcements of itself: the datagram, its period, and the target text of
// the program's --announce.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator/emulator.hpp"

namespace emutest {
namespace {

using namespace std::chrono_literals;
using orvanta::emulator::AnnounceTarget;
using orvanta::emulator::Announcer;
using orvanta::emulator::Emulator;
using orvanta::emulator::parseAnnounceTarget;

// A UDP socket on 127.0.0.1 at a port the system picks.
class UdpInbox {
public:
    UdpInbox() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof where;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&where), size), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &size);
        port_ = ntohs(where.sin_port);
    }
    ~UdpInbox() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // The next datagram within `timeout`, or empty.
    std::string next(std::chrono::milliseconds timeout = 2000ms) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return {};
        char data[2048];
        const ssize_t n = ::recv(fd_, data, sizeof data, 0);
        return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

TEST(EmulatorAnnouncer, SendsItsTcpEndpointAgainEveryPeriod) {
    Emulator emulator;
    const auto tcp = emulator.listenTcp();
    UdpInbox inbox;
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", inbox.port(), 20ms});
    const std::string expected = "KKT SN 12345678; IP 127.0.0.1; port " + std::to_string(tcp.port);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inbox.next(), expected) << i;
    EXPECT_GE(announcer->sent(), 3u);
}

TEST(EmulatorAnnouncer, StopsWhenDestroyed) {
    UdpInbox inbox;
    {
        Announcer announcer("hello", {"127.0.0.1", inbox.port(), 10ms});
        EXPECT_EQ(inbox.next(), "hello");
    }
    while (!inbox.next(50ms).empty()) {
    }
    EXPECT_EQ(inbox.next(100ms), "");
}

TEST(EmulatorAnnouncer, NeedsANumericTarget) {
    EXPECT_THROW(Announcer("x", {"localhost", 9, 10ms}), std::runtime_error);
}

TEST(EmulatorAnnouncer, ReadsTheTargetText) {
    struct Case {
        const char* text;
        std::optional<AnnounceTarget> target;
    };
    const Case cases[] = {
        {"127.0.0.1:16327", AnnounceTarget{"127.0.0.1", 16327, 1000ms}},
        {"127.0.0.1:5000/250", AnnounceTarget{"127.0.0.1", 5000, 250ms}},
        {"[::1]:7/5", AnnounceTarget{"::1", 7, 5ms}},
        {"127.0.0.1", std::nullopt},
        {":5", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:70000", std::nullopt},
        {"127.0.0.1:5/0", std::nullopt},
        {"127.0.0.1:5/x", std::nullopt},
        {"127.0.0.1:5x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseAnnounceTarget(c.text);
        ASSERT_EQ(got.has_value(), c.target.has_value());
        if (!got) continue;
        EXPECT_EQ(got->host, c.target->host);
        EXPECT_EQ(got->port, c.target->port);
        EXPECT_EQ(got->period, c.target->period);
    }
}

}  // namespace
}  // namespace emutest
