/*
 * Relays TCP traffic between accepted loopback connections and one target port on a single worker
 * thread, losing or altering chunks by seeded random draws. The constructor starts the thread,
 * whose loop accepts a host, dials the target, polls both sockets of each pair and hands the ready
 * ones to carry. The pairs and the random generator belong to that thread; the odds and counts are
 * shared with callers under the mutex. The destructor raises the stop flag and joins, so the
 * members outlive the loop.
 */
#include "tests/support/lossy_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

namespace {

int connectToLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

struct LossyProxy::Pair {
    LoopbackSocket host;
    LoopbackSocket target;
};

LossyProxy::LossyProxy(std::uint16_t targetPort, LossOdds toTarget, LossOdds fromTarget, std::uint32_t seed)
    : targetPort_(targetPort), toTarget_(toTarget), fromTarget_(fromTarget), random_(seed) {
    // Started in the body, once the members are built, because run uses the listener and the pairs
    // at once.
    thread_ = std::thread([this] { run(); });
}

LossyProxy::~LossyProxy() {
    stop_ = true;
    thread_.join();
}

void LossyProxy::setOdds(LossOdds toTarget, LossOdds fromTarget) {
    std::lock_guard lock(mutex_);
    toTarget_ = toTarget;
    fromTarget_ = fromTarget;
}

LossyProxy::Counts LossyProxy::toTarget() const {
    std::lock_guard lock(mutex_);
    return toTargetCounts_;
}

LossyProxy::Counts LossyProxy::fromTarget() const {
    std::lock_guard lock(mutex_);
    return fromTargetCounts_;
}

void LossyProxy::run() {
    while (!stop_) {
        if (auto host = listener_.accept(std::chrono::milliseconds(0))) {
            const int target = connectToLoopback(targetPort_);
            if (target >= 0) {
                const int on = 1;
                ::setsockopt(host->fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                pairs_.push_back(std::make_unique<Pair>(Pair{std::move(*host), LoopbackSocket(target)}));
            }
        }
        // Rebuilt each round in pair order, two entries a pair: pair 1 has its host at index 2 and
        // its target at index 3.
        std::vector<pollfd> fds;
        for (const auto& pair : pairs_) {
            fds.push_back({pair->host.fd(), POLLIN, 0});
            fds.push_back({pair->target.fd(), POLLIN, 0});
        }
        // Short, so that new connections and the stop are seen soon.
        const int ready = ::poll(fds.data(), fds.size(), 5);
        if (ready <= 0) {
            if (fds.empty()) ::usleep(5000);
            continue;
        }
        std::vector<std::unique_ptr<Pair>> alive;
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            auto& pair = *pairs_[i];
            bool open = true;
            // Any event counts, not just POLLIN: a hang-up or an error also goes to carry, where
            // the read finds the end.
            if (fds[2 * i].revents != 0) open = carry(pair.host.fd(), pair.target.fd(), true);
            if (open && fds[2 * i + 1].revents != 0) open = carry(pair.target.fd(), pair.host.fd(), false);
            // An ended side ends its pair: the other side sees the close as a register would.
            if (open) alive.push_back(std::move(pairs_[i]));
        }
        pairs_ = std::move(alive);
    }
}

bool LossyProxy::carry(int from, int to, bool towardTarget) {
    std::uint8_t chunk[65536];
    const ssize_t n = ::read(from, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    const auto size = static_cast<std::size_t>(n);
    {
        // The lock covers the odds and the draws but is released before the write, so callers can
        // read the counts while a slow receiver holds up the chunk.
        std::lock_guard lock(mutex_);
        const LossOdds& odds = towardTarget ? toTarget_ : fromTarget_;
        Counts& counts = towardTarget ? toTargetCounts_ : fromTargetCounts_;
        counts.taken += size;
        if (size >= odds.smallest) {
            std::uniform_real_distribution<double> chance(0.0, 1.0);
            // The draw lies in [0, 1), so odds of 0 never drop a chunk and odds of 1 always do.
            if (chance(random_) < odds.drop) {
                ++counts.dropped;
                counts.settled += size;
                return true;
            }
            if (chance(random_) < odds.damage) {
                const auto at = std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
                // Zero is left out of the range because XOR with it would change nothing; 0x41
                // with 0x01 becomes 0x40.
                chunk[at] ^= static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(random_));
                ++counts.damaged;
            }
        }
    }
    const std::size_t written = writeWithTimeout(to, chunk, size, std::chrono::milliseconds(1000));
    std::lock_guard lock(mutex_);
    Counts& counts = towardTarget ? toTargetCounts_ : fromTargetCounts_;
    counts.carried += written;
    counts.settled += size;
    // A short write counts the whole chunk as settled but only the written bytes as carried, and
    // run then gives up the pair.
    return written == size;
}

}  // namespace testsupport
