#pragma once
// TLV data as the fiscal storage keeps it: a 2-byte tag and a 2-byte length, both least
// significant byte first, then the value.
#include <cstdint>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

void putTlv(Bytes& out, std::uint16_t tag, const Bytes& value);
// A number in `size` bytes, least significant first.
void putTlvNumber(Bytes& out, std::uint16_t tag, std::uint64_t value, std::size_t size);
// A structured value made of the TLV data `inner`.
inline void putStlv(Bytes& out, std::uint16_t tag, const Bytes& inner) { putTlv(out, tag, inner); }

// The size of the block at `offset`: its header and value when whole, otherwise everything
// left (a malformed tail is handed out as it lies rather than lost).
std::size_t tlvBlockSize(const Bytes& data, std::size_t offset);

// The first top-level block with that tag, header and value.
bool findTlv(const Bytes& data, std::uint16_t tag, Bytes& block);

}  // namespace orvanta::emulator
