// Feeds arbitrary host bytes to the emulator's framings and dispatcher. The first byte picks
// the framing (even: the byte framing, odd: the packet framing); the rest arrives in chunks
// whose sizes come from the bytes themselves, so frames split at every possible place.
#include <cstddef>
#include <cstdint>

#include "emulator/model/dispatcher.hpp"
#include "emulator/session/responder.hpp"

namespace {

using namespace orvanta::emulator;

class NullWire : public Wire {
public:
    void send(const Bytes& bytes) override { sent += bytes.size(); }
    void deliver(const Bytes& bytes, const Delivery&) override { sent += bytes.size(); }
    std::size_t sent = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    RegisterModel model;
    Faults faults;
    Dispatcher dispatcher(model, faults);
    Journal journal(0, EndpointKind::Tcp, "fuzz");
    NullWire wire;
    SequenceMemory sequences;
    ResponderSettings settings;
    Framing framing = data[0] % 2 ? Framing::V2 : Framing::V1;
    SessionContext context{dispatcher, faults, journal, wire, ConnectionTraits{true, framing == Framing::V1},
                           sequences, settings};
    auto responder = makeResponder(framing, context);
    std::size_t pos = 1;
    while (pos < size) {
        // A chunk that begins with 0xF5 also stands for a pause on the line after it.
        bool pauseAfter = data[pos] == 0xF5;
        std::size_t chunk = 1 + data[pos] % 16;
        if (chunk > size - pos) chunk = size - pos;
        responder->feed(data + pos, chunk);
        pos += chunk;
        if (pauseAfter) responder->onIdle();
    }
    responder->onIdle();
    return 0;
}
