/*
 * Turns the byte stream into packets, executes each new request and sends the answer under its
 * sequence number. A packet passes the CRC test before anything in it is used, then splits by
 * length into synchronisation, malformed or request. Requests are looked up in the shared sequence
 * memory first, and only a miss reaches the dispatcher. New and remembered answers leave through
 * the same answer(), so delivery faults apply to both.
 */
#include "emulator/session/v2_responder.hpp"

namespace orvanta::emulator {

using namespace v2;

void V2Responder::feed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        switch (reader_.push(data[i])) {
            case PacketReader::Event::None:
                // Noise is counted byte by byte and journalled as one event when the run ends,
                // here or on idle.
                flushNoise();
                break;
            case PacketReader::Event::Noise:
                ++noise_;
                break;
            case PacketReader::Event::StuffingError:
                ctx_.journal.recordEvent("stuffing error");
                break;
            case PacketReader::Event::RestartInside:
                ctx_.journal.recordEvent("start byte inside a packet");
                break;
            case PacketReader::Event::Packet:
                handlePacket(reader_.body());
                break;
        }
    }
}

void V2Responder::onIdle() {
    flushNoise();
    if (!reader_.inPacket()) return;
    ctx_.journal.recordEvent("packet timed out after " + std::to_string(reader_.body().size()) + " bytes");
    reader_.reset();
}

void V2Responder::flushNoise() {
    if (noise_ == 0) return;
    ctx_.journal.recordEvent(std::to_string(noise_) + " bytes of noise before the start byte");
    noise_ = 0;
}

void V2Responder::handlePacket(const Bytes& body) {
    // The body holds a low-byte-first length, the payload and the CRC. The length counts the two
    // sequence bytes, and the CRC covers the length field as well: with len 3 it is taken over 5
    // bytes, stands at body[5] and body[6], and leaves a request of one byte.
    std::size_t len = body[0] | static_cast<std::size_t>(body[1]) << 8;
    std::uint16_t crc = crc16(body.data(), len + 2);
    if ((body[len + 2] | body[len + 3] << 8) != crc) {
        ctx_.journal.recordEvent("bad CRC");
        return;
    }
    if (len == 0) {
        std::uint16_t sequence = ctx_.settings.v2SyncSequence.value_or(ctx_.sequences.last());
        ctx_.journal.recordEvent("synchronisation answered with sequence number " + std::to_string(sequence));
        // Fault knobs are meant for commands; the link set-up is left alone.
        ctx_.wire.deliver(packet(sequence, {}), Delivery{});
        return;
    }
    if (len == 1) {
        ctx_.journal.recordEvent("packet without a sequence number");
        return;
    }
    auto sequence = static_cast<std::uint16_t>(body[2] | body[3] << 8);
    Bytes request(body.begin() + 4, body.begin() + 4 + static_cast<std::ptrdiff_t>(len - 2));
    if (request.empty()) {
        ctx_.journal.recordEvent("packet without a command");
        return;
    }
    auto code = commandCodeOf(request);
    if (auto cached = ctx_.sequences.answerFor(sequence)) {
        Execution again;
        again.code = *code;
        again.disposition = Disposition::FromCache;
        again.answer = *cached;
        // The result is the byte right after the command code, at index 1 or 2 by the code's size;
        // an answer with nothing there is recorded as 0.
        again.result = cached->size() > codeSize(*code) ? (*cached)[codeSize(*code)] : 0;
        ctx_.journal.recordRequest(recordOf(request, again, sequence));
        answer(sequence, *cached, *code);
        return;
    }
    Execution ex = ctx_.dispatcher.execute(request, ctx_.traits);
    // Remembered before it is sent, so a request repeated because its answer was lost or damaged
    // is not executed again.
    ctx_.sequences.remember(sequence, ex.answer);
    ctx_.journal.recordRequest(recordOf(request, ex, sequence));
    answer(sequence, ex.answer, ex.code);
}

void V2Responder::answer(std::uint16_t sequence, const Bytes& data, std::uint16_t code) {
    // Only the number on the wire changes; the memory keeps the real one. The cast wraps, so 0
    // less 1 goes out as 65535.
    if (auto knob = ctx_.faults.take(Fault::V2StaleSequence, code))
        sequence = static_cast<std::uint16_t>(sequence - knob->valueOr(1));
    Bytes body = packetBody(sequence, data);
    // Damaged before stuffing, so the packet is still escaped properly and only its CRC is wrong.
    if (ctx_.faults.take(Fault::V2BadCrc, code)) body.back() ^= 0x5A;
    Bytes wire = stuffPacket(body);
    if (auto knob = ctx_.faults.take(Fault::V2Noise, code)) {
        Bytes noise = knob->bytes.empty() ? Bytes{0x00, 0x55, 0xAA} : knob->bytes;
        // Put in after stuffing, so these bytes stand unescaped ahead of the packet.
        wire.insert(wire.begin(), noise.begin(), noise.end());
    }
    ctx_.wire.deliver(wire, takeDelivery(ctx_.faults, code));
}

}  // namespace orvanta::emulator
