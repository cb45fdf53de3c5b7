/*
 * Turns one request into an answer: forced faults come first, then codes the register is set not
 * to support, then the command table. A command runs against the register state inside a single
 * with() call, which also records its result. Faults that damage the answer are applied last,
 * whatever produced it, while takeDelivery separately collects those that affect how it is sent.
 */
#include "emulator/model/dispatcher.hpp"

#include <algorithm>

namespace orvanta::emulator {

namespace {

Bytes shortAnswer(std::uint16_t code, std::uint8_t result) {
    Bytes a = answerHead(code);
    a.push_back(result);
    return a;
}

// Operator number 0 passes only where no operator is needed. ServiceCentre ignores the number and
// compares the password itself with the one in the settings.
bool allowed(Access access, std::uint8_t op, const RegisterState& state, std::optional<std::uint32_t> password) {
    switch (access) {
        case Access::NoPassword: return true;
        case Access::Operator: return op != 0;
        case Access::Admin: return op == ADMIN_OPERATOR || op == SYS_ADMIN_OPERATOR;
        case Access::SysAdmin: return op == SYS_ADMIN_OPERATOR;
        case Access::ServiceCentre: return password == state.settings.serviceCentrePassword();
    }
    return false;
}

}  // namespace

// Each kind is taken independently, so one answer can be both delayed and dribbled. Without a
// value the delay is 0 ms and the dribble gap 2 ms.
Delivery takeDelivery(Faults& faults, std::optional<std::uint16_t> code) {
    Delivery d;
    if (auto k = faults.take(Fault::Delay, code)) d.delay = std::chrono::milliseconds(k->valueOr(0));
    if (faults.take(Fault::NoAnswer, code)) d.silent = true;
    if (faults.take(Fault::CloseMidAnswer, code)) d.closeMidAnswer = true;
    if (faults.take(Fault::CloseAfterAnswer, code)) d.closeAfterAnswer = true;
    if (faults.take(Fault::HangUpMidAnswer, code)) d.hangUpMidAnswer = true;
    if (auto k = faults.take(Fault::Dribble, code)) d.dribbleGap = std::chrono::milliseconds(k->valueOr(2));
    return d;
}

Execution Dispatcher::execute(const Bytes& request, const ConnectionTraits& connection) {
    Execution ex;
    // The request must hold at least one byte, since an empty one has no code to dereference.
    ex.code = *commandCodeOf(request);
    // A forced answer or result replaces the command altogether: its body does not run, so a
    // forced refusal changes nothing in the register but the last result.
    if (auto k = faults_.take(Fault::Answer, ex.code)) {
        ex.disposition = Disposition::Forced;
        ex.answer = k->bytes;
        ex.result = ex.answer.size() > codeSize(ex.code) ? ex.answer[codeSize(ex.code)] : 0;
    } else if (auto k = faults_.take(Fault::Result, ex.code)) {
        ex.disposition = Disposition::Forced;
        ex.result = static_cast<std::uint8_t>(k->valueOr(result::NOT_SUPPORTED));
        ex.answer = shortAnswer(ex.code, ex.result);
        // A forced refusal is what the register last answered, as 0x6B without an argument
        // then describes it.
        if (ex.code != 0x6B) reg_.with([&](RegisterState& s) { s.lastResult = ex.result; });
    } else if (reg_.with([&](RegisterState& s) { return s.unsupported.count(ex.code) != 0; })) {
        ex.result = result::NOT_SUPPORTED;
        ex.answer = shortAnswer(ex.code, ex.result);
        reg_.with([&](RegisterState& s) { s.lastResult = ex.result; });
    } else if (const CommandSpec* spec = table_.find(ex.code)) {
        run(*spec, request, connection, ex);
    } else {
        // A lone 0xFE or 0xFF lacks the second byte of its code.
        bool cutCode = request.size() == 1 && (request[0] == 0xFE || request[0] == 0xFF);
        ex.result = cutCode ? result::BAD_LENGTH : result::NOT_SUPPORTED;
        ex.answer = shortAnswer(ex.code, ex.result);
        reg_.with([&](RegisterState& s) { s.lastResult = ex.result; });
    }
    applyAnswerFaults(ex);
    return ex;
}

void Dispatcher::run(const CommandSpec& spec, const Bytes& request, const ConnectionTraits& connection,
                     Execution& ex) {
    ByteReader args(request);
    ByteWriter fields;
    std::uint8_t result = result::OK;
    reg_.with([&](RegisterState& state) {
        try {
            // Skips the code so that the password comes next. A request too short for either ends
            // as BAD_LENGTH, before any access check.
            args.bytes(codeSize(spec.code));
            std::uint8_t op = 0;
            if (spec.access != Access::NoPassword) {
                ex.password = args.u32();
                op = state.passwords.operatorOf(*ex.password);
            }
            if (!allowed(spec.access, op, state, ex.password)) {
                result = result::INVALID_PASSWORD;
            } else {
                CommandCall call{state, args, fields, op, connection, std::nullopt};
                result = spec.body(call);
                if (result == result::OK) ex.plainTransfer = call.plainTransfer;
                // The hang-up is queued as a fault knob for the same code, which takeDelivery
                // turns into closeAfterAnswer.
                if (result == result::OK && call.dropConnection) faults_.add({.fault = Fault::CloseAfterAnswer, .code = spec.code, .bytes = {}});
            }
        } catch (const ShortRequest&) {
            result = result::BAD_LENGTH;
        }
        // 0x6B reports the last result, so it must not overwrite it with its own.
        if (spec.code != 0x6B) state.lastResult = result;
    });
    ex.result = result;
    ex.answer = shortAnswer(spec.code, result);
    if (result == result::OK) {
        const Bytes& f = fields.data();
        ex.answer.insert(ex.answer.end(), f.begin(), f.end());
    }
}

// The code is swapped before the cut, so the length to keep is measured on the changed answer.
// ex.result keeps its value either way.
void Dispatcher::applyAnswerFaults(Execution& ex) {
    if (auto k = faults_.take(Fault::WrongCode, ex.code)) {
        auto wrong = static_cast<std::uint16_t>(k->valueOr(ex.code + 1));
        Bytes head = answerHead(wrong);
        // The minimum covers a forced answer shorter than its head. By default 11 00 becomes 12
        // 00: the code grows by one and the rest is kept.
        Bytes rest(ex.answer.begin() + static_cast<std::ptrdiff_t>(std::min(answerHead(ex.code).size(), ex.answer.size())),
                   ex.answer.end());
        head.insert(head.end(), rest.begin(), rest.end());
        ex.answer = std::move(head);
    }
    if (auto k = faults_.take(Fault::Truncate, ex.code)) {
        // Without a value only the last byte goes, so five bytes become four. A negative count
        // keeps nothing, and one beyond the size leaves the answer whole.
        auto keep = static_cast<std::size_t>(
            std::max<std::int64_t>(0, k->valueOr(static_cast<std::int64_t>(ex.answer.size()) - 1)));
        if (keep < ex.answer.size()) ex.answer.resize(keep);
    }
}

}  // namespace orvanta::emulator
