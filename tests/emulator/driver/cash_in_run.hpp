#pragma once
// Runs of cash-ins of distinct amounts through the command facade to the emulated register,
// with faults injected into a share of the exchanges, judged by the register's own books:
// every amount must have run as often as the framing promises, and every document number the
// facade reported must be the one the register gave that very cash-in.
//
// Used by the fault-injection tests (a few thousand operations) and by the benchmark row of
// the loss scenario (ten thousand).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "emulator/session/responder.hpp"

namespace orvanta::faultrun {

enum class Situation {
    AnswerWithheld,  // the register carries the command out and keeps the answer
    BadCrc,          // the answer's CRC is spoilt
    StaleSequence,   // the answer carries an earlier sequence number
    ProxyLoss,       // requests and answers dropped or damaged on the way
    CutMidAnswer,    // the link is cut half-way through the answer
    LateAnswer,      // the answer comes after the call's deadline
    AckAsEnq,        // byte framing: the host's ACK reaches the register as ENQ
};

enum class Policy {
    Repeat,  // a failed call is made again, after reconnecting when the link is down
    MoveOn,  // a failed call is left; the next cash-in follows
};

struct RunSettings {
    emulator::Framing framing = emulator::Framing::V2;
    Situation situation = Situation::AnswerWithheld;
    Policy policy = Policy::Repeat;
    int operations = 1000;
    double faultShare = 0.10;  // of the cash-ins
    // Of the requests (frames of more than one byte) the proxy damages on top.
    double damagedRequests = 0;
    std::chrono::milliseconds timeout{150};
    // The application's next call comes only once the register has dealt with everything on
    // the line and whatever it sent back has reached the host (an answer sent again for an
    // ACK taken as ENQ, say), as a point-of-sale program's pause between two calls allows.
    bool paced = false;
    std::uint32_t seed = 19;
};

struct RunCounts {
    int operations = 0;
    int faults = 0;          // faults set up (knobs, or chunks the proxy lost or damaged)
    int reportedDone = 0;
    int reportedFailed = 0;  // -1: the outcome is unknown to the application
    int otherResults = 0;    // any other result: a wrong report
    int duplicated = 0;      // cash-ins the register carried out more than once
    int lost = 0;            // reported done, never carried out
    int wrongReports = 0;    // reported done with another document's number
    int reconnects = 0;
    std::size_t requestsSeen = 0;  // requests the register took off the wire
    std::size_t repeats = 0;       // of those, ones that carried a number already seen
    std::chrono::milliseconds longestCall{0};

    std::string summary() const;
};

RunCounts runCashIns(const RunSettings& settings);

const char* situationName(Situation situation);

}  // namespace orvanta::faultrun
