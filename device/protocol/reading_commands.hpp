#pragma once
// The register's commands that only read: they change nothing on the register, so one sent
// between a call and its repeat leaves the register as the call left it.
#include <cstdint>

namespace orvanta {

// True for a command code (a two-byte command with its prefix as the high byte) that only
// reads the register's state, settings, counters or fiscal storage. Any other code, one not
// known included, is taken to change something.
bool onlyReads(std::uint16_t code) noexcept;

}  // namespace orvanta
