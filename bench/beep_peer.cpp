/*
 * Plays the register's side of a Beep and connects a command facade to it. Each framing has a
 * serve function that handles one request per call and keeps what must outlast the call behind the
 * connection's state pointer, which it fills on first use. The peer thread runs the function its
 * framing selects. Bare clients send the request vectors and count answer bytes by the answer
 * vectors, so both must match what the serve functions read and send.
 */
#include "bench/beep_peer.hpp"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "device/protocol/protocol_v1.hpp"
#include "device/protocol/protocol_v2.hpp"
#include "tools/io/tcp_socket_io.hpp"

namespace orvanta::bench {
namespace {

// The length field counts the sequence and the data, but neither itself nor the CRC: five data
// bytes give 7. The CRC covers the body before stuffing, and the start byte is put in first so
// that stuffing never touches it.
Bytes v2Packet(std::uint16_t sequence, const Bytes& data) {
    Bytes body{static_cast<std::uint8_t>(data.size() + 2), static_cast<std::uint8_t>((data.size() + 2) >> 8),
               static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(sequence >> 8)};
    body.insert(body.end(), data.begin(), data.end());
    const auto crc = ProtocolV2::crc16(body, 0xFFFF);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes packet{0x8F};
    ProtocolV2::stuff(body, packet);
    return packet;
}

// One V2 packet from `fd`, unstuffed (start byte first), into `packet`.
bool receivePacket(int fd, Bytes& packet) {
    std::uint8_t raw[512];
    std::size_t held = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, raw + held, sizeof raw - held, 0);
        if (n <= 0) return false;
        held += static_cast<std::size_t>(n);
        // A trailing 0x9F may be the first half of a stuffed pair, so another read has to come
        // before unstuffing.
        if (held < 2 || raw[held - 1] == 0x9F) continue;
        // Unstuffing changes the buffer in place; each try therefore starts from a new copy, and
        // raw keeps the bytes as received.
        packet.assign(raw, raw + held);
        const auto length = ProtocolV2::unstuff({packet.data() + 1, packet.size() - 1});
        if (length < 0) return false;
        packet.resize(static_cast<std::size_t>(length) + 1);
        // The 5 is the start byte, two length bytes and two CRC bytes: a Beep request with length
        // 7 is whole at 12. Testing for 3 bytes first keeps the length from being read before it
        // has arrived.
        if (packet.size() >= 3 && packet.size() >= std::size_t(packet[1] | packet[2] << 8) + 5u) return true;
    }
}

// The register's side: one request of a connection at a time, in the given framing. In V1 the
// answer stays pending until its ACK: ENQ brings it again, or NAK when nothing is pending (the
// facade asks so about an answer equal to the one before, which every Beep's is).
bool serveV1(int fd, std::shared_ptr<void>& state) {
    if (!state) state = std::make_shared<bool>(false);
    bool& pending = *static_cast<bool*>(state.get());
    std::uint8_t first = 0;
    if (!receiveAll(fd, &first, 1)) return false;
    switch (first) {
    case ProtocolV1::ENQ: return pending ? sendAll(fd, v1Answer) : sendAll(fd, {ProtocolV1::NAK});
    case ProtocolV1::ACK: pending = false; return true;
    case ProtocolV1::STX: {
        std::uint8_t rest[16];
        pending = true;
        // The switch has already consumed STX, so one byte less than the whole request remains.
        return receiveAll(fd, rest, v1Request.size() - 1) && sendAll(fd, v1Answer);
    }
    default: return false;
    }
}

bool serveV2(int fd, std::shared_ptr<void>& state) {
    if (!state) state = std::make_shared<Bytes>();
    auto& packet = *static_cast<Bytes*>(state.get());
    if (!receivePacket(fd, packet)) return false;
    const auto sequence = std::uint16_t(packet[3] | packet[4] << 8);
    // A request without data unstuffs to exactly 7 bytes and gets an empty answer.
    return sendAll(fd, v2Packet(sequence, packet.size() > 7 ? Bytes{0x13, 0x00, 0x02} : Bytes{}));
}


}  // namespace

// After STX come the length 5, the command, the password 30 (0x1E) low byte first, and the XOR of
// all after STX: 05^13^1E = 08.
const Bytes v1Request{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08};
const Bytes v1Answer{0x06, 0x02, 0x03, 0x13, 0x00, 0x02, 0x12};

// serveV2 echoes the sequence, so a client that repeats sequence 1 gets exactly the bytes of
// v2Answer each time.
const Bytes v2Request = v2Packet(1, {0x13, 0x1E, 0x00, 0x00, 0x00});
const Bytes v2Answer = v2Packet(1, {0x13, 0x00, 0x02});


Peer::Peer(Framing framing)
    : LoopbackPeer([framing](int fd, std::shared_ptr<void>& state) {
          return framing == Framing::V1 ? serveV1(fd, state) : serveV2(fd, state);
      }) {}

std::unique_ptr<NativeFiscalPrinter> facadeOn(const Peer& peer, Framing framing) {
    auto io = std::make_unique<ventrix::TcpSocketIO>("127.0.0.1", peer.port());
    std::unique_ptr<PrinterProtocol> protocol;
    if (framing == Framing::V1) {
        protocol = std::make_unique<ProtocolV1>(std::move(io));
    } else {
        protocol = std::make_unique<ProtocolV2>(std::move(io));
    }
    protocol->setTimeout(std::chrono::milliseconds(2000));
    auto printer = std::make_unique<NativeFiscalPrinter>(std::move(protocol), false, kBeepPassword);
    if (printer->connect().result != 0) throw std::runtime_error("no connection to the register peer");
    return printer;
}


}  // namespace orvanta::bench
