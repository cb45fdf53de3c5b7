#include "emulator/session/link.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace orvanta::emulator {

namespace {
// A write to a peer that stops reading gives up after this long.
constexpr int WRITE_TIMEOUT_MS = 5000;
}

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
}

StopSignal::~StopSignal() { ::close(fd_); }

void StopSignal::trigger() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

bool StopSignal::triggered() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool StopSignal::sleepFor(std::chrono::milliseconds duration) const {
    pollfd p{fd_, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, static_cast<int>(duration.count()));
    } while (n < 0 && errno == EINTR);
    return n == 0;
}

FdLink::FdLink(int fd, Kind kind, const StopSignal& stop, bool owned)
    : fd_(fd), kind_(kind), stop_(stop), owned_(owned) {}

FdLink::~FdLink() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

Link::ReadStatus FdLink::read(std::uint8_t* data, std::size_t size, std::size_t& got,
                              std::chrono::milliseconds timeout) {
    if (closed_) return ReadStatus::Closed;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
        int n = ::poll(p, 2, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n < 0) return errno == EINTR ? ReadStatus::Timeout : ReadStatus::Closed;
        if (p[1].revents) return ReadStatus::Closed;
        if (n == 0) return ReadStatus::Timeout;
        ssize_t r = ::read(fd_, data, size);
        if (r > 0 && speed_ && !speed_->matches()) continue;
        if (r > 0) {
            got = static_cast<std::size_t>(r);
            return ReadStatus::Data;
        }
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) return ReadStatus::Timeout;
        return ReadStatus::Closed;
    }
}

bool FdLink::write(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && !closed_) {
        pollfd p[2] = {{fd_, POLLOUT, 0}, {stop_.fd(), POLLIN, 0}};
        int n = ::poll(p, 2, WRITE_TIMEOUT_MS);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || p[1].revents) return false;
        ssize_t w = kind_ == Kind::Socket ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
        if (w < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return size == 0;
}

bool FdLink::hostClosed() const {
    if (kind_ != Kind::Socket || closed_) return false;
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

void FdLink::close() {
    // A pseudo-terminal outlives its sessions: there is nothing to hang up.
    if (kind_ != Kind::Socket || closed_) return;
    closed_ = true;
    ::shutdown(fd_, SHUT_RDWR);
}

void FdLink::hangUp() {
    if (kind_ == Kind::Socket) return close();
    if (closed_) return;
    closed_ = true;
    // What was written reaches the host's input queue a moment later (the terminal layer
    // passes it on in the background), so the queue is watched for a while before it counts
    // as read. A host that stopped reading is not waited for beyond a second.
    constexpr int kPassedOnMs = 50, kReadMs = 1000;
    for (int waited = 0, queued = 0; slave_ >= 0 && waited < kReadMs; ++waited) {
        if (::ioctl(slave_, TIOCINQ, &queued) != 0 || (queued == 0 && waited >= kPassedOnMs)) break;
        if (!stop_.sleepFor(std::chrono::milliseconds(1))) break;
    }
    // The master's last descriptor going hangs the terminal up: the host's port reads and
    // writes an I/O error from then on, as when a USB adapter is pulled. /dev/null takes the
    // descriptor's number, so that the emulator closes at stop what it opened and nothing else.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup3(nothing, fd_, O_CLOEXEC);
        ::close(nothing);
    }
}

}  // namespace orvanta::emulator
