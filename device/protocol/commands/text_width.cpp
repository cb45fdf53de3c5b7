#include "device/protocol/commands/text_width.hpp"

#include "device/protocol/device_context.hpp"

namespace orvanta {

std::uint32_t deviceTextMax(const ByteStream& stream, const CommandContext* context, std::uint32_t fixedMax) {
    if (context == nullptr || context->device == nullptr) return fixedMax;
    DeviceContext& device = *context->device;
    if (!device.getDeviceProperties().hasPlatformFlag()) return fixedMax;
    return device.maxTextLength(stream);
}

void writeTextField(ByteStream& stream, const std::string& text, std::uint32_t min, std::uint32_t max) {
    // StringLimits refuses max < min: a register whose command length leaves no room for the
    // minimum text width gets no command at all rather than a malformed one.
    stream.setStringLimits(StringLimits(min, max));
    stream.writeString(text);
}

}  // namespace orvanta
