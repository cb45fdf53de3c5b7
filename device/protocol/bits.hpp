#pragma once
// Bit helpers of the graphics and marking answers.
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvanta {

// Sets bit `n` counting from the most significant bit of the first byte. A bit outside the
// array is refused with OutOfRangeException (-9).
void setBit(std::span<std::uint8_t> bytes, std::size_t n);

// The byte with its bit order reversed.
std::uint8_t reverseBits(std::uint8_t byte) noexcept;

}  // namespace orvanta
