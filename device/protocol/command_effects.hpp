#pragma once
// What a register command does to the register, as far as a call and its repeat care: whether
// it only reads, and whether it is the application moving on from a call it did not repeat.
#include <cstdint>
#include <span>

namespace orvanta {

// The command a request carries, from its first bytes: the code, with the prefix as the high
// byte for an extended command (FF xx) and for a service command with its sub-code (FE xx).
// 0 for a request too short to say.
std::uint16_t commandKeyOf(std::span<const std::uint8_t> request) noexcept;

// True for a command (a key as `commandKeyOf` makes it) that only reads the register's state,
// settings, counters or fiscal storage. Any other command, one not known included, is taken to
// change something.
bool onlyReads(std::uint16_t key) noexcept;

// True for a command that changes something the application's calls make: any command but
// those that only read and those of the storage's exchange with the data operator (the OFD
// sender's, which hand the operator's tickets to the storage and leave receipts, cash and
// documents alone).
bool movesTheApplicationOn(std::uint16_t key) noexcept;

}  // namespace orvanta
