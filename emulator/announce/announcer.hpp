#pragma once
// A register's announcement of itself on the network: the same datagram, sent again and again
// to one UDP address, naming the TCP endpoint where the register can be reached.
//
//     auto tcp = emu.listenTcp();
//     auto announcer = emu.announce(tcp, {"127.0.0.1", 16327, 1000ms});
//     ... announcer->sent() datagrams so far; the destructor stops it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "emulator/session/link.hpp"

namespace orvanta::emulator {

struct AnnounceTarget {
    std::string host;  // a numeric IPv4 or IPv6 address
    std::uint16_t port = 0;
    std::chrono::milliseconds period{1000};
};

// "HOST:PORT[/MS]" (an IPv6 host in brackets); empty when the text is not of that form, the
// port is 0 or the period is 0.
std::optional<AnnounceTarget> parseAnnounceTarget(std::string_view text);

class Announcer {
public:
    // "KKT SN <serial>; IP <address>; port <port>".
    static std::string announcement(std::uint64_t serialNumber, const std::string& address, std::uint16_t port);

    // Sends `datagram` to the target at once and then once every period, on a thread of its own.
    // Throws std::runtime_error when the target is not a numeric address or no socket is made.
    Announcer(std::string datagram, AnnounceTarget target);
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    void stop();
    // Datagrams handed to the system so far.
    std::size_t sent() const { return sent_.load(); }
    const std::string& datagram() const { return datagram_; }

private:
    void run();

    std::string datagram_;
    AnnounceTarget target_;
    int socket_ = -1;
    std::atomic<std::size_t> sent_{0};
    StopSignal stop_;
    std::thread thread_;
};

}  // namespace orvanta::emulator
