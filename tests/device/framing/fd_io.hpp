#pragma once
// A transport over a file descriptor the test already holds (one end of a socket pair).
// It stands in for the socket and serial transports where a test only needs bytes to move.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tools/io/io_layer.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta::test {

class FdIo final : public ventrix::IoLayer {
public:
    FdIo(int fd, bool network)
        : IoLayer(ventrix::getLogger("FdIo"), false, (ventrix::logFlags() & ventrix::log_flag::traceIo) != 0),
          fd_(fd),
          network_(network) {}
    ~FdIo() override {
        close();
        if (fd_ >= 0) ::close(fd_);
    }

    bool isNetwork() const override { return network_; }

    std::int64_t writeSome(const void* data, std::size_t size) override {
        if (!waitFor(POLLOUT)) return 0;
        const auto n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            close();
            return -1;
        }
        return n;
    }
    std::int64_t readSome(void* data, std::size_t size) override {
        if (size == 0 || !waitFor(POLLIN)) return 0;
        const auto n = ::read(fd_, data, size);
        if (n <= 0) {
            close();
            return -1;
        }
        return n;
    }
    using IoLayer::readSome;
    using IoLayer::writeSome;

protected:
    bool doOpen() override { return fd_ >= 0; }
    void doClose() override {}
    bool doClearInput() override {
        char sink[256];
        while (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        return true;
    }

private:
    bool waitFor(short events) {
        pollfd p{fd_, events, 0};
        int r;
        do {
            r = ::poll(&p, 1, static_cast<int>(timeout().count()));
        } while (r < 0 && errno == EINTR);
        return r > 0;
    }

    int fd_;
    bool network_;
};

}  // namespace orvanta::test
