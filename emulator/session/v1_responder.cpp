/*
 * Parses the byte framing one byte at a time, so a request may arrive split over several reads.
 * Outside plain transfer a request runs through length, data and checksum before it is executed;
 * in plain transfer a length byte and the data are enough. The framed answer stays in pending_
 * until an ACK or a new STX clears it, and ENQ or NAK sends it again. A switch to plain transfer
 * asked for by a command waits in plainAfterAck_ for that ACK, so both sides change framing at the
 * same point.
 */
#include "emulator/session/v1_responder.hpp"

#include "emulator/wire/v1_frame.hpp"

namespace orvanta::emulator {

using namespace v1;

void V1Responder::feed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) take(data[i]);
}

void V1Responder::onIdle() {
    // The bytes gathered so far stay in data_, which is harmless to the next frame: its length
    // byte clears them.
    if (state_ == State::Idle) return;
    ctx_.journal.recordEvent("frame timed out after " + std::to_string(data_.size()) + " data bytes");
    state_ = State::Idle;
}

void V1Responder::take(std::uint8_t byte) {
    switch (state_) {
        case State::Idle:
            onIdleByte(byte);
            return;
        case State::Length:
            expected_ = byte;
            data_.clear();
            // A length of 0 has no data byte to wait for, so it goes straight to the checksum. In
            // State::Data the size test comes after a push and would miss 0.
            state_ = expected_ ? State::Data : State::Checksum;
            return;
        case State::Data:
            data_.push_back(byte);
            if (data_.size() == expected_) state_ = State::Checksum;
            return;
        case State::Checksum:
            state_ = State::Idle;
            if (byte != lrc(data_)) {
                ctx_.journal.recordEvent("bad LRC");
                ctx_.wire.send({NAK});
                return;
            }
            if (data_.empty()) {
                ctx_.journal.recordEvent("empty frame");
                ctx_.wire.send({NAK});
                return;
            }
            handleRequest();
            return;
        case State::PlainData:
            data_.push_back(byte);
            if (data_.size() == expected_) {
                state_ = State::Idle;
                handleRequest();
            }
            return;
    }
}

void V1Responder::onIdleByte(std::uint8_t byte) {
    // Control bytes have no meaning here: 0x05 announces a request of five bytes. The zero length
    // is turned away because PlainData, too, tests the size only after adding a byte.
    if (plain_) {
        if (byte == 0) {
            ctx_.journal.recordEvent("empty plain frame");
            return;
        }
        expected_ = byte;
        data_.clear();
        state_ = State::PlainData;
        return;
    }
    switch (byte) {
        case ENQ:
            onEnq();
            return;
        case ACK:
            onAck();
            return;
        case NAK:
            // The host asks for the answer again.
            if (pending_) ctx_.wire.send(*pending_);
            return;
        case STX:
            // A new request: whatever answer was still pending is given up by the host.
            pending_.reset();
            plainAfterAck_.reset();
            state_ = State::Length;
            return;
        default:
            ctx_.journal.recordEvent("unexpected byte " + toHex(&byte, 1));
    }
}

void V1Responder::onEnq() {
    if (pending_) {
        ctx_.journal.recordEvent("pending answer delivered on ENQ");
        ctx_.wire.send(*pending_);
        return;
    }
    // Asked for only when no answer is pending, so a real answer takes precedence over the stale
    // frame.
    if (auto knob = ctx_.faults.take(Fault::V1StalePending, std::nullopt)) {
        ctx_.journal.recordEvent("stale frame sent on ENQ");
        ctx_.wire.send(staleFrame(*knob));
        return;
    }
    ctx_.wire.send({NAK});
}

void V1Responder::onAck() {
    if (!pending_) return;
    // The test for a pending answer comes first, so a stray ACK does not reach this fault.
    if (ctx_.faults.take(Fault::V1AckAsEnq, std::nullopt)) {
        // A line glitch turned the ACK into ENQ: the answer is still pending and goes out again.
        ctx_.wire.send(*pending_);
        ctx_.journal.recordEvent(ACK_TAKEN_AS_ENQ);
        return;
    }
    pending_.reset();
    if (plainAfterAck_) {
        plain_ = *plainAfterAck_;
        plainAfterAck_.reset();
        ctx_.journal.recordEvent(plain_ ? "plain transfer on" : "plain transfer off");
    }
}

Bytes V1Responder::staleFrame(const Knob& knob) const {
    // The knob's own bytes come first, then the last answer, then a fixed two-byte filler for a
    // register that has not answered yet. The result is cut to MAX_DATA to fit the length byte.
    Bytes data = !knob.bytes.empty() ? knob.bytes : !lastAnswer_.empty() ? lastAnswer_ : Bytes{0xFC, 0x00};
    if (data.size() > MAX_DATA) data.resize(MAX_DATA);
    return answerFrame(data, ctx_.settings.v1AnswerPrefix);
}

void V1Responder::handleRequest() {
    Bytes request = std::move(data_);
    data_.clear();
    auto code = commandCodeOf(request);
    // Tested before the dispatcher is called: the request is journalled as ignored, is not
    // executed and leaves any earlier lastAnswer_ in place.
    if (ctx_.faults.take(Fault::V1NoAck, code)) {
        Execution ignored;
        ignored.code = *code;
        ignored.disposition = Disposition::Ignored;
        ctx_.journal.recordRequest(recordOf(request, ignored, std::nullopt));
        return;
    }
    Execution ex = ctx_.dispatcher.execute(request, ctx_.traits);
    if (ex.answer.size() > MAX_DATA) {
        // The length byte cannot say more; a real register never builds such an answer.
        ex.answer = answerHead(ex.code);
        ex.answer.push_back(result::BAD_PARAMETERS);
    }
    ctx_.journal.recordRequest(recordOf(request, ex, std::nullopt));
    lastAnswer_ = ex.answer;
    Delivery delivery = takeDelivery(ctx_.faults, code);

    if (plain_) {
        ctx_.wire.deliver(plainFrame(ex.answer), delivery);
        // Plain answers are not acknowledged, so there is no ACK to wait for: the mode changes
        // right after this answer has gone out in the old framing.
        if (ex.plainTransfer == false) {
            plain_ = false;
            ctx_.journal.recordEvent("plain transfer off");
        }
        return;
    }
    Bytes frame = answerFrame(ex.answer, ctx_.settings.v1AnswerPrefix);
    // Kept before the faults below touch the frame, so a NAK or ENQ brings the undamaged answer.
    pending_ = frame;
    plainAfterAck_ = ex.plainTransfer;
    if (ctx_.faults.take(Fault::V1BadLrc, code)) frame.back() ^= 0xFF;
    if (auto knob = ctx_.faults.take(Fault::V1GarbageFirstByte, code)) {
        frame[0] = static_cast<std::uint8_t>(knob->valueOr(0x00));
    }
    if (delivery.delay.count() > 0 || delivery.silent) {
        // The register acknowledges the request at once; only the answer frame waits (or
        // never comes, and stays pending).
        std::size_t ackEnd = ctx_.settings.v1AnswerPrefix ? 2 : 1;
        // With the prefix the head is two bytes, 0xFF and ACK; without it, one. It is cut off the
        // frame so that the delayed delivery does not send it twice.
        ctx_.wire.send(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(ackEnd)));
        frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(ackEnd));
    }
    ctx_.wire.deliver(frame, delivery);
}

}  // namespace orvanta::emulator
