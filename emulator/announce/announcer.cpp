#include "emulator/announce/announcer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace orvanta::emulator {

namespace {

// The whole text has to be the number: 80x stops short of the end, an empty text is no number, and
// 70000 does not fit a 16-bit N.
template <class N>
bool wholeNumber(std::string_view text, N& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// The target as a socket address; the family is AF_UNSPEC when the host is not numeric.
sockaddr_storage socketAddress(const AnnounceTarget& target, socklen_t& size) {
    sockaddr_storage where{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(where);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(where);
    if (::inet_pton(AF_INET, target.host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(target.port);
        size = sizeof v4;
    } else if (::inet_pton(AF_INET6, target.host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(target.port);
        size = sizeof v6;
    }
    return where;
}

}  // namespace

std::optional<AnnounceTarget> parseAnnounceTarget(std::string_view text) {
    AnnounceTarget target;
    // The period comes off first, then the last colon splits host and port: [::1]:16327/500 gives
    // 500 ms, port 16327 and the host ::1. Whether the host is numeric is left to the constructor.
    if (const auto slash = text.rfind('/'); slash != std::string_view::npos) {
        std::uint32_t ms = 0;
        if (!wholeNumber(text.substr(slash + 1), ms) || ms == 0) return std::nullopt;
        target.period = std::chrono::milliseconds(ms);
        text = text.substr(0, slash);
    }
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || !wholeNumber(text.substr(colon + 1), target.port) || target.port == 0)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return std::nullopt;
    target.host = std::string(host);
    return target;
}

std::string Announcer::announcement(std::uint64_t serialNumber, const std::string& address, std::uint16_t port) {
    return "KKT SN " + std::to_string(serialNumber) + "; IP " + address + "; port " + std::to_string(port);
}

Announcer::Announcer(std::string datagram, AnnounceTarget target)
    : datagram_(std::move(datagram)), target_(std::move(target)) {
    socklen_t size = 0;
    const sockaddr_storage where = socketAddress(target_, size);
    if (where.ss_family == AF_UNSPEC) throw std::runtime_error("announce target is not a numeric address: " + target_.host);
    socket_ = ::socket(where.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) throw std::runtime_error(std::string("no announce socket: ") + std::strerror(errno));
    // Connected, so that every send goes to the one target without naming it again.
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&where), size) != 0) {
        // Saved first because close may overwrite errno. The destructor does not run when a
        // constructor throws, so the socket is closed here.
        const int error = errno;
        ::close(socket_);
        throw std::runtime_error("cannot announce to " + target_.host + ": " + std::strerror(error));
    }
    thread_ = std::thread([this] { run(); });
}

Announcer::~Announcer() {
    // The join comes before the close, or run() could send on a closed descriptor.
    stop();
    ::close(socket_);
}

void Announcer::stop() {
    stop_.trigger();
    // Not joinable after the first join, so the destructor may follow an explicit stop().
    if (thread_.joinable()) thread_.join();
}

void Announcer::run() {
    do {
        // A datagram the listener refuses (nobody bound yet) is simply gone, as on a real network.
        if (::send(socket_, datagram_.data(), datagram_.size(), MSG_NOSIGNAL) >= 0) ++sent_;
    } while (stop_.sleepFor(target_.period));
}

}  // namespace orvanta::emulator
