/*
 * Drives one connection from a single loop: bytes read from the link are journalled and fed to the
 * responder, which calls back into send() or deliver() before feed() returns. Each outgoing byte
 * run passes through write(), which records it first. The flag ended_ is shared by both
 * directions: a failed write or a closing fault sets it, later writes are refused, and the loop
 * stops at its next test.
 */
#include "emulator/session/session.hpp"

#include <algorithm>
#include <string>

namespace orvanta::emulator {

// The context hands this object out as the wire, and the responder is built from the context.
// context_ must therefore stay declared before responder_, since members are initialised in
// declaration order.
Session::Session(Link& link, Journal& journal, const StopSignal& stop, const SessionParts& parts)
    : link_(link),
      journal_(journal),
      stop_(stop),
      byteTimeout_(parts.byteTimeout),
      context_{parts.dispatcher, parts.faults, journal, *this, parts.traits, parts.sequences, parts.settings},
      responder_(makeResponder(parts.framing, context_)) {}

void Session::run() {
    std::uint8_t buffer[4096];
    while (!ended_ && !stop_.triggered()) {
        std::size_t got = 0;
        switch (link_.read(buffer, sizeof buffer, got, byteTimeout_)) {
            case Link::ReadStatus::Data:
                journal_.recordRaw(Direction::Received, buffer, got);
                // A host that has closed its end waits for no answer: what it sent before it
                // closed and the register had not read yet (a request sent again while the
                // register was busy, say) is not carried out, as a register that notices the
                // connection gone first does not.
                if (link_.hostClosed()) {
                    journal_.recordEvent(std::to_string(got) + " bytes left unread: the host had closed");
                    // Counted as handled although it was not fed, so received and handled bytes
                    // stay in step on this path too.
                    journal_.recordHandled(got);
                    ended_ = true;
                    break;
                }
                responder_->feed(buffer, got);
                journal_.recordHandled(got);
                break;
            case Link::ReadStatus::Timeout:
                responder_->onIdle();
                break;
            case Link::ReadStatus::Closed:
                ended_ = true;
                break;
        }
    }
    journal_.markClosed();
}

bool Session::write(const std::uint8_t* data, std::size_t size) {
    if (ended_) return false;
    journal_.recordRaw(Direction::Sent, data, size);
    if (!link_.write(data, size)) {
        journal_.recordEvent("write failed");
        ended_ = true;
        return false;
    }
    return true;
}

void Session::send(const Bytes& bytes) { write(bytes.data(), bytes.size()); }

void Session::deliver(const Bytes& bytes, const Delivery& delivery) {
    // A stop during the delay drops the answer altogether; run() then sees the signal and leaves
    // its loop.
    if (delivery.delay.count() > 0 && !stop_.sleepFor(delivery.delay)) return;
    if (delivery.silent) {
        journal_.recordEvent("answer withheld");
        return;
    }
    if (delivery.closeMidAnswer) {
        // Half the bytes, rounded down: 9 bytes send 4. The lower bound keeps a one-byte answer
        // from being cut to nothing.
        write(bytes.data(), std::max<std::size_t>(1, bytes.size() / 2));
        if (!link_.closable()) {
            journal_.recordEvent("rest of the answer dropped");
            return;
        }
        journal_.recordEvent("closed mid-answer");
        link_.close();
        ended_ = true;
        return;
    }
    if (delivery.hangUpMidAnswer) {
        write(bytes.data(), std::max<std::size_t>(1, bytes.size() / 2));
        journal_.recordEvent("hung up mid-answer");
        link_.hangUp();
        ended_ = true;
        return;
    }
    if (delivery.dribbleGap) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The gap comes between bytes, not before the first: 5 bytes wait 4 times. A stop or a
            // failed write leaves the rest unsent.
            if (i && !stop_.sleepFor(*delivery.dribbleGap)) return;
            if (!write(&bytes[i], 1)) return;
        }
        return;
    }
    send(bytes);
    if (delivery.closeAfterAnswer && link_.closable()) {
        journal_.recordEvent("closed after the answer");
        link_.close();
        ended_ = true;
    }
}

}  // namespace orvanta::emulator
