#pragma once
// The register side of the packet framing: the synchronisation answer, the CRC test, the
// answer packet with the request's sequence number, and the repeated request answered from
// memory instead of being carried out twice.
#include "emulator/session/responder.hpp"
#include "emulator/wire/v2_packet.hpp"

namespace orvanta::emulator {

class V2Responder : public Responder {
public:
    explicit V2Responder(SessionContext& context) : ctx_(context) {}

    void feed(const std::uint8_t* data, std::size_t size) override;
    void onIdle() override;

private:
    void flushNoise();
    void handlePacket(const Bytes& body);
    void answer(std::uint16_t sequence, const Bytes& data, std::uint16_t code);

    SessionContext& ctx_;
    v2::PacketReader reader_;
    std::size_t noise_ = 0;
};

}  // namespace orvanta::emulator
