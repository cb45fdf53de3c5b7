#pragma once
// What happened on one connection, for tests to read: the raw bytes each way, every request
// with what became of it, and framing events (bad checksums, noise, timeouts).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

using Clock = std::chrono::system_clock;

enum class Direction { Received, Sent };

struct RawChunk {
    Clock::time_point time;
    Direction direction;
    Bytes bytes;
};

enum class Disposition {
    Executed,   // carried out (its result may still be an error)
    Forced,     // answered by a fault knob without being carried out
    FromCache,  // a repeated sequence number: the earlier answer sent again
    Ignored,    // taken off the wire but neither carried out nor answered
};

struct RequestRecord {
    Clock::time_point time;
    Bytes request;  // unframed: code, password, arguments
    std::uint16_t code = 0;
    std::optional<std::uint32_t> password;
    std::optional<std::uint16_t> sequence;  // packet framing only
    Disposition disposition = Disposition::Executed;
    std::uint8_t result = 0;
    Bytes answer;  // unframed, as it went out (after answer faults)
};

struct JournalEvent {
    Clock::time_point time;
    std::string text;
};

enum class EndpointKind { Tcp, Pty, Tls };

// A journal keeps the newest entries of each kind up to these counts, so that an emulator left
// running beside an application does not grow without bound.
struct JournalLimits {
    std::size_t rawChunks = 20000;
    std::size_t requests = 20000;
    std::size_t events = 5000;
};

class Journal {
public:
    Journal(std::size_t id, EndpointKind kind, std::string peer, JournalLimits limits = {})
        : id_(id), kind_(kind), peer_(std::move(peer)), limits_(limits) {}

    std::size_t id() const { return id_; }
    EndpointKind kind() const { return kind_; }
    const std::string& peer() const { return peer_; }

    void recordRaw(Direction direction, const std::uint8_t* data, std::size_t size);
    void recordRequest(RequestRecord record);
    void recordEvent(std::string text);
    // The register has finished with `size` more received bytes: whatever it answers to them
    // has been sent.
    void recordHandled(std::size_t size);
    void markClosed();

    std::vector<RawChunk> raw() const;
    // Every byte of one direction, concatenated.
    Bytes bytes(Direction direction) const;
    std::vector<RequestRecord> requests() const;
    std::vector<JournalEvent> events() const;
    bool closed() const;
    // Entries of all kinds dropped to stay within the limits.
    std::size_t dropped() const;
    // Bytes since the connection began, whatever the limits dropped.
    std::size_t byteCount(Direction direction) const;
    std::size_t handledBytes() const;

    // Wait until that many requests (events) have been recorded since the connection began, or
    // until it has closed; true when so.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitClosed(std::chrono::milliseconds timeout) const;

private:
    template <class Pred>
    bool waitFor(std::chrono::milliseconds timeout, Pred pred) const;

    const std::size_t id_;
    const EndpointKind kind_;
    const std::string peer_;
    const JournalLimits limits_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<RawChunk> raw_;
    std::deque<RequestRecord> requests_;
    std::deque<JournalEvent> events_;
    // Counted even when old entries were dropped, so that waits by count keep working.
    std::size_t requestCount_ = 0;
    std::size_t eventCount_ = 0;
    std::size_t dropped_ = 0;
    std::size_t received_ = 0;
    std::size_t sent_ = 0;
    std::size_t handled_ = 0;
    bool closed_ = false;
};

std::string_view dispositionName(Disposition d);

}  // namespace orvanta::emulator
