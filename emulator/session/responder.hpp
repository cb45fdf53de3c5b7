#pragma once
// The register side of a framing: takes the host's bytes off the wire, hands whole requests to
// the dispatcher and puts the answers back into frames.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "emulator/model/dispatcher.hpp"
#include "emulator/session/faults.hpp"
#include "emulator/session/journal.hpp"

namespace orvanta::emulator {

enum class Framing { V1, V2 };

// Where a responder's bytes go.
class Wire {
public:
    virtual ~Wire() = default;
    virtual void send(const Bytes& bytes) = 0;
    // An answer, shaped by its delivery faults.
    virtual void deliver(const Bytes& bytes, const Delivery& delivery) = 0;
};

// The packet framing's memory of the last executed sequence number and its answer. It belongs
// to the register, not to a connection, so that a request resent after a reconnect is still
// recognised.
class SequenceMemory {
public:
    std::uint16_t last() const;
    std::optional<Bytes> answerFor(std::uint16_t sequence) const;
    void remember(std::uint16_t sequence, Bytes answer);
    // As at start: no sequence number executed yet.
    void forget();

private:
    mutable std::mutex mutex_;
    std::uint16_t last_ = 0;
    std::optional<Bytes> answer_;
};

struct ResponderSettings {
    bool v1AnswerPrefix = false;  // send 0xFF before the ACK of every answer
    // The sequence number the synchronisation packet is answered with; none: the last
    // executed one.
    std::optional<std::uint16_t> v2SyncSequence;
};

struct SessionContext {
    Dispatcher& dispatcher;
    Faults& faults;
    Journal& journal;
    Wire& wire;
    ConnectionTraits traits;
    SequenceMemory& sequences;
    const ResponderSettings& settings;
};

class Responder {
public:
    virtual ~Responder() = default;
    virtual void feed(const std::uint8_t* data, std::size_t size) = 0;
    // No byte came within the byte timeout: a frame still open is abandoned.
    virtual void onIdle() = 0;
};

std::unique_ptr<Responder> makeResponder(Framing framing, SessionContext& context);

// The journal record of an executed (or forced) request.
RequestRecord recordOf(const Bytes& request, const Execution& ex, std::optional<std::uint16_t> sequence);

}  // namespace orvanta::emulator
