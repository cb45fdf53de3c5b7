#pragma once
// What a register command does to the register, as far as a call and its repeat care: whether
// it only reads, and whether it is the application moving on from a call it did not repeat.
#include <cstdint>

namespace orvanta {

// True for a command code (a two-byte command with its prefix as the high byte) that only
// reads the register's state, settings, counters or fiscal storage. Any other code, one not
// known included, is taken to change something.
bool onlyReads(std::uint16_t code) noexcept;

// True for a command that changes something the application's calls make: any command but
// those that only read and those of the storage's exchange with the data operator (the OFD
// sender's, which hand the operator's tickets to the storage and leave receipts, cash and
// documents alone).
bool movesTheApplicationOn(std::uint16_t code) noexcept;

}  // namespace orvanta
