#pragma once
// UDP peers for tests, on loopback only: free ports, the wait until a listener has bound its
// port, a sender of datagrams to 127.0.0.1, a receiver on 127.0.0.1, and a port kept busy.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

using namespace std::chrono_literals;

// A UDP port nobody is bound to on any local address right now.
std::uint16_t freeUdpPort();

// True when some socket is bound to UDP `port` within `timeout` (read from /proc/net/udp, so
// that looking never takes the port away from the listener).
bool udpPortBound(std::uint16_t port, std::chrono::milliseconds timeout = 5000ms);

// Sends datagrams from `source` (a loopback address) to 127.0.0.1.
class UdpSender {
public:
    explicit UdpSender(const std::string& source = "127.0.0.1");
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    void send(std::uint16_t port, std::string_view datagram) const;

private:
    int fd_;
};

// A UDP socket on 127.0.0.1 at a port the system picks.
class UdpInbox {
public:
    UdpInbox();
    ~UdpInbox();
    UdpInbox(const UdpInbox&) = delete;
    UdpInbox& operator=(const UdpInbox&) = delete;

    std::uint16_t port() const { return port_; }
    // The next datagram within `timeout`, or empty.
    std::string next(std::chrono::milliseconds timeout = 2000ms) const;

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// A UDP socket bound to 0.0.0.0:`port` without SO_REUSEADDR, as a program that keeps the port
// to itself would hold it.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

private:
    int fd_;
};

}  // namespace testsupport
