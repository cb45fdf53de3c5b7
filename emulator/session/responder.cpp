/*
 * Builds the responder for the chosen framing and holds what the packet framing needs to recognise
 * a repeated request. One lock guards the sequence number and its answer, so no reader sees the
 * number of one request with the answer of another. Records for the journal are plain copies of an
 * execution, stamped with the time they are made.
 */
#include "emulator/session/responder.hpp"

#include "emulator/session/v1_responder.hpp"
#include "emulator/session/v2_responder.hpp"

namespace orvanta::emulator {

std::uint16_t SequenceMemory::last() const {
    std::lock_guard lock(mutex_);
    return last_;
}

// Just one answer is kept: after 7 and then 8, a repeat of 7 finds nothing. At start, 0 matches
// last_ but still gives no answer.
std::optional<Bytes> SequenceMemory::answerFor(std::uint16_t sequence) const {
    std::lock_guard lock(mutex_);
    if (sequence != last_) return std::nullopt;
    return answer_;
}

void SequenceMemory::remember(std::uint16_t sequence, Bytes answer) {
    std::lock_guard lock(mutex_);
    last_ = sequence;
    answer_ = std::move(answer);
}

void SequenceMemory::forget() {
    std::lock_guard lock(mutex_);
    last_ = 0;
    answer_.reset();
}

std::unique_ptr<Responder> makeResponder(Framing framing, SessionContext& context) {
    if (framing == Framing::V2) return std::make_unique<V2Responder>(context);
    return std::make_unique<V1Responder>(context);
}

RequestRecord recordOf(const Bytes& request, const Execution& ex, std::optional<std::uint16_t> sequence) {
    RequestRecord r;
    r.time = Clock::now();
    r.request = request;
    r.code = ex.code;
    r.password = ex.password;
    r.sequence = sequence;
    r.disposition = ex.disposition;
    r.result = ex.result;
    r.answer = ex.answer;
    return r;
}

}  // namespace orvanta::emulator
