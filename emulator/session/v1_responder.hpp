#pragma once
// The register side of the byte framing: NAK to an idle ENQ, the checksum test, ACK with the
// answer frame, the answer kept until the host acknowledges it, and plain transfer.
#include "emulator/session/responder.hpp"

namespace orvanta::emulator {

class V1Responder : public Responder {
public:
    // The event recorded once the answer has gone out again for an ACK taken as ENQ.
    static constexpr const char* ACK_TAKEN_AS_ENQ = "ACK taken as ENQ: the answer went out again";

    explicit V1Responder(SessionContext& context) : ctx_(context) {}

    void feed(const std::uint8_t* data, std::size_t size) override;
    void onIdle() override;

private:
    enum class State { Idle, Length, Data, Checksum, PlainData };

    void take(std::uint8_t byte);
    void onIdleByte(std::uint8_t byte);
    void onEnq();
    void onAck();
    void handleRequest();
    Bytes staleFrame(const Knob& knob) const;

    SessionContext& ctx_;
    State state_ = State::Idle;
    std::size_t expected_ = 0;
    Bytes data_;
    bool plain_ = false;
    // The answer frame the host has not acknowledged yet, delivered again on ENQ.
    std::optional<Bytes> pending_;
    std::optional<bool> plainAfterAck_;
    Bytes lastAnswer_;
};

}  // namespace orvanta::emulator
