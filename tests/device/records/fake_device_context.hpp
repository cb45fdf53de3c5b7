#pragma once
// A device object for tests of the command serializers: it hands out the model parameters it
// was given and counts how often it was asked.
#include <cstdint>
#include <string>

#include "device/protocol/device_context.hpp"
#include "tests/support/serializer_device_context.hpp"

namespace orvanta::testing {

class FakeDeviceContext final : public SerializerDeviceContext {
public:
    FakeDeviceContext() = default;
    explicit FakeDeviceContext(const GetDeviceModelWideCommandFields& parameters) : properties_(parameters) {}

    // Model flags and the numbers the serializers read, set in one go.
    static FakeDeviceContext withModel(std::uint64_t flags, std::uint16_t maxCommandLength,
                                       std::uint8_t maxDrawLineWidth = 0) {
        GetDeviceModelWideCommandFields parameters;
        parameters.result = 0;
        parameters.flags = flags;
        parameters.maxCommandLength = maxCommandLength;
        parameters.maxDrawLineWidth = maxDrawLineWidth;
        return FakeDeviceContext(parameters);
    }

    DeviceProperties& getDeviceProperties() override {
        ++requests_;
        return properties_;
    }

    int requests() const noexcept { return requests_; }

private:
    DeviceProperties properties_;
    int requests_ = 0;
};

inline constexpr std::uint64_t kPlatformFlag = std::uint64_t{1} << 23;
inline constexpr std::uint64_t kAdvancedGraphicsFlag = std::uint64_t{1} << 37;

}  // namespace orvanta::testing
