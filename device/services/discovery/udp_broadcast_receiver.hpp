#pragma once
// Receives the UDP datagrams that registers broadcast to announce themselves.
//
// One receiver is one socket, made, given SO_REUSEADDR and bound at the first receive and
// closed with the receiver: datagrams that arrive between two receives wait in the socket's
// queue instead of being lost while no socket is bound.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace orvanta {

class UdpBroadcastRecevier {
public:
    // One byte more than a datagram is read with, for the terminating zero.
    static constexpr std::size_t bufferSize = 1024;
    // Every receive waits at least this long.
    static constexpr std::int64_t minimumTimeoutMs = 10;

    UdpBroadcastRecevier(const std::string& address, std::uint16_t port);
    ~UdpBroadcastRecevier();
    UdpBroadcastRecevier(const UdpBroadcastRecevier&) = delete;
    UdpBroadcastRecevier& operator=(const UdpBroadcastRecevier&) = delete;

    // Waits up to `timeoutMs` for one datagram: its byte count (the buffer then holds it and a
    // zero byte), or -1 with the reason in lastError() and the log.
    std::int32_t waitForMessage(std::int64_t timeoutMs);

    const std::array<char, bufferSize>& buffer() const { return buffer_; }
    // 0 after a good receive, the errno of a failed system call, 19 when no socket was made.
    std::int32_t lastError() const { return lastError_; }
    // The dotted IPv4 address the last datagram came from; empty when it came from no IPv4 sender.
    const std::string& sender() const { return sender_; }

private:
    bool bindSocket();
    void closeSocket();
    std::int32_t fail(int error, const char* what);

    std::int32_t lastError_ = 0;
    std::string address_;
    std::uint16_t port_;
    std::array<char, bufferSize> buffer_{};
    std::shared_ptr<spdlog::logger> logger_;
    int socket_ = -1;
    std::string sender_;
};

}  // namespace orvanta
