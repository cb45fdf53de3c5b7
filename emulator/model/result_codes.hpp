#pragma once
// The register's result codes, one table for the register commands and for the fiscal-storage
// commands that a shift or receipt forbids.
#include <cstdint>

namespace orvanta::emulator {

// Register result codes the emulator answers with.
namespace result {
inline constexpr std::uint8_t OK = 0;
inline constexpr std::uint8_t DEPARTMENT_VOID_TOO_BIG = 45;
inline constexpr std::uint8_t NOT_ENOUGH_CASH = 46;
inline constexpr std::uint8_t BAD_PARAMETERS = 51;     // 0x33
inline constexpr std::uint8_t NOT_SUPPORTED = 55;      // 0x37
inline constexpr std::uint8_t SHIFT_OPENED = 60;
inline constexpr std::uint8_t SHIFT_CLOSED = 61;
inline constexpr std::uint8_t PAYMENTS_TOO_SMALL = 69;
inline constexpr std::uint8_t NO_CASH = 70;
inline constexpr std::uint8_t WRONG_RECEIPT_KIND = 73;
inline constexpr std::uint8_t RECEIPT_OPEN = 74;
inline constexpr std::uint8_t CASHLESS_TOO_BIG = 77;
inline constexpr std::uint8_t SHIFT_OVER_24_HOURS = 78;
inline constexpr std::uint8_t INVALID_PASSWORD = 79;   // 0x4F
inline constexpr std::uint8_t RECEIPT_CLOSED = 85;
inline constexpr std::uint8_t NOTHING_TO_REPEAT = 86;
inline constexpr std::uint8_t OTHER_OPERATOR = 89;
inline constexpr std::uint8_t DISCOUNT_TOO_BIG = 90;
inline constexpr std::uint8_t MULTIPLICATION_OVERFLOW = 96;
inline constexpr std::uint8_t DEPARTMENT_OUT_OF_RANGE = 99;
inline constexpr std::uint8_t WRONG_SUBMODE = 114;     // 0x72
inline constexpr std::uint8_t WRONG_MODE = 115;        // 0x73
inline constexpr std::uint8_t BAD_LENGTH = 126;        // 0x7E
}  // namespace result

}  // namespace orvanta::emulator
