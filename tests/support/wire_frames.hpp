#pragma once
// The register link's frames written out by hand, for the tests on both sides of the link: a
// test states the bytes it expects without leaning on the framing code it checks.
#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// The byte framing's check: LEN, then every DATA byte, XORed together.
std::uint8_t lrc(const Bytes& data);
// STX LEN DATA LRC.
Bytes v1Frame(const Bytes& data);
// CRC-16/CCITT-FALSE.
std::uint16_t crc16(const Bytes& data);
// 8F, then LEN SEQ DATA CRC stuffed (8F as 9F 81, 9F as 9F 83).
Bytes v2Packet(std::uint16_t sequence, const Bytes& data);

}  // namespace testsupport
