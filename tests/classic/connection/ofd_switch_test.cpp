// The OFD sender switch, AutoEoD and its second name AutoOFDExchange, on an interface
// connected to the emulated register, which supports the exchange (model flag 44).
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Impl = classic_interface::Impl;

constexpr std::uint64_t kEoDFlag = 1ULL << 44;
// What each worker logs once it has its settings, before its first exchange.
constexpr const char* kWorkerLine = "OFD address: ";

void supportsTheExchange(emu::RegisterState& s) {
    EmulatedClassic::answersErrorTexts(s);
    s.model.flags |= kEoDFlag;
}

class OfdSwitch : public ::testing::Test {
protected:
    OfdSwitch() { testsupport::LogLines::clear(); }

    bool running() { return impl.device->ofdSender().isRunning(); }
    // How many workers began, once `expected` have (or after five seconds).
    std::size_t workersOnceThere(std::size_t expected) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (workers() < expected && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return workers();
    }
    std::size_t workers() { return testsupport::LogLines::startingWith(kWorkerLine).size(); }

    EmulatedClassic classic{emu::Framing::V1, Port::Tcp, "ofd", supportsTheExchange};
    Impl& impl = classic.impl();
};

TEST_F(OfdSwitch, SwitchingOnAgainAndAgainRunsOneWorker) {
    impl.Set_OFDPollPeriod(60);
    for (int i = 0; i < 3; ++i) impl.Set_AutoEoD(true);
    impl.Set_AutoOFDExchange(true);
    EXPECT_TRUE(running());
    EXPECT_EQ(workersOnceThere(1), 1u);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(workers(), 1u);
    EXPECT_EQ(impl.device->ofdSender().getPollPeriod(), 60);
    EXPECT_TRUE(impl.Get_AutoOFDExchange());
}

TEST_F(OfdSwitch, EitherNameSwitchesOffAndJoinsTheWorker) {
    impl.Set_AutoEoD(true);
    ASSERT_EQ(workersOnceThere(1), 1u);
    impl.Set_AutoOFDExchange(false);
    EXPECT_FALSE(running());
    EXPECT_FALSE(impl.Get_AutoEoD());

    impl.Set_AutoOFDExchange(true);
    EXPECT_TRUE(running());
    EXPECT_EQ(workersOnceThere(2), 2u);
    impl.Set_AutoEoD(false);
    EXPECT_FALSE(running());
}

// Setting the value it already has touches nothing.
TEST_F(OfdSwitch, AnUnchangedValueDoesNothingAtAll) {
    CallbackRecorder recorder;
    recorder.attach(impl);
    impl.Set_AutoEoD(false);
    EXPECT_TRUE(recorder.entries().empty());
    EXPECT_FALSE(running());
}

// With tracking on, an AutoEoD not written during the call reads false once it ended; the
// stored true still switches off.
TEST_F(OfdSwitch, WithTrackingOnAStoredTrueStillSwitchesOff) {
    impl.useDefaultPropertyIfNotSetByUser = true;
    impl.Set_AutoEoD(true);
    ASSERT_EQ(classic.run("ClearResult", &Impl::ClearResult), 0);
    ASSERT_FALSE(impl.Get_AutoEoD());
    ASSERT_TRUE(running());
    impl.Set_AutoEoD(false);
    EXPECT_FALSE(running());
}

// Each Connect stops the old device object's sender with the object and starts the new one's
// after the status was read.
TEST_F(OfdSwitch, ConnectStartsTheSenderOfTheNewDeviceObject) {
    impl.Set_AutoEoD(true);
    ASSERT_EQ(workersOnceThere(1), 1u);
    const auto* first = &impl.device->ofdSender();
    classic.connect();
    EXPECT_NE(&impl.device->ofdSender(), first);
    EXPECT_TRUE(running());
    EXPECT_EQ(workersOnceThere(2), 2u);

    ASSERT_EQ(classic.run("Disconnect", &Impl::Disconnect), 0);
    EXPECT_FALSE(running());
}

}  // namespace
}  // namespace orvanta::test
