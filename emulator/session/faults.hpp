#pragma once
// Fault knobs: ways to make the emulated register misbehave, for one command or for all,
// once or until cleared.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

enum class Fault {
    Result,           // answer the result `value` without carrying the command out
    Answer,           // answer the raw `bytes` (the unframed answer) without carrying it out
    WrongCode,        // echo the code `value` (default: the command's code + 1)
    Truncate,         // cut the unframed answer to `value` bytes (default: one byte less)
    Delay,            // wait `value` ms before answering (V1: after the ACK)
    NoAnswer,         // carry the command out and keep the answer (V1: ACK only, the answer
                      // stays pending for the next ENQ; V2: resent for the same sequence number)
    CloseMidAnswer,   // send half of the answer, then close the connection
    CloseAfterAnswer, // send the whole answer, then close the connection
    HangUpMidAnswer,  // send half of the answer, then drop the line for good, a
                      // pseudo-terminal's too
    Dribble,          // send the answer one byte at a time, `value` ms apart (default 2)
    V1BadLrc,         // spoil the checksum of the answer frame
    V1GarbageFirstByte,  // replace the first byte of the answer frame by `value` (default 0x00)
    V1NoAck,          // ignore the request entirely: no ACK, not carried out
    V1StalePending,   // answer the next idle ENQ with a stale frame (`bytes`, or the last answer)
    V1AckAsEnq,       // take the host's next ACK of an answer as ENQ: the answer goes out again
    V2BadCrc,         // spoil the CRC of the answer packet
    V2StaleSequence,  // answer with the sequence number minus `value` (default 1)
    V2Noise,          // send `bytes` (default 00 55 AA) before the start byte
};

struct Knob {
    Fault fault = Fault::Result;
    std::optional<std::uint16_t> code;  // none: every command
    bool sticky = false;                // false: taken by the first command it applies to
    std::int64_t value = 0;
    bool hasValue = false;
    Bytes bytes;

    std::int64_t valueOr(std::int64_t fallback) const { return hasValue ? value : fallback; }
};

std::string_view faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);
// Every fault's name, in the order of the enumeration.
std::vector<std::string_view> faultNames();

class Faults {
public:
    void add(Knob knob);
    void clear();
    std::vector<Knob> list() const;
    // The first knob of that fault that applies to the code (a knob without a code applies to
    // every command); a one-shot knob is used up by this call.
    std::optional<Knob> take(Fault fault, std::optional<std::uint16_t> code);

private:
    mutable std::mutex mutex_;
    std::vector<Knob> knobs_;
};

// A knob as a line of text, "NAME [code=HEX|all] [once|sticky] [value=N] [bytes=HEX]";
// an empty result and the reason in `error` when the line does not describe one.
std::optional<Knob> parseKnob(std::string_view line, std::string& error);
std::string formatKnob(const Knob& knob);

}  // namespace orvanta::emulator
