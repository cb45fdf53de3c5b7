/*
 * Sets single bits in byte arrays and reverses the bit order of a byte through a table built at
 * compile time.
 */
#include "device/protocol/bits.hpp"

#include <array>

#include "device/protocol/byte_stream.hpp"

namespace orvanta {
namespace {

constexpr std::array<std::uint8_t, 256> makeReversals() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value & (1U << bit)) != 0) {
                // Bit 0 lands in bit 7, bit 1 in bit 6 and so on: 0x06 becomes 0x60.
                reversed |= 0x80U >> bit;
            }
        }
        table[value] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kReversals = makeReversals();

}  // namespace

void setBit(std::span<std::uint8_t> bytes, std::size_t n) {
    // An empty span refuses every n.
    if (n / 8 >= bytes.size()) {
        throwValueOutOfRange();
    }
    // For n = 10 this is byte 1 with mask 0x20.
    bytes[n / 8] |= static_cast<std::uint8_t>(0x80U >> (n % 8));
}

std::uint8_t reverseBits(std::uint8_t byte) noexcept { return kReversals[byte]; }

}  // namespace orvanta
