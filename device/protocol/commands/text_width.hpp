#pragma once
// The widest text a command may carry on the register it is sent to.
#include <cstdint>

#include "device/protocol/byte_stream.hpp"
#include "device/protocol/command_context.hpp"

namespace orvanta {

// A register whose model announces the platform flag takes texts up to the rest of its
// longest command; any other register, or no known register, takes `fixedMax` bytes.
std::uint32_t deviceTextMax(const ByteStream& stream, const CommandContext* context, std::uint32_t fixedMax);

// Writes `text` as a field of `min` to `max` bytes (cut at max, zero-padded to min).
void writeTextField(ByteStream& stream, const std::string& text, std::uint32_t min, std::uint32_t max);

}  // namespace orvanta
