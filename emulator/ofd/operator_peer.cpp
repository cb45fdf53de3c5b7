/*
 * Plays the operator's server: it listens on a TCP port, records the message each connection
 * brings and answers it as the current mode asks, in full, spoilt or not at all. One accept thread
 * opens and closes the listening socket to follow the mode and starts a thread for each connection
 * it keeps. Settings, sessions and records are shared under mutex_, and changed_ wakes callers
 * that wait for a mode or a message. While the accept thread runs, it alone changes acceptor_,
 * which is why it may poll and accept on it without the lock. Stopping joins that thread first and
 * the sessions after it.
 */
#include "emulator/ofd/operator_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvanta::emulator {

namespace {

using namespace std::chrono_literals;

struct ModeName {
    std::string_view name;
    OperatorMode mode;
};

// Serves lookups in both directions. A mode left out of this list could not be chosen by name, and
// operatorModeName would return an empty view for it.
constexpr std::array<ModeName, 6> MODE_NAMES{{
    {"whole", OperatorMode::Whole},
    {"short-body", OperatorMode::ShortBody},
    {"long-body", OperatorMode::LongBody},
    {"silent", OperatorMode::Silent},
    {"close", OperatorMode::CloseAtOnce},
    {"not-listening", OperatorMode::NotListening},
}};

// How often the accept thread looks whether it should listen or not.
constexpr auto ACCEPT_POLL = 20ms;
// How long a connection may stay without its first byte.
constexpr auto FIRST_BYTE_WAIT = 30s;
// How much of a message an echoing answer carries: the document's number in the emulated storage.
constexpr std::size_t ECHOED_HEAD = 4;

// A listening socket on host:port, or -1 with `error` set.
int listenOn(const std::string& host, std::uint16_t port, std::string& error) {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    // inet_pton takes numeric addresses only, so a host name such as "localhost" ends in the error
    // below.
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address); ::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
               ::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
        family = AF_INET6;
    } else {
        error = "bad listen address: " + host;
        return -1;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // Lets the same port be bound again while earlier connections on it are still winding down, as
    // happens when the mode leaves NotListening.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Keeps a socket on "::" from claiming the IPv4 side of the port as well.
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // Read before close, which may overwrite errno.
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Asks the socket itself, because with a requested port of 0 the system picks one.
std::uint16_t localPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Reads and drops whatever comes until the host closes or the peer stops.
void holdUntilClosed(Link& link) {
    std::uint8_t sink[4096];
    for (;;) {
        std::size_t got = 0;
        // A read that times out after its second just starts the next round; only Closed ends the
        // loop.
        if (link.read(sink, sizeof sink, got, 1s) == Link::ReadStatus::Closed) return;
    }
}

}  // namespace

std::optional<OperatorMode> operatorModeNamed(std::string_view name) {
    for (const auto& entry : MODE_NAMES)
        if (entry.name == name) return entry.mode;
    return std::nullopt;
}

std::string_view operatorModeName(OperatorMode mode) {
    for (const auto& entry : MODE_NAMES)
        if (entry.mode == mode) return entry.name;
    return {};
}

OperatorPeer::OperatorPeer(const std::string& host, std::uint16_t port) : host_(host) {
    std::string error;
    // Listening starts in the constructor's own thread, so a host can connect as soon as the
    // object exists, and a failure throws before there is a thread to join.
    acceptor_ = listenOn(host, port, error);
    if (acceptor_ < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + error);
    // Must be set before the thread starts: the accept loop reopens the socket on this port, which
    // keeps uri() valid even if port 0 was asked for.
    port_ = localPort(acceptor_);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

OperatorPeer::~OperatorPeer() { stop(); }

std::string OperatorPeer::uri() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "ofd://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void OperatorPeer::setMode(OperatorMode mode) {
    std::unique_lock lock(mutex_);
    settings_.mode = mode;
    const bool listening = mode != OperatorMode::NotListening;
    // Waits until the accept thread has opened or closed the socket, so that a connection tried
    // after the return meets the new mode. The wait is limited because reopening fails for as long
    // as the port is taken; the mode stays set in that case too.
    changed_.wait_for(lock, 2s, [&] { return stopped_ || (acceptor_ >= 0) == listening; });
}

OperatorMode OperatorPeer::mode() const {
    std::lock_guard lock(mutex_);
    return settings_.mode;
}

void OperatorPeer::setBodySize(std::size_t size) {
    std::lock_guard lock(mutex_);
    // The header gives the body length in two bytes, so a larger size could not be announced.
    settings_.bodySize = std::min<std::size_t>(size, 0xFFFF);
}

void OperatorPeer::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    settings_.delay = delay;
}

void OperatorPeer::setEchoHead(bool on) {
    std::lock_guard lock(mutex_);
    settings_.echoHead = on;
}

void OperatorPeer::setQuietGap(std::chrono::milliseconds gap) {
    std::lock_guard lock(mutex_);
    settings_.quietGap = gap;
}

// Returns a copy, so a session works on one consistent set of values without holding the lock
// while it waits or sends.
OperatorPeer::Settings OperatorPeer::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

Bytes OperatorPeer::answer(std::size_t bodySize) {
    Bytes out(HEADER_SIZE + bodySize);
    // A header as the operator's server sends it: its signature, versions, the storage's
    // number, the body's length, flags and check value.
    const std::uint8_t signature[] = {0x2A, 0x08, 0x41, 0x0A, 0x81, 0xA2, 0x01, 0x20};
    std::memcpy(out.data(), signature, sizeof signature);
    std::memcpy(out.data() + 8, "9999078900012345", 16);
    // Low byte first: a body of 300 bytes (0x012C) is written as 0x2C, 0x01.
    out[LENGTH_OFFSET] = static_cast<std::uint8_t>(bodySize & 0xFF);
    out[LENGTH_OFFSET + 1] = static_cast<std::uint8_t>(bodySize >> 8);
    // A fixed pattern that depends on the position alone: 7, 38, 69 and so on, cut to a byte, so
    // position 9 (286) holds 30.
    for (std::size_t i = 0; i < bodySize; ++i) out[HEADER_SIZE + i] = static_cast<std::uint8_t>(i * 31 + 7);
    return out;
}

Bytes OperatorPeer::answer(std::size_t bodySize, const Bytes& message) {
    Bytes out = answer(bodySize);
    // Bounded by all three sizes: a body of 2 bytes takes 2 bytes of the message, and an empty
    // body leaves the header untouched.
    const std::size_t head = std::min({ECHOED_HEAD, message.size(), bodySize});
    std::copy_n(message.begin(), head, out.begin() + HEADER_SIZE);
    return out;
}

// Holds fewer messages than messages() when an answer was cut short, withheld or could not be
// sent.
std::vector<Bytes> OperatorPeer::acknowledged() const {
    std::lock_guard lock(mutex_);
    return acknowledged_;
}

std::vector<Bytes> OperatorPeer::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t OperatorPeer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// The count is the total since the peer was made, not the number of new messages. Other events
// notify changed_ too, hence the condition; false means the time ran out first.
bool OperatorPeer::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

void OperatorPeer::stop() {
    {
        std::lock_guard lock(mutex_);
        // A repeated call, such as the destructor's after an explicit stop, does nothing.
        if (stopped_) return;
        stopped_ = true;
        changed_.notify_all();
    }
    stop_.trigger();
    // Joined before the sessions are collected: after this no session can be added and nobody else
    // uses acceptor_.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::list<Session> sessions;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it, because a finishing session needs mutex_
        // to set its done mark and would otherwise wait forever. Swapping lists leaves the
        // elements where they are, so the threads' references hold.
        sessions.swap(sessions_);
    }
    for (auto& session : sessions) session.thread.join();
    if (acceptor_ >= 0) ::close(acceptor_);
    acceptor_ = -1;
}

void OperatorPeer::reapSessions() {
    std::list<Session> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            // Taken before the splice, after which the iterator belongs to the other list.
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), sessions_, it);
            it = next;
        }
    }
    for (auto& session : finished) session.thread.join();
}

void OperatorPeer::acceptLoop() {
    while (!stop_.triggered()) {
        // Runs every round, so finished threads do not pile up until stop.
        reapSessions();
        {
            std::lock_guard lock(mutex_);
            const bool listening = settings_.mode != OperatorMode::NotListening;
            if (listening && acceptor_ < 0) {
                std::string ignored;
                acceptor_ = listenOn(host_, port_, ignored);  // tried again at the next round when taken
            } else if (!listening && acceptor_ >= 0) {
                ::close(acceptor_);
                acceptor_ = -1;
            }
            changed_.notify_all();
        }
        // poll skips a negative descriptor, so with no listening socket it watches the stop signal
        // alone, and the timeout brings the loop back to check the mode.
        pollfd p[2] = {{acceptor_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(ACCEPT_POLL.count())) <= 0) continue;
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(acceptor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Held until session.thread is assigned. The new thread needs the same lock to set done,
        // so it cannot be marked finished before that.
        std::lock_guard lock(mutex_);
        ++connections_;
        // Such a connection is counted but never read, so it adds nothing to messages().
        if (settings_.mode == OperatorMode::CloseAtOnce) {
            ::close(fd);
            continue;
        }
        // The thread keeps a reference to this element, so the container has to be one whose
        // elements never move, as a list is.
        auto& session = sessions_.emplace_back();
        session.thread = std::thread([this, fd, &session] {
            serve(fd);
            std::lock_guard done(mutex_);
            session.done = true;
        });
    }
}

void OperatorPeer::serve(int fd) {
    FdLink link(fd, FdLink::Kind::Socket, stop_, true);
    Bytes message;
    std::uint8_t buffer[4096];
    std::size_t got = 0;
    auto status = link.read(buffer, sizeof buffer, got, FIRST_BYTE_WAIT);
    // A connection that closes or stays quiet before its first byte leaves no message behind.
    if (status != Link::ReadStatus::Data) return;
    message.insert(message.end(), buffer, buffer + got);
    // The quiet gap is fixed at the first bytes; changing it later affects only other connections.
    const Settings atStart = settings();
    for (;;) {
        status = link.read(buffer, sizeof buffer, got, atStart.quietGap);
        // The end of a message is judged by silence and not by a length: a host that pauses longer
        // than the gap has its message cut there, and what it sends afterwards is dropped by
        // holdUntilClosed.
        if (status != Link::ReadStatus::Data) break;
        message.insert(message.end(), buffer, buffer + got);
    }
    // The answer is the one set when the message arrived: a test that sees the message and
    // then changes the mode changes it for the next message, never for this one.
    const Settings now = settings();
    {
        // Recorded before the delay and the answer, so waitForMessages can return while the host
        // is still waiting for its reply.
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        changed_.notify_all();
    }
    // The host has already gone: its message stays recorded but is neither answered nor
    // acknowledged.
    if (status == Link::ReadStatus::Closed) return;

    if (now.delay > 0ms && !stop_.sleepFor(now.delay)) return;
    Bytes reply = now.echoHead ? answer(now.bodySize, message) : answer(now.bodySize);
    bool whole = true;
    switch (now.mode) {
        case OperatorMode::Whole:
            break;
        case OperatorMode::ShortBody:
            // The header still announces the full length: with a body size of 100 only 50 bytes
            // follow it.
            reply.resize(HEADER_SIZE + now.bodySize / 2);
            whole = false;
            break;
        case OperatorMode::LongBody:
            // The announced length stays as it was, so these bytes lie beyond the body. The answer
            // itself is complete, so the message still counts as acknowledged.
            reply.resize(reply.size() + EXTRA_BYTES, 0xEE);
            break;
        case OperatorMode::Silent:
        // This mode and the next are met here when the mode changed after the connection was
        // accepted; they then act like Silent.
        case OperatorMode::CloseAtOnce:
        case OperatorMode::NotListening:
            reply.clear();
            whole = false;
            break;
    }
    if (!reply.empty() && !link.write(reply.data(), reply.size())) return;
    if (whole) {
        std::lock_guard lock(mutex_);
        acknowledged_.push_back(message);
        changed_.notify_all();
    }
    // The connection stays open after the answer, so a host given a short answer or none sees
    // silence instead of a close.
    holdUntilClosed(link);
}

}  // namespace orvanta::emulator
