#pragma once
// The log-flag word: one 64-bit word from ORVANTA_LOG_FLAGS that switches the library's
// optional diagnostic output. It never changes what goes to a device or back to a caller.
//
// Absent or not a number: every bit set. The value is read as an unsigned decimal the way the
// C conversion reads it ("12abc" and " 12" are 12, "0x10" is 0, "-1" is every bit); a value
// with no digits or above 2^64-1 writes "invalid ORVANTA_LOG_FLAGS value, only numbers allowed"
// on the logger "getLogFlags" and gives every bit.
//
// Two copies are kept, each read from the environment once: `logFlagsAtLoad` when the library
// loads (read by the printer protocol only) and `logFlags()` at its first call (every other
// reader).
#include <cstdint>

#include <spdlog/logger.h>

namespace ventrix {

namespace log_flag {
// The transports trace every transfer in hexadecimal at debug level.
inline constexpr std::uint64_t traceIo = 1u << 0;
// The serial and TCP transports write one trace line per transfer instead of collecting the
// partial transfers of one direction (their merge switch is off).
inline constexpr std::uint64_t unmergedTrace = 1u << 1;
// The printer protocol logs at debug and writes one line per exchange.
inline constexpr std::uint64_t exchangeLines = 1u << 2;
// The printer protocol keeps and writes command statistics (only with exchangeLines).
inline constexpr std::uint64_t commandStatistics = 1u << 3;
// The loggers named after their functions write at debug; clear, they are off.
inline constexpr std::uint64_t diagnosticLoggers = 1u << 4;
// The members of the classic model trace their calls, two lines each at trace level; clear,
// the instance's logger stands at debug and they write nothing.
inline constexpr std::uint64_t memberTrace = 1u << 5;
}  // namespace log_flag

inline constexpr std::uint64_t kAllLogFlags = ~std::uint64_t{0};

// Reads and parses ORVANTA_LOG_FLAGS now. Never throws.
std::uint64_t getLogFlags();

// The copy taken at the first call; the same value for the life of the process.
std::uint64_t logFlags();

// The copy taken while the library loaded.
extern const std::uint64_t logFlagsAtLoad;

// The parsing alone: the word for a variable's value (null: absent). `valid` tells whether
// the value was a number; an invalid one gives every bit.
std::uint64_t parseLogFlags(const char* value, bool* valid = nullptr);

// The level of a function-named diagnostic logger, to be set on every call before it logs:
// debug while the diagnosticLoggers bit is set in logFlags(), off otherwise.
void applyDiagnosticLevel(spdlog::logger& logger);

}  // namespace ventrix
