#include "device/protocol/commands/text_width.hpp"

#include <algorithm>

#include "device/protocol/base_command.hpp"
#include "device/protocol/device_context.hpp"

namespace orvanta {

std::uint32_t deviceTextMax(const ByteStream& stream, const CommandContext* context, std::uint32_t fixedMax) {
    if (context == nullptr || context->device == nullptr) return fixedMax;
    DeviceContext& device = *context->device;
    if (!device.getDeviceProperties().hasPlatformFlag()) return fixedMax;
    const std::uint32_t room = device.maxTextLength(stream);
    if (context->protocol != CommandContext::kProtocolV1) return room;
    // The byte framing's one-byte length says at most 255 command bytes: a register that
    // takes longer commands gets them only in packets, and over the byte framing its texts
    // are cut as a narrow register's are instead of the whole command being refused.
    const std::uint32_t frameRoom =
        stream.size() < kMaxOneByteLength ? static_cast<std::uint32_t>(kMaxOneByteLength) - stream.size() : 0;
    return std::min(room, frameRoom);
}

void writeTextField(ByteStream& stream, const std::string& text, std::uint32_t min, std::uint32_t max) {
    // StringLimits refuses max < min: a register whose command length leaves no room for the
    // minimum text width gets no command at all rather than a malformed one.
    stream.setStringLimits(StringLimits(min, max));
    stream.writeString(text);
}

}  // namespace orvanta
