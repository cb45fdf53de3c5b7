// The register's settings and service runs through the classic model, against the emulator:
// port exchange parameters, the decimal point, the service-centre password, the serial
// number, memory dumps and the self-test.
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/subprocess.hpp"

namespace {

using namespace orvanta::test;
using Impl = classic_interface::Impl;
using ::testing::HasSubstr;

// Model parameter 43: the register has a fiscal storage.
constexpr std::uint64_t kFsFlag = std::uint64_t{1} << 43;

// Each test gets its own emulated register and works in the same steps: store properties on the
// implementation object, run an operation by name through the facade, then check the result code,
// the properties and the state or requests on the register's side.
class Settings : public ::testing::Test {
protected:
    // Returns whatever the callable returns, by value because of the plain auto, so a test holds a
    // copy of the state and not a reference into the model.
    template <class F>
    auto onRegister(F&& f) {
        return classic.emulator().model().with(std::forward<F>(f));
    }
    // An unknown port number makes at() throw, which fails the test instead of reading past the
    // ports.
    emu::PortSettings port(std::size_t number) {
        return onRegister([&](emu::RegisterState& s) { return s.settings.ports.at(number); });
    }
    // Expects -9 and a description that names the offending property. It does not look at the
    // traffic; callers check with requestsOf that nothing was sent.
    void expectInvalid(const char* name, void (Impl::*operation)(), const char* property) {
        EXPECT_EQ(classic.run(name, operation), -9) << property;
        EXPECT_THAT(impl.ResultCodeDescription.get(), HasSubstr(property));
    }

    EmulatedClassic classic;
    // Must stay declared after classic, because members are initialised in order of declaration
    // and this reference is taken from it.
    Impl& impl = classic.impl();
};

// Timeout carries the register's own byte for these two operations, so what one reads the
// other writes back unchanged.
TEST_F(Settings, ExchangeParametersReadAreWrittenBackUnchanged) {
    onRegister([](emu::RegisterState& s) { s.settings.ports.at(1) = {3, 200}; });
    impl.PortNumber.store(1);
    ASSERT_EQ(classic.run("GetExchangeParam", &Impl::GetExchangeParam), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.BaudRate.get(), 3);
    EXPECT_EQ(impl.Timeout.get(), 200);
    EXPECT_EQ(impl.OperatorNumber.get(), 30);

    // The register is given other values before the write. Without this, port 1 would still hold 3
    // and 200 from the setup, and a write that did nothing would pass.
    onRegister([](emu::RegisterState& s) { s.settings.ports.at(1) = {6, 100}; });
    ASSERT_EQ(classic.run("SetExchangeParam", &Impl::SetExchangeParam), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(port(1).baudCode, 3);
    EXPECT_EQ(port(1).timeoutCode, 200);
}

TEST_F(Settings, EveryTimeoutByteReachesTheRegisterAsItself) {
    impl.PortNumber.store(2);
    impl.BaudRate.store(9);
    // Includes both ends of the byte, 0 and 255. The stored code is compared with the property
    // itself, so a conversion to or from milliseconds on the way would show as a different number.
    for (const std::int32_t byte : {0, 1, 150, 151, 200, 249, 250, 255}) {
        SCOPED_TRACE(byte);
        impl.Timeout.store(byte);
        ASSERT_EQ(classic.run("SetExchangeParam", &Impl::SetExchangeParam), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(port(2).timeoutCode, byte);
        EXPECT_EQ(port(2).baudCode, 9);
    }
}

TEST_F(Settings, ExchangeParametersOutOfRangeFailBeforeSending) {
    // One property is wrong at a time, so the name in the description is unambiguous: 10 is one
    // past the 9 accepted above, and BaudRate goes back to 1 before Timeout becomes -1.
    impl.Timeout.store(100);
    impl.BaudRate.store(10);
    expectInvalid("SetExchangeParam", &Impl::SetExchangeParam, "BaudRate");
    impl.BaudRate.store(-1);
    expectInvalid("SetExchangeParam", &Impl::SetExchangeParam, "BaudRate");
    impl.BaudRate.store(1);
    impl.Timeout.store(-1);
    expectInvalid("SetExchangeParam", &Impl::SetExchangeParam, "Timeout");
    impl.Timeout.store(100);
    // One more than a byte can hold. Both operations check the port, so the same stored value
    // serves for the read as well.
    impl.PortNumber.store(256);
    expectInvalid("SetExchangeParam", &Impl::SetExchangeParam, "PortNumber");
    expectInvalid("GetExchangeParam", &Impl::GetExchangeParam, "PortNumber");
    EXPECT_TRUE(classic.device().requestsOf(0x14).empty());
    EXPECT_TRUE(classic.device().requestsOf(0x15).empty());
}

TEST_F(Settings, PointPositionIsSent) {
    // Setting true first and false second makes the second pass a visible change from 1 to 0,
    // whatever the register started with.
    for (const bool point : {true, false}) {
        impl.PointPosition.store(point);
        ASSERT_EQ(classic.run("SetPointPosition", &Impl::SetPointPosition), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.pointPosition; }), point ? 1 : 0);
    }
}

// 0xF3 goes under SCPassword; the next command is back under the facade's own password, also
// after the register refused the old service-centre password.
TEST_F(Settings, ServiceCentrePasswordGoesUnderItsOwnPassword) {
    // Taken before any change, as the reference for both beeps and for the final check.
    const auto facadePassword = impl.device->nativePrinter()->getPassword();
    impl.SCPassword.store(0);
    impl.NewSCPassword.store(12345678);
    ASSERT_EQ(classic.run("SetSCPassword", &Impl::SetSCPassword), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.serviceCentrePassword(); }), 12345678U);
    // The beep goes straight through the native printer, so the password it carries is the one the
    // facade holds after the operation.
    ASSERT_EQ(impl.device->nativePrinter()->beep().result, 0);

    impl.NewSCPassword.store(1);  // under the old password, no longer the current one
    EXPECT_EQ(classic.run("SetSCPassword", &Impl::SetSCPassword), 79);
    ASSERT_EQ(impl.device->nativePrinter()->beep().result, 0);

    const auto changes = classic.device().requestsOf(0xF3);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].password, 0U);
    const auto beeps = classic.device().requestsOf(0x13);
    ASSERT_EQ(beeps.size(), 2U);
    for (const auto& beep : beeps) EXPECT_EQ(beep.password, facadePassword);
    EXPECT_EQ(impl.device->nativePrinter()->getPassword(), facadePassword);
}

// Bytes the packet framing must stuff (8F, 9F), so that a leak would show in either form.
constexpr std::uint32_t kNewServicePassword = 0x058F9F3C;

// The DISABLED_ prefix keeps this out of an ordinary run. The next test starts it by name in a
// child process and searches the log text it leaves.
TEST(ServiceCentrePasswordChild, DISABLED_IsSet) {
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) {
        EmulatedClassic classic(framing);
        classic.impl().NewSCPassword.store(static_cast<std::int32_t>(kNewServicePassword));
        EXPECT_EQ(classic.run("SetSCPassword", &Impl::SetSCPassword), 0);
    }
}

// With every log flag on, the byte trace shows the new password of 0xF3 as stars only.
TEST(ServiceCentrePassword, TheNewPasswordNeverReachesTheTrace) {
    const auto run = testsupport::runChildTestLogging("ServiceCentrePasswordChild.DISABLED_IsSet",
                                                      testsupport::ProcessOptions{{"ORVANTA_LANG", "en"}});
    // Checked first, because a child that failed before sending the command would leave nothing to
    // find and the searches below would prove nothing.
    ASSERT_TRUE(run.process.childTestPassed()) << run.process.describe();
    // The stars show that the command did reach the trace, so the missing password is not just a
    // missing line.
    EXPECT_THAT(run.text, HasSubstr("** ** ** **"));
    // The password as it could leak: its four bytes lowest first, in either case, with and without
    // spaces; the middle bytes 9F 8F as the packet framing stuffs them, 9F 83 9F 81; and the
    // decimal value.
    for (const char* rendering : {"3C 9F 8F 05", "3c 9f 8f 05", "3C9F8F05", "3c9f8f05", "9F 83 9F 81", "93298492"})
        EXPECT_EQ(run.text.find(rendering), std::string::npos) << rendering;
}

// A register with fiscal storage takes its number by FE F5, an older one by 0x60.
TEST(SerialNumber, TheCommandFollowsTheFiscalStorageFlag) {
    struct Case {
        bool fiscalStorage;
        std::uint16_t code;
    };
    for (const Case& c : {Case{true, 0xFEF5}, Case{false, 0x60}}) {
        SCOPED_TRACE(c.code);
        EmulatedClassic classic;
        // The flag is changed before connecting anew, so the connection is made to a register that
        // already has or lacks fiscal storage.
        classic.emulator().model().with(
            [&](emu::RegisterState& s) { s.model.flags = c.fiscalStorage ? s.model.flags | kFsFlag : s.model.flags & ~kFsFlag; });
        classic.connect();
        classic.impl().SerialNumber.store("87654321");
        ASSERT_EQ(classic.run("SetSerialNumber", &Impl::SetSerialNumber), 0) << classic.impl().ResultCodeDescription.get();
        EXPECT_EQ(classic.device().requestsOf(c.code).size(), 1U);
        EXPECT_EQ(classic.emulator().model().with([](emu::RegisterState& s) { return s.status.serialNumber; }), 87654321U);
    }
}

TEST_F(Settings, AFactorySerialThatIsNoNumberIsRefusedUnsent) {
    impl.SerialNumber.store("12A4");
    // The refusal is the positive code 51 and not the -9 of an out-of-range property, so
    // expectInvalid does not fit here.
    EXPECT_EQ(classic.run("SetSerialNumber", &Impl::SetSerialNumber), 51);
    EXPECT_TRUE(classic.device().requestsOf(0xFEF5).empty());
}

TEST_F(Settings, ReadSerialNumberReadsTheFiscalStorageTable) {
    ASSERT_EQ(classic.run("ReadSerialNumber", &Impl::ReadSerialNumber), 0) << impl.ResultCodeDescription.get();
    // The number 12345678 comes back as text, padded with zeros to 16 characters.
    EXPECT_EQ(impl.SerialNumber.get(), "0000000012345678");
}

TEST_F(Settings, ADeviceCodeOutsideOneToSevenIsRefusedUnsent) {
    for (const std::int32_t code : {0, 8}) {
        impl.DeviceCode.store(code);
        expectInvalid("DampRequest", &Impl::DampRequest, "DeviceCode");
    }
    EXPECT_TRUE(classic.device().requestsOf(0x01).empty());
}

// The emulator's dump of device 2: four blocks of 32 bytes, byte i of block b being
// (32 b + i) xor 2.
TEST_F(Settings, ADumpIsReadBlockByBlock) {
    impl.DeviceCode.store(2);
    ASSERT_EQ(classic.run("DampRequest", &Impl::DampRequest), 0) << impl.ResultCodeDescription.get();
    // After DampRequest this property holds the number of blocks; after each GetData it holds the
    // index of the block just read, counted from 0.
    ASSERT_EQ(impl.DataBlockNumber.get(), 4);
    // Cleared so that the 2 expected after the first read can only have been put there by GetData.
    impl.DeviceCode.store(0);
    for (int block = 0; block < 4; ++block) {
        SCOPED_TRACE(block);
        ASSERT_EQ(classic.run("GetData", &Impl::GetData), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(impl.DeviceCode.get(), 2);
        EXPECT_FALSE(impl.DeviceCodeDescription.get().empty());
        EXPECT_EQ(impl.DataBlockNumber.get(), block);
        std::string bytes, hex;
        for (int i = 0; i < 32; ++i) {
            // For example, block 1 starts with 32 xor 2 = 34, hex 22. The largest index, 127,
            // gives 125, so the cast loses nothing.
            const auto byte = static_cast<std::uint8_t>((block * 32 + i) ^ 2);
            // Byte 2 of block 0 is 2 xor 2 = 0, so DataBlock has to carry a zero byte without
            // being cut there; the std::string comparison covers the full length.
            bytes.push_back(static_cast<char>(byte));
            hex += fmt::format("{}{:02X}", i == 0 ? "" : " ", byte);
        }
        EXPECT_EQ(impl.DataBlock.get(), bytes);
        EXPECT_EQ(impl.DataBlockHex.get(), hex);
    }
    // The dump is over: the register has no next block.
    EXPECT_GT(classic.run("GetData", &Impl::GetData), 0);
    // The failed read leaves the index of the last block that was read.
    EXPECT_EQ(impl.DataBlockNumber.get(), 3);
}

TEST_F(Settings, ADumpCanBeInterrupted) {
    impl.DeviceCode.store(7);
    ASSERT_EQ(classic.run("DampRequest", &Impl::DampRequest), 0) << impl.ResultCodeDescription.get();
    // One block is read first, so the interruption comes in the middle of a dump that is known to
    // be running.
    ASSERT_EQ(classic.run("GetData", &Impl::GetData), 0);
    ASSERT_EQ(classic.run("InterruptDataStream", &Impl::InterruptDataStream), 0);
    EXPECT_FALSE(onRegister([](emu::RegisterState& s) { return s.books.dump.has_value(); }));
    EXPECT_GT(classic.run("GetData", &Impl::GetData), 0);
}

TEST_F(Settings, TheSelfTestRunsForItsMinutes) {
    // The values just outside the accepted range; 99 below is its upper end.
    for (const std::int32_t minutes : {0, 100}) {
        impl.RunningPeriod.store(minutes);
        expectInvalid("Test", &Impl::Test, "RunningPeriod");
    }
    EXPECT_TRUE(classic.device().requestsOf(0x19).empty());

    impl.RunningPeriod.store(99);
    ASSERT_EQ(classic.run("Test", &Impl::Test), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.selfTestMinutes; }), 99);
    EXPECT_EQ(impl.OperatorNumber.get(), 30);
    ASSERT_EQ(classic.run("InterruptTest", &Impl::InterruptTest), 0);
    // Interrupting clears the minutes on the register, so the 99 seen before shows that a test was
    // really under way.
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.selfTestMinutes; }), 0);
}

}  // namespace
