#pragma once
// What a command is given when it is validated and serialized.
#include <cstdint>

namespace orvanta {

class DeviceContext;

struct CommandContext {
    static constexpr std::uint32_t kProtocolV1 = 0;  // the byte protocol with ENQ/ACK
    static constexpr std::uint32_t kProtocolV2 = 1;  // the packet protocol with a CRC

    std::uint32_t protocol = kProtocolV1;
    // The device object of the device services; not owned, null while none is attached.
    DeviceContext* device = nullptr;
};

}  // namespace orvanta
