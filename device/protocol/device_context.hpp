#pragma once
// The device object as the command serializers see it.
//
// A few commands shape their request after the register model: the width of a text field,
// whether the graphics commands carry their extra flags, the length of a graphics line. They
// read it through the device object that the printer protocol's context points at; the
// device services implement the object and cache the model parameters behind it.
#include <cstdint>

#include "device/protocol/answers/model_answers.hpp"

namespace orvanta {

class ByteStream;

// The model-parameter cache: the decoded answer of the wide model query (0xF7).
class DeviceProperties {
public:
    DeviceProperties() = default;
    explicit DeviceProperties(const GetDeviceModelWideCommandFields& parameters) : parameters_(parameters) {}

    // Model parameter 23: texts may take the whole remaining command length.
    bool hasPlatformFlag() const noexcept { return parameters_.hasParameter(23); }
    // Model parameter 37: the graphics commands carry their flags and alignment bytes.
    bool hasAdvancedGraphicsFlags() const noexcept { return parameters_.hasParameter(37); }
    // Model parameter 76: bytes of an arbitrary graphics line.
    std::uint8_t getMaxDrawLineWidth() const noexcept { return parameters_.maxDrawLineWidth; }
    // Model parameter 75: the longest command the register accepts.
    std::uint16_t getMaxCmdLength() const noexcept { return parameters_.maxCommandLength; }

    const GetDeviceModelWideCommandFields& parameters() const noexcept { return parameters_; }

private:
    GetDeviceModelWideCommandFields parameters_;
};

class DeviceContext {
public:
    virtual ~DeviceContext();

    // Reads and caches the register's model parameters when that was not done yet.
    virtual const DeviceProperties& deviceProperties() = 0;

    // Room left for a text in the command being written to `stream`: the longest command
    // the register accepts (254 when the register reports less than 256) less the bytes
    // already written. Never fails; 0 when the stream already holds that much.
    std::uint32_t maxTextLength(const ByteStream& stream);
};

}  // namespace orvanta
