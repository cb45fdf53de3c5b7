/*
 * Plays the far end of a connection from a list of steps, checking what arrives and sending
 * answers on a thread of its own. The builder methods append steps, start launches run, which
 * performs them in order until one fails, and finish waits for the end and reports a failure with
 * the bytes received. Input collects in received_, and consumed_ marks how much of it earlier
 * steps have used up. The mutex guards these two and the failure, done and stop states; the script
 * has no lock, so it must be complete before start.
 */
#include "tests/support/scripted_peer.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

namespace orvanta::test {

namespace {

using Clock = std::chrono::steady_clock;

// Polls are cut into short slices so that `finish` can stop a script that overran its limit.
constexpr auto pollSlice = std::chrono::milliseconds(20);

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// writeAll asks this because send works on sockets only, while a pty needs write.
bool isSocket(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// Digits are paired with spaces ignored, even inside a pair, so "1 B" and "1B" both give 0x1B.
// Other characters and an odd number of digits throw, and an empty text gives no bytes.
Bytes hexBytes(std::string_view hex) {
    Bytes out;
    // The first digit of a pair, or -1 between pairs; 0 would not do, being a digit itself.
    int high = -1;
    for (char c : hex) {
        if (c == ' ') continue;
        int d = hexDigit(c);
        if (d < 0) throw std::invalid_argument(fmt::format("bad hex digit '{}' in \"{}\"", c, hex));
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument(fmt::format("odd number of hex digits in \"{}\"", hex));
    return out;
}

std::string toHex(const Bytes& bytes) {
    std::string out;
    for (auto b : bytes) {
        if (!out.empty()) out += ' ';
        out += fmt::format("{:02X}", b);
    }
    return out;
}

// A zero limit makes a running script stop at its next check. The thread is joined before the
// descriptor is closed, since a step may still be using it.
ScriptedPeer::~ScriptedPeer() {
    finish(Duration{0});
    if (fd_ >= 0) ::close(fd_);
}

ScriptedPeer& ScriptedPeer::expect(Bytes bytes, Duration within) {
    script_.push_back({Kind::Expect, std::move(bytes), within});
    return *this;
}

// The time limit holds for each round anew, not for all the rounds together.
ScriptedPeer& ScriptedPeer::expectRepeated(std::string_view hex, int times, Duration within) {
    script_.push_back({Kind::Expect, hexBytes(hex), within, times});
    return *this;
}

ScriptedPeer& ScriptedPeer::expectSilence(Duration quiet) {
    script_.push_back({Kind::Silence, {}, quiet});
    return *this;
}

ScriptedPeer& ScriptedPeer::send(Bytes bytes) {
    script_.push_back({Kind::Send, std::move(bytes)});
    return *this;
}

ScriptedPeer& ScriptedPeer::sendBytewise(std::string_view hex, Duration gap) {
    script_.push_back({Kind::SendBytewise, hexBytes(hex), gap});
    return *this;
}

ScriptedPeer& ScriptedPeer::wait(Duration pause) {
    script_.push_back({Kind::Wait, {}, pause});
    return *this;
}

ScriptedPeer& ScriptedPeer::drain(Duration span) {
    script_.push_back({Kind::Drain, {}, span});
    return *this;
}

ScriptedPeer& ScriptedPeer::close() {
    script_.push_back({Kind::Close, {}});
    return *this;
}

// The peer takes over the descriptor: a close step or the destructor closes it.
void ScriptedPeer::start(int fd) {
    fd_ = fd;
    thread_ = std::thread([this] { run(); });
}

// The connect function is called on the new thread, so it may block until the host arrives without
// holding up the test. A negative result means that no connection came.
void ScriptedPeer::start(std::function<int()> connect) {
    thread_ = std::thread([this, connect = std::move(connect)] {
        fd_ = connect();
        if (fd_ < 0) {
            // Called before the lock is taken, because fail locks the same mutex. done_ must be
            // set on this path too, or finish would never leave its loop.
            fail("the host never connected");
            std::lock_guard lock(mutex_);
            done_ = true;
            return;
        }
        run();
    });
}

// Checks every 2 ms whether the script has ended. At the limit it only asks for a stop and goes on
// waiting for done_, so it can return somewhat after the limit. A later call finds no thread to
// join and reports the same result.
std::string ScriptedPeer::finish(Duration limit) {
    if (thread_.joinable()) {
        const auto until = Clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (done_) break;
                if (Clock::now() >= until) {
                    // A failure that a step has already recorded is kept.
                    if (failure_.empty())
                        failure_ = fmt::format("script still running after {}ms", limit.count());
                    stop_ = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    if (failure_.empty()) return {};
    return fmt::format("{}; received: [{}]", failure_, toHex(received_));
}

Bytes ScriptedPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedPeer::fail(std::string why) {
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = std::move(why);
}

void ScriptedPeer::run() {
    for (std::size_t i = 0; i < script_.size(); ++i) {
        if (!runStep(i, script_[i])) break;
    }
    // Reached after a failed step as well as after the last one, since finish waits for this flag
    // either way.
    std::lock_guard lock(mutex_);
    done_ = true;
}

bool ScriptedPeer::stopped() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

// Reads whatever arrives until `count` bytes are held beyond those already matched, the time
// is up, or the link ends. Returns false only when the link ended or failed.
bool ScriptedPeer::receiveUntil(std::size_t count, Clock::time_point until) {
    std::uint8_t chunk[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // This cannot wrap below zero, because consumed_ never moves past the end of
            // received_.
            if (received_.size() - consumed_ >= count) return true;
        }
        const auto now = Clock::now();
        // Running out of time or being stopped also returns true, so callers judge by the bytes
        // held whether enough arrived.
        if (now >= until || stopped()) return true;
        const auto slice = std::min<Clock::duration>(until - now, pollSlice);
        pollfd p{fd_, POLLIN, 0};
        // Rounded up, since a remainder of 0.4 ms cut to 0 would make the loop spin without pause
        // until the deadline.
        const int ms = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) continue;
        // One read may bring more than was asked for; the surplus stays in received_ for the next
        // step.
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;  // end of stream, or EIO from a pty whose slave closed
        std::lock_guard lock(mutex_);
        received_.insert(received_.end(), chunk, chunk + n);
    }
}

bool ScriptedPeer::writeAll(const std::uint8_t* data, std::size_t size) {
    const bool socket = isSocket(fd_);
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed socket into an error here instead of a SIGPIPE,
        // which would by default end the whole test process. Either call may take only part of the
        // data, so the loop goes on with the rest.
        const ssize_t n = socket ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedPeer::runStep(std::size_t index, const Step& step) {
    const auto stepName = [&] { return fmt::format("step {}", index + 1); };
    switch (step.kind) {
    case Kind::Expect:
        for (int round = 0; round < step.times; ++round) {
            const bool open = receiveUntil(step.bytes.size(), Clock::now() + step.span);
            Bytes got;
            {
                std::lock_guard lock(mutex_);
                // At most the expected number is taken: with 7 bytes held and 5 expected,
                // consumed_ moves on by 5 and 2 are left for the next step.
                const auto avail = std::min(received_.size() - consumed_, step.bytes.size());
                got.assign(received_.begin() + consumed_, received_.begin() + consumed_ + avail);
                consumed_ += avail;
            }
            if (got != step.bytes) {
                fail(fmt::format("{} (round {}): expected [{}], got [{}]{}", stepName(), round + 1,
                                 toHex(step.bytes), toHex(got),
                                 open ? " before the deadline" : " before the link ended"));
                return false;
            }
        }
        return true;
    case Kind::Silence: {
        // Asking for one byte ends the wait as soon as anything arrives. Bytes left over from an
        // earlier step count as well, so a peer that must ignore them needs a drain step first.
        receiveUntil(1, Clock::now() + step.span);
        std::lock_guard lock(mutex_);
        if (received_.size() > consumed_) {
            // Written directly because fail would lock the mutex that this thread already holds.
            failure_ = fmt::format("{}: expected silence, got [{}]", stepName(),
                                   toHex(Bytes(received_.begin() + consumed_, received_.end())));
            return false;
        }
        return true;
    }
    case Kind::Send:
        if (!writeAll(step.bytes.data(), step.bytes.size())) {
            fail(fmt::format("{}: write failed", stepName()));
            return false;
        }
        return true;
    case Kind::SendBytewise:
        for (std::size_t i = 0; i < step.bytes.size(); ++i) {
            // The gap lies between bytes, so three bytes take two gaps.
            if (i > 0) std::this_thread::sleep_for(step.span);
            if (!writeAll(&step.bytes[i], 1)) {
                fail(fmt::format("{}: write failed", stepName()));
                return false;
            }
        }
        return true;
    case Kind::Wait: {
        const auto until = Clock::now() + step.span;
        // Sleeps in slices so that a stop is noticed soon. If the time runs out after the check,
        // the difference is negative and sleep_for returns at once.
        while (Clock::now() < until && !stopped())
            std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), pollSlice));
        return true;
    }
    case Kind::Drain: {
        // No input reaches SIZE_MAX bytes, so this reads until the time is up or the link ends.
        // The result is ignored: a link that ends while draining does not fail the step.
        receiveUntil(SIZE_MAX, Clock::now() + step.span);
        std::lock_guard lock(mutex_);
        consumed_ = received_.size();
        return true;
    }
    case Kind::Close:
        ::close(fd_);
        // Keeps the destructor from closing the number again. poll skips a negative descriptor, so
        // a later expect step simply runs into its deadline.
        fd_ = -1;
        return true;
    }
    return true;
}

}  // namespace orvanta::test
