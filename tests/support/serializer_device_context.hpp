#pragma once
// The part of a device object that command serializers never reach: tests that stand in for
// a device object only to hand the serializers model parameters derive from this and
// implement `getDeviceProperties`. Every register setting here fails loudly, so a test that
// reaches one by mistake does not pass by accident.
#include <cstdint>
#include <string>

#include "device/protocol/device_context.hpp"
#include "device/protocol/exceptions.hpp"

namespace orvanta::testing {

class SerializerDeviceContext : public DeviceContext {
public:
    std::string getErrorDescription(std::int32_t) override { return {}; }
    void applyPassword() override {}
    std::uint64_t readTable8Value() override { unreachable(); }
    std::string getOperatorName() override { unreachable(); }
    void setOperatorName(const std::string&) override { unreachable(); }
    std::string getAdminName() override { unreachable(); }
    void setAdminName(const std::string&) override { unreachable(); }
    std::string getPaymentName(std::uint32_t) override { unreachable(); }
    void setPaymentName(std::uint8_t, const std::string&) override { unreachable(); }
    std::string getTaxName(std::uint8_t) override { unreachable(); }
    void setTaxName(std::uint8_t, const std::string&) override { unreachable(); }
    std::uint64_t getTaxRate(std::uint8_t) override { unreachable(); }
    void setTaxRate(std::uint8_t, std::uint16_t) override { unreachable(); }
    bool openSessionAndWait(std::uint32_t) override { unreachable(); }

private:
    [[noreturn]] static void unreachable() { throw LogicException(-8, "a serializer asked for a register setting"); }
};

}  // namespace orvanta::testing
