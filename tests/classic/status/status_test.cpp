// The register's state, type and counters through the classic operations, against the
// emulated register in both framings.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"

namespace orvanta::test {
namespace {

class Status : public ::testing::TestWithParam<emu::Framing> {
protected:
    classic_interface::Impl& impl() { return classic.impl(); }
    template <class Body>
    int run(const char* name, Body body) {
        return impl().runOperation(name, body);
    }

    EmulatedClassic classic{GetParam()};
};

TEST_P(Status, DeviceMetricsNameTheRegistersTypeAndProtocol) {
    ASSERT_EQ(run("GetDeviceMetrics", [&] { impl().GetDeviceMetrics(); }), 0);
    EXPECT_EQ(impl().UMajorProtocolVersion.get(), 1);
    EXPECT_EQ(impl().UMinorProtocolVersion.get(), 14);
    EXPECT_EQ(impl().UDescription.get(), "ORVANTA EMULATOR");
    EXPECT_TRUE(impl().CapGetShortECRStatus.get());
}

TEST_P(Status, FullStateGivesModeAndSerialNumber) {
    ASSERT_EQ(run("GetECRStatus", [&] { impl().GetECRStatus(); }), 0);
    EXPECT_EQ(impl().ECRMode.get(), 4);
    EXPECT_EQ(impl().SerialNumber.get(), "12345678");
}

TEST_P(Status, ShortStateGivesMode) {
    ASSERT_EQ(run("GetShortECRStatus", [&] { impl().GetShortECRStatus(); }), 0);
    EXPECT_EQ(impl().ECRMode.get(), 4);
}

TEST_P(Status, WaitingForAnIdleRegisterEnds) {
    EXPECT_EQ(run("WaitForPrinting", [&] { impl().WaitForPrinting(); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Framings, Status, ::testing::Values(emu::Framing::V1, emu::Framing::V2));

}  // namespace
}  // namespace orvanta::test
