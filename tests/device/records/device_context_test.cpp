/*
 * Checks two things read from a fake device's model answer: how many bytes of text still fit into
 * a command, and which flags and parameters the properties report.
 */
#include "device/protocol/device_context.hpp"

#include <gtest/gtest.h>

#include "device/protocol/byte_stream.hpp"
#include "tests/device/records/fake_device_context.hpp"

namespace orvanta {
namespace {

using testing::FakeDeviceContext;

TEST(DeviceContext, TextRoomIsTheCommandLimitLessTheBytesWritten) {
    // A limit below 256 counts as 254, so 255 with 10 bytes written leaves 244, while 256 leaves
    // 246. When more is written than the limit allows, as with 300 against 254, the room is 0 and
    // does not wrap to a huge unsigned number.
    struct Case {
        std::uint16_t maxCommandLength;
        std::uint32_t written;
        std::uint32_t room;
    } cases[] = {
        {0, 0, 254}, {255, 10, 244}, {256, 10, 246}, {1024, 60, 964}, {300, 300, 0}, {0, 254, 0}, {0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxCommandLength) + " less " + std::to_string(c.written));
        auto device = FakeDeviceContext::withModel(0, c.maxCommandLength);
        // A stream over a filled vector starts at its end, so these zeros count as bytes already
        // written.
        std::vector<std::uint8_t> bytes(c.written, 0);
        const ByteStream stream(bytes);
        EXPECT_EQ(device.maxTextLength(stream), c.room);
    }
}

TEST(DeviceProperties, FlagsAndParametersComeFromTheWideModelAnswer) {
    const DeviceProperties none;
    EXPECT_FALSE(none.hasPlatformFlag());
    EXPECT_FALSE(none.hasAdvancedGraphicsFlags());

    auto device = FakeDeviceContext::withModel(testing::kPlatformFlag | testing::kAdvancedGraphicsFlag, 512, 72);
    const DeviceProperties& properties = device.getDeviceProperties();
    EXPECT_TRUE(properties.hasPlatformFlag());
    EXPECT_TRUE(properties.hasAdvancedGraphicsFlags());
    EXPECT_EQ(properties.getMaxCmdLength(), 512);
    EXPECT_EQ(properties.getMaxDrawLineWidth(), 72);
    // With one flag set at a time, a mix-up of the two bits would show.
    EXPECT_FALSE(FakeDeviceContext::withModel(testing::kPlatformFlag, 0).getDeviceProperties().hasAdvancedGraphicsFlags());
    EXPECT_FALSE(FakeDeviceContext::withModel(testing::kAdvancedGraphicsFlag, 0).getDeviceProperties().hasPlatformFlag());
}

}  // namespace
}  // namespace orvanta
