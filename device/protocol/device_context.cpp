#include "device/protocol/device_context.hpp"

#include "device/protocol/byte_stream.hpp"

namespace orvanta {

DeviceContext::~DeviceContext() = default;

std::uint32_t DeviceContext::maxTextLength(const ByteStream& stream) {
    constexpr std::uint32_t kSmallRegisterLimit = 254;
    const std::uint32_t reported = deviceProperties().getMaxCmdLength();
    const std::uint32_t limit = reported < 256 ? kSmallRegisterLimit : reported;
    return stream.size() < limit ? limit - stream.size() : 0;
}

}  // namespace orvanta
