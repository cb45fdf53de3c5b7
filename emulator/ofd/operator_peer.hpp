#pragma once
// The fiscal data operator's server as a register's host meets it: a TCP peer on loopback that
// takes the message the host carries out of the fiscal storage, records it unchanged, and
// answers with a 30-byte header (the body's length at bytes 24 and 25, little-endian) and the
// body. It never looks inside a message: one ends when no byte has come for `quietGap`.
//
//     orvanta::emulator::OperatorPeer ofd;            // 127.0.0.1, a free port
//     ... point the register's OFD table at ofd.host(), ofd.port() ...
//     ofd.waitForMessages(1, 2s);
//     ofd.setMode(OperatorMode::Silent);
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "emulator/session/link.hpp"
#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

enum class OperatorMode {
    Whole,         // the header and the whole body
    ShortBody,     // the header and half the body, then silence until the host closes
    LongBody,      // the header, the body and 16 bytes more
    Silent,        // takes the message and never answers
    CloseAtOnce,   // closes every connection as soon as it comes
    NotListening,  // the port refuses connections
};

// "whole", "short-body", "long-body", "silent", "close", "not-listening".
std::optional<OperatorMode> operatorModeNamed(std::string_view name);
std::string_view operatorModeName(OperatorMode mode);

class OperatorPeer {
public:
    static constexpr std::size_t HEADER_SIZE = 30;
    static constexpr std::size_t LENGTH_OFFSET = 24;
    static constexpr std::size_t EXTRA_BYTES = 16;  // what LongBody sends past the answer
    static constexpr std::size_t DEFAULT_BODY_SIZE = 48;

    // Listens on `host` ("127.0.0.1" or "::1"); port 0 picks a free one. Throws
    // std::runtime_error when the address cannot be bound.
    explicit OperatorPeer(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    ~OperatorPeer();
    OperatorPeer(const OperatorPeer&) = delete;
    OperatorPeer& operator=(const OperatorPeer&) = delete;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    // "ofd://HOST:PORT", an IPv6 host in brackets.
    std::string uri() const;

    // Takes effect for the next connection; NotListening and back take effect before the
    // call returns.
    void setMode(OperatorMode mode);
    OperatorMode mode() const;
    // The body length the header declares (0 to 65535; ShortBody and LongBody send less or
    // more than that).
    void setBodySize(std::size_t size);
    // How long it waits after a message before it answers.
    void setDelay(std::chrono::milliseconds delay);
    // On: the body of each answer begins with the first four bytes of the message it answers
    // (as far as the body reaches), which the emulated storage fills with the document's
    // number, so a test tells which message an answer was given to. Off by default.
    void setEchoHead(bool on);
    void setQuietGap(std::chrono::milliseconds gap);

    // The answer it gives to any message: the header declaring `bodySize`, then the body.
    static Bytes answer(std::size_t bodySize);
    // The answer with the echoed head (see `setEchoHead`).
    static Bytes answer(std::size_t bodySize, const Bytes& message);

    // Every message so far, in order, and the connections taken.
    std::vector<Bytes> messages() const;
    // The messages it acknowledged, in order: those whose whole answer it wrote to the host.
    std::vector<Bytes> acknowledged() const;
    std::size_t connections() const;
    // True once `count` messages have come; false after the timeout.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;

    // Ends every connection and the listening; called by the destructor.
    void stop();

private:
    struct Settings {
        OperatorMode mode = OperatorMode::Whole;
        std::size_t bodySize = DEFAULT_BODY_SIZE;
        std::chrono::milliseconds delay{0};
        std::chrono::milliseconds quietGap{20};
        bool echoHead = false;
    };

    void listen();
    void acceptLoop();
    void serve(int fd);
    void reapSessions();
    Settings settings() const;

    std::string host_;
    std::uint16_t port_ = 0;
    StopSignal stop_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Settings settings_;
    int acceptor_ = -1;  // -1 while not listening; only the accept thread opens and closes it
    bool stopped_ = false;
    std::vector<Bytes> messages_;
    std::vector<Bytes> acknowledged_;
    std::size_t connections_ = 0;
    struct Session {
        std::thread thread;
        bool done = false;  // under `mutex_`: the thread may be joined at once
    };
    std::list<Session> sessions_;
    std::thread acceptThread_;
};

}  // namespace orvanta::emulator
