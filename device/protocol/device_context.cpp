#include "device/protocol/device_context.hpp"

#include "device/protocol/byte_stream.hpp"

namespace orvanta {

DeviceContext::~DeviceContext() = default;

void DeviceContext::setUserKind(std::uint8_t kind) {
    if (userKind_.exchange(kind) != kind) applyPassword();
}

std::uint32_t DeviceContext::passwordOfKind(std::uint8_t kind) const noexcept {
    switch (kind) {
        case kServiceCentre: return getSCPassword();
        case kSysAdmin: return getSysAdminPassword();
        default: return getPassword();
    }
}

void DeviceContext::setPassword(std::uint32_t password) {
    operatorPassword_.store(password);
    applyPassword();
}

void DeviceContext::setSysAdminPassword(std::uint32_t password) {
    sysAdminPassword_.store(password);
    applyPassword();
}

void DeviceContext::setSCPassword(std::uint32_t password) {
    scPassword_.store(password);
    applyPassword();
}

std::uint32_t DeviceContext::maxTextLength(const ByteStream& stream) {
    constexpr std::uint32_t kSmallRegisterLimit = 254;
    const std::uint32_t reported = getDeviceProperties().getMaxCmdLength();
    const std::uint32_t limit = reported < 256 ? kSmallRegisterLimit : reported;
    return stream.size() < limit ? limit - stream.size() : 0;
}

}  // namespace orvanta
