#pragma once
// One connection: reads the host's bytes, feeds the framing and writes its answers, keeping
// the connection's journal.
#include <chrono>
#include <memory>

#include "emulator/session/link.hpp"
#include "emulator/session/responder.hpp"

namespace orvanta::emulator {

struct SessionParts {
    Framing framing;
    Dispatcher& dispatcher;
    Faults& faults;
    SequenceMemory& sequences;
    const ResponderSettings& settings;
    ConnectionTraits traits;
    // A frame that stalls this long is abandoned, as a register's byte timeout does.
    std::chrono::milliseconds byteTimeout;
};

class Session : public Wire {
public:
    Session(Link& link, Journal& journal, const StopSignal& stop, const SessionParts& parts);

    // Serves until the host closes, the link fails, a fault closes it, or the emulator stops.
    void run();

    void send(const Bytes& bytes) override;
    void deliver(const Bytes& bytes, const Delivery& delivery) override;

private:
    bool write(const std::uint8_t* data, std::size_t size);

    Link& link_;
    Journal& journal_;
    const StopSignal& stop_;
    std::chrono::milliseconds byteTimeout_;
    SessionContext context_;
    std::unique_ptr<Responder> responder_;
    bool ended_ = false;
};

}  // namespace orvanta::emulator
