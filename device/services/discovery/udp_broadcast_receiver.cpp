/*
 * Keeps one UDP socket that is opened by the first wait and reused by later ones. Each wait sets
 * the receive timeout, reads one datagram into the shared buffer and notes its sender. Failures
 * end in -1 with the reason in lastError_. A failed bind closes the socket, so the next wait
 * starts from the beginning, while a timeout leaves it open. Buffer and sender describe the latest
 * wait only.
 */
#include "device/services/discovery/udp_broadcast_receiver.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "tools/log/logger.hpp"

namespace orvanta {

namespace {

// The last error when no resolved entry gave a socket.
constexpr std::int32_t kNoSocket = 19;

std::string errorText(int error) { return std::generic_category().message(error); }

// Frees the whole address list on every return. unique_ptr skips the call for a null list, as
// after a failed lookup.
struct AddressListRelease {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListRelease>;

}  // namespace

UdpBroadcastRecevier::UdpBroadcastRecevier(const std::string& address, std::uint16_t port)
    : address_(address),
      port_(port),
      logger_(ventrix::getLogger(fmt::format("UdpBroadcastRecevier_{}", fmt::ptr(this)))) {
    logger_->info("address:{}, port: {}", address_, port_);
}

UdpBroadcastRecevier::~UdpBroadcastRecevier() { closeSocket(); }

// Can be called repeatedly; -1 marks that there is no socket and makes the next wait bind again.
void UdpBroadcastRecevier::closeSocket() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

// The error comes in as a value because later calls may change errno. The -1 lets waitForMessage
// return the result directly.
std::int32_t UdpBroadcastRecevier::fail(int error, const char* what) {
    lastError_ = error;
    logger_->error("{}: {}", what, errorText(error));
    return -1;
}

bool UdpBroadcastRecevier::bindSocket() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(address_.c_str(), std::to_string(port_).c_str(), &hints, &found);
    const AddressList entries(found);
    if (resolved != 0) {
        // EAI_SYSTEM means that the real reason is in errno; otherwise the lookup's own code is
        // stored.
        lastError_ = resolved == EAI_SYSTEM ? errno : resolved;
        logger_->error("getaddrinfo: {}", resolved == EAI_SYSTEM ? errorText(errno) : ::gai_strerror(resolved));
        return false;
    }
    // The first entry that yields a socket is used, and the same entry supplies the address for
    // bind, so the list must live until then.
    const addrinfo* entry = entries.get();
    for (; entry != nullptr; entry = entry->ai_next) {
        socket_ = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (socket_ >= 0) break;
    }
    if (socket_ < 0) {
        logger_->error("servinfo null");
        lastError_ = kNoSocket;
        return false;
    }
    const int on = 1;
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        // Saved before closeSocket(), since close may overwrite errno.
        const int error = errno;
        closeSocket();
        fail(error, "setsockopt SO_REUSEADDR");
        return false;
    }
    if (::bind(socket_, entry->ai_addr, entry->ai_addrlen) != 0) {
        const int error = errno;
        closeSocket();
        fail(error, "bind");
        return false;
    }
    return true;
}

std::int32_t UdpBroadcastRecevier::waitForMessage(std::int64_t timeoutMs) {
    logger_->info("{}", "orvanta::UdpBroadcastRecevier::waitForMessage");
    // Cleared first, so a failed wait cannot leave the previous sender in place.
    sender_.clear();
    if (socket_ < 0 && !bindSocket()) return -1;
    // The lower limit also matters because a receive timeout of zero would mean waiting without
    // end.
    if (timeoutMs < minimumTimeoutMs) {
        logger_->warn("timeout too small, setting to 10ms");
        timeoutMs = minimumTimeoutMs;
    }
    // 3800 ms becomes 3 s and 800000 microseconds; the second part must stay below one million.
    const timeval wait{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>(timeoutMs % 1000 * 1000)};
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return fail(errno, "setsockopt SO_RCVTIMEO");
    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    // Reads at most 1023 bytes, which leaves room for the zero byte; the rest of a longer datagram
    // is lost.
    const ssize_t received = ::recvfrom(socket_, buffer_.data(), bufferSize - 1, 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
    // An expired timeout arrives here too, as EAGAIN, and is reported like any other failure.
    if (received < 0) return fail(errno, "recvfrom");
    buffer_[static_cast<std::size_t>(received)] = '\0';
    // For another address family the sender stays empty.
    if (from.ss_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(from);
        if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) != nullptr) sender_ = text;
    }
    lastError_ = 0;
    return static_cast<std::int32_t>(received);
}

}  // namespace orvanta
