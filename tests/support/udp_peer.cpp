/*
 * Opens real UDP sockets so that a test can play the other end of a datagram exchange. The sender,
 * the inbox and the port holder all get their descriptor from boundSocket, which returns a bound
 * socket or throws, and each closes it in its destructor. A test can take a number from
 * freeUdpPort, start its listener there, wait with udpPortBound and only then send, because a
 * datagram sent to an unbound port is lost.
 */
#include "tests/support/udp_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

sockaddr_in ipv4(const std::string& address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // inet_pton takes dotted numbers only and returns 0 for a host name, so "localhost" throws
    // here.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) throw std::runtime_error("bad address " + address);
    return where;
}

int boundSocket(const std::string& address, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no UDP socket");
    const sockaddr_in where = ipv4(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        // The text is taken before close, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port) + ": " + reason);
    }
    return fd;
}

bool listedInProcNetUdp(std::uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        // The local column is address and port in hexadecimal: "0100007F:0035" gives 0x35, port
        // 53.
        const auto colon = local.find(':');
        if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port) return true;
    }
    return false;
}

std::uint16_t localPort(int fd) {
    sockaddr_in where{};
    socklen_t size = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
    return ntohs(where.sin_port);
}

}  // namespace

std::uint16_t freeUdpPort() {
    // Port 0 lets the kernel choose, and binding the wildcard address makes it choose a port that
    // is free on every local address.
    const int fd = boundSocket("0.0.0.0", 0);
    const std::uint16_t port = localPort(fd);
    ::close(fd);
    return port;
}

bool udpPortBound(std::uint16_t port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!listedInProcNetUdp(port)) {
        // The table is read before the clock, so even a zero timeout gets one look.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

UdpSender::UdpSender(const std::string& source) : fd_(boundSocket(source, 0)) {}

UdpSender::~UdpSender() { ::close(fd_); }

void UdpSender::send(std::uint16_t port, std::string_view datagram) const {
    const sockaddr_in to = ipv4("127.0.0.1", port);
    if (::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(datagram.size()))
        throw std::runtime_error(std::string("sendto: ") + std::strerror(errno));
}

// fd_ is declared before port_ and so is initialised first; localPort needs the open socket.
UdpInbox::UdpInbox() : fd_(boundSocket("127.0.0.1", 0)), port_(localPort(fd_)) {}

UdpInbox::~UdpInbox() { ::close(fd_); }

std::string UdpInbox::next(std::chrono::milliseconds timeout) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return {};
    // recv cuts a datagram longer than 2048 bytes and drops the rest.
    char data[2048];
    const ssize_t n = ::recv(fd_, data, sizeof data, 0);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

PortHolder::PortHolder(std::uint16_t port) : fd_(boundSocket("0.0.0.0", port)) {}

PortHolder::~PortHolder() { ::close(fd_); }

}  // namespace testsupport
