#pragma once
// The byte framing: control bytes, the XOR checksum and the answer frames the register sends.
#include <cstdint>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator::v1 {

inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t PREFIX = 0xFF;
inline constexpr std::size_t MAX_DATA = 255;

// XOR of the length byte and every data byte.
std::uint8_t lrc(const Bytes& data);

// ACK, STX, LEN, DATA, LRC, with the optional 0xFF in front. DATA must fit the length byte.
Bytes answerFrame(const Bytes& data, bool prefix);
// LEN, DATA.
Bytes plainFrame(const Bytes& data);

}  // namespace orvanta::emulator::v1
