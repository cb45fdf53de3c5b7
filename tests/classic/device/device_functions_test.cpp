// The numbered device functions, switched and read through the classic model against the
// emulator.
#include <cstdint>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"

namespace {

using namespace orvanta::test;
using Impl = classic_interface::Impl;

// Model parameter 36: the register has the error-text command 0x6B.
constexpr std::uint64_t kErrorTextFlag = std::uint64_t{1} << 36;

class DeviceFunctions {
public:
    explicit DeviceFunctions(emu::Framing framing = emu::Framing::V1) : classic(framing) {}

    int set(std::int32_t number, std::int32_t value) {
        impl.DeviceFunctionNumber.store(number);
        impl.ValueOfFunctionInteger.store(value);
        return classic.run("SetDeviceFunction", &Impl::SetDeviceFunction);
    }
    // The value read (as written: touched tracking may make it read as its default once the
    // call has ended), or the result code of a failed read.
    std::int32_t get(std::int32_t number) {
        impl.DeviceFunctionNumber.store(number);
        const int result = classic.run("GetDeviceFunction", &Impl::GetDeviceFunction);
        return result == 0 ? impl.ValueOfFunctionInteger.storedValue() : result;
    }

    EmulatedClassic classic;
    Impl& impl = classic.impl();
};

// Function 0 lives in the register's tables, where its model family keeps it.
TEST(DeviceFunction, SkipAllPrintingWritesTheModelsOwnField) {
    struct Case {
        const char* model;
        std::uint8_t table;
        std::uint8_t field;
    };
    for (const Case& c : {Case{"kind0", 17, 7}, Case{"kind1", 3, 18}, Case{"kind2", 17, 7}}) {
        SCOPED_TRACE(c.model);
        DeviceFunctions f;
        f.classic.control(std::string("model ") + c.model);
        f.classic.connect();
        ASSERT_EQ(f.set(0, 5), 0) << f.impl.ResultCodeDescription.get();
        EXPECT_EQ(f.classic.device().tableNumber(c.table, 1, c.field), 2U);
        EXPECT_EQ(f.get(0), 1);
        ASSERT_EQ(f.set(0, 0), 0);
        EXPECT_EQ(f.classic.device().tableNumber(c.table, 1, c.field), 0U);
        EXPECT_EQ(f.get(0), 0);
    }
}

// Functions that live in the implementation object read back what was set.
TEST(DeviceFunction, DriverSwitchesReadBackWhatWasSet) {
    struct Case {
        std::int32_t number, value, reads;
    };
    DeviceFunctions f;
    for (const Case& c : {Case{1, 0, 0}, Case{2, 3, 3}, Case{2, 0, 0}, Case{5, 7, 1}, Case{5, 0, 0}, Case{6, 1, 1}, Case{6, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.number) + "=" + std::to_string(c.value));
        ASSERT_EQ(f.set(c.number, c.value), 0);
        EXPECT_EQ(f.get(c.number), c.reads);
    }
    EXPECT_EQ(f.impl.dataPresentation, 0);
    EXPECT_FALSE(f.impl.skipRequisitePrint);
}

// Switched on while connected to a register without 0x6B, the error text would fail every
// time: refused with the register's "not supported" code, and the switch stays off.
TEST(DeviceFunction, ErrorTextsNeedTheCommandWhileConnected) {
    struct Case {
        bool connected;
        bool hasCommand;
        int result;
        std::int32_t reads;
    };
    for (const Case& c : {Case{true, false, 55, 0}, Case{true, true, 0, 1}, Case{false, false, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.connected) + std::to_string(c.hasCommand));
        DeviceFunctions f;
        f.classic.emulator().model().with([&](emu::RegisterState& s) {
            s.model.flags = c.hasCommand ? s.model.flags | kErrorTextFlag : s.model.flags & ~kErrorTextFlag;
        });
        f.classic.connect();
        ASSERT_EQ(f.set(1, 0), 0);
        f.impl.Connected.store(c.connected);
        EXPECT_EQ(f.set(1, 1), c.result);
        EXPECT_EQ(f.get(1), c.reads);
    }
}

TEST(DeviceFunction, PlainTransferSwitchesBothSidesOverTheByteFraming) {
    DeviceFunctions f(emu::Framing::V1);
    ASSERT_EQ(f.set(3, 1), 0) << f.impl.ResultCodeDescription.get();
    EXPECT_EQ(f.get(3), 1);
    EXPECT_EQ(f.impl.device->nativePrinter()->beep().result, 0);
    ASSERT_EQ(f.set(3, 0), 0) << f.impl.ResultCodeDescription.get();
    EXPECT_EQ(f.get(3), 0);
    EXPECT_EQ(f.impl.device->nativePrinter()->beep().result, 0);
    EXPECT_EQ(f.classic.device().requestsOf(0xFE05).size(), 1U);
    EXPECT_EQ(f.classic.device().requestsOf(0xFE06).size(), 1U);
}

TEST(DeviceFunction, ThePacketFramingHasNoPlainTransfer) {
    DeviceFunctions f(emu::Framing::V2);
    EXPECT_EQ(f.set(3, 1), -8);
    EXPECT_EQ(f.get(3), 0);
    EXPECT_TRUE(f.classic.device().requestsOf(0xFE05).empty());
}

TEST(DeviceFunction, BlockingModeCanOnlyBeSet) {
    DeviceFunctions f;
    const auto blocked = [&] { return f.classic.emulator().model().with([](emu::RegisterState& s) { return s.settings.blockingMode; }); };
    ASSERT_EQ(f.set(4, 1), 0);
    EXPECT_TRUE(blocked());
    ASSERT_EQ(f.set(4, 0), 0);
    EXPECT_FALSE(blocked());
    EXPECT_EQ(f.classic.device().requestsOf(0xFE07).size(), 1U);
    EXPECT_EQ(f.classic.device().requestsOf(0xFE08).size(), 1U);
    EXPECT_EQ(f.get(4), -12);
}

TEST(DeviceFunction, NumbersOutsideTheTableAreNotSupported) {
    DeviceFunctions f;
    for (const std::int32_t number : {7, -1, 1000}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(f.set(number, 1), -12);
        EXPECT_EQ(f.get(number), -12);
    }
}

}  // namespace
