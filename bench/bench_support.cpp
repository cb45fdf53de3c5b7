#include "bench/bench_support.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvanta::bench {

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

LoopbackPeer::LoopbackPeer(std::function<void(int fd)> serve) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback listener");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, serve = std::move(serve)] {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(fd);
        ::close(fd);
    });
}

LoopbackPeer::~LoopbackPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

BareClient::BareClient(std::uint16_t port, const char* refusal) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error(refusal);
}

BareClient::~BareClient() { ::close(fd_); }

namespace {

using Clock = std::chrono::steady_clock;

// Calls `f` for about 20 ms; adds the time taken and the number of calls.
void slice(const std::function<void()>& f, double& nanos, std::size_t& runs) {
    const auto start = Clock::now();
    auto now = start;
    do {
        f();
        ++runs;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(20));
    nanos += std::chrono::duration<double, std::nano>(now - start).count();
}

double nanosPerCallInOneSlice(const std::function<void()>& f) {
    double nanos = 0;
    std::size_t runs = 0;
    slice(f, nanos, runs);
    return nanos / static_cast<double>(runs);
}

}  // namespace

Figures nanosPerCall(const std::function<void()>& work, const std::function<void()>& baseline) {
    work();
    baseline();
    double workNanos = 0, baselineNanos = 0;
    std::size_t workRuns = 0, baselineRuns = 0;
    for (int round = 0; round < 10; ++round) {
        slice(work, workNanos, workRuns);
        slice(baseline, baselineNanos, baselineRuns);
    }
    return {workNanos / static_cast<double>(workRuns), baselineNanos / static_cast<double>(baselineRuns)};
}

RoundRatios medianRatio(const std::function<void()>& work, const std::function<void()>& baseline) {
    work();
    baseline();
    std::vector<double> ratios, works;
    for (int round = 0; round < 15; ++round) {
        const double w = nanosPerCallInOneSlice(work);
        ratios.push_back(w / nanosPerCallInOneSlice(baseline));
        works.push_back(w);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(works.begin(), works.end());
    return {works[works.size() / 2], ratios[ratios.size() / 2], ratios.back() / ratios.front()};
}

}  // namespace orvanta::bench
