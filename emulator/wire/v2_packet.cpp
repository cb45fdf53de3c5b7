/*
 * Turns a sequence number and data into a stuffed packet, and takes such a stream apart byte by
 * byte. Length and CRC both refer to unstuffed bytes: the CRC is computed before stuffing, and
 * PacketReader unstuffs before it counts. The reader only finds packet boundaries and does not
 * compare the CRC.
 */
#include "emulator/wire/v2_packet.hpp"

#include <boost/crc.hpp>

namespace orvanta::emulator::v2 {

std::uint16_t crc16(const std::uint8_t* data, std::size_t size) {
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

Bytes packetBody(std::uint16_t sequence, const Bytes& data) {
    ByteWriter w;
    // The length counts the two sequence bytes but neither itself nor the CRC: 3 data bytes give
    // 5.
    w.u16(static_cast<std::uint16_t>(data.size() + 2)).u16(sequence).bytes(data);
    Bytes body = w.take();
    std::uint16_t crc = crc16(body);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}

Bytes stuffPacket(const Bytes& body) {
    Bytes out;
    out.reserve(body.size() + 8);
    out.push_back(START);
    for (std::uint8_t b : body) {
        if (b == START) {
            out.push_back(ESCAPE);
            out.push_back(ESCAPED_START);
        } else if (b == ESCAPE) {
            out.push_back(ESCAPE);
            out.push_back(ESCAPED_ESCAPE);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

void PacketReader::reset() {
    inPacket_ = false;
    escaped_ = false;
    body_.clear();
}

PacketReader::Event PacketReader::push(std::uint8_t byte) {
    if (!inPacket_) {
        if (byte != START) return Event::Noise;
        body_.clear();
        escaped_ = false;
        inPacket_ = true;
        return Event::None;
    }
    if (byte == START) {
        // A start byte never occurs inside a packet: the previous one was cut short.
        reset();
        // This byte already opens the next packet, so only the old body is dropped.
        inPacket_ = true;
        return Event::RestartInside;
    }
    if (escaped_) {
        escaped_ = false;
        if (byte == ESCAPED_START) {
            byte = START;
        } else if (byte == ESCAPED_ESCAPE) {
            byte = ESCAPE;
        } else {
            reset();
            return Event::StuffingError;
        }
    } else if (byte == ESCAPE) {
        escaped_ = true;
        return Event::None;
    }
    body_.push_back(byte);
    if (body_.size() < 2) return Event::None;
    std::size_t len = body_[0] | static_cast<std::size_t>(body_[1]) << 8;
    // The 4 covers the length field and the CRC: a length of 5 completes at 9 unstuffed bytes.
    if (body_.size() < len + 4) return Event::None;
    // body_ stays readable until the next START or reset() clears it.
    inPacket_ = false;
    return Event::Packet;
}

}  // namespace orvanta::emulator::v2
