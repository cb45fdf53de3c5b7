#pragma once
// The packet framing: start byte, stuffed length, sequence number, data and CRC.
#include <cstdint>
#include <optional>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator::v2 {

inline constexpr std::uint8_t START = 0x8F;
inline constexpr std::uint8_t ESCAPE = 0x9F;
inline constexpr std::uint8_t ESCAPED_START = 0x81;
inline constexpr std::uint8_t ESCAPED_ESCAPE = 0x83;

// CRC-16/CCITT-FALSE.
std::uint16_t crc16(const std::uint8_t* data, std::size_t size);
inline std::uint16_t crc16(const Bytes& b) { return crc16(b.data(), b.size()); }

// The unstuffed body of a packet: LEN, SEQ, DATA, then its CRC.
Bytes packetBody(std::uint16_t sequence, const Bytes& data);
// START followed by the stuffed body.
Bytes stuffPacket(const Bytes& body);
inline Bytes packet(std::uint16_t sequence, const Bytes& data) { return stuffPacket(packetBody(sequence, data)); }

// Reads a stuffed byte stream one byte at a time and hands out whole unstuffed packets.
class PacketReader {
public:
    enum class Event { None, Packet, Noise, StuffingError, RestartInside };

    // Takes one byte off the wire. On Packet the body (LEN to CRC, unstuffed) is in body().
    Event push(std::uint8_t byte);
    bool inPacket() const { return inPacket_; }
    void reset();
    const Bytes& body() const { return body_; }

private:
    bool inPacket_ = false;
    bool escaped_ = false;
    Bytes body_;
};

}  // namespace orvanta::emulator::v2
