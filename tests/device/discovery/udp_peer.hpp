#pragma once
// The network side of the discovery tests, on loopback only: free UDP ports, a sender of
// datagrams to 127.0.0.1, and the wait until a listener has bound its port.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace discoverytest {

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

}  // namespace discoverytest
