#pragma once
// Receipts through the classic model to the emulated register, as a till sells them, while a
// share of the calls meets a fault: the link cut half-way through the answer, the answer late
// or lost, and the line losing and damaging what it carries. A call that ends with -1 is
// handled as a till handles it: Connect until the link is back (always, or only when the link
// is down), then the same call again. The OFD sender may run beside the till, exchanging with
// the register's operator peer without a pause. The run is judged by the register's own
// books: over the packet framing every receipt the till sold must be there once, with exactly
// the till's lines, total and change; over the byte framing at least once.
//
// Used by the classic model's fault-run test (a modest number of receipts) and by a row of the
// loss benchmark (thousands).
#include <chrono>
#include <cstdint>
#include <string>

#include "emulator/emulator.hpp"

namespace orvanta::faultrun {

struct ReceiptRunSettings {
    int receipts = 100;
    double faultShare = 0.10;  // of the register calls (sales, closings, cash-ins)
    // Of the chunks each way, the share the line loses and the share it damages.
    double lineLoss = 0.005;
    std::chrono::milliseconds timeout{300};
    std::uint32_t seed = 23;
    orvanta::emulator::Framing framing = orvanta::emulator::Framing::V2;
    // Connect after every -1; otherwise only when the link is down, the repeat going out at
    // once on a link that stayed up.
    bool connectAfterEveryFailure = true;
    bool autoEoD = false;  // the OFD sender on, polling without a pause
};

struct ReceiptRunCounts {
    int receipts = 0;
    int calls = 0;
    int faults = 0;           // knobs set up, and chunks the line lost or damaged
    int repeats = 0;          // calls made again after -1
    int connects = 0;         // Connect calls the till made to get the link back
    int otherResults = 0;     // calls that ended with anything but 0 after their repeats
    int extraLines = 0;       // lines on the register the till did not sell, or sold once but held twice
    int missingLines = 0;     // lines the till sold that the register does not hold
    int extraReceipts = 0;    // closed receipts beyond the till's
    int missingReceipts = 0;  // receipts the till closed that the register does not hold
    int totalsDiffering = 0;  // receipts whose total or change differ from the till's
    int cashInsDiffering = 0; // cash-ins the register holds other than once
    std::chrono::milliseconds longestCall{0};

    std::string summary() const;
};

ReceiptRunCounts runReceipts(const ReceiptRunSettings& settings);

}  // namespace orvanta::faultrun
