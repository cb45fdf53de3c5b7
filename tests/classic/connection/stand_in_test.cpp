// The device object an interface holds before its first Connect and after Disconnect stands on
// the transport that never opens. Whatever the application does short of a Connect to its
// URI (reconnecting on, the OFD exchange on, a Connect that the factory refuses), nothing is
// sent anywhere: every command fails with -1 at once, with "no connection" in the log, and the
// register the URI names hears nothing until Connect.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/classic_interface.h"
#include "tests/support/emulated_device.hpp"
#include "tests/support/interface_access.hpp"
#include "tests/support/log_lines.hpp"
#include "tools/io/stub_io_layer.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

// Far below the protocol timeouts (the emulator's URI carries 2 s, the stand-in's protocol
// 15 s): a command that tried a link would take at least that long.
constexpr auto kAtOnce = 1s;

using Step = std::function<void(classic_interface&, const std::string& uri)>;

struct Path {
    const char* name;
    // What the application does before the commands; the object has the emulator's URI and
    // reconnecting on.
    Step before;
};

// Error lines of commands that were not sent for want of a link.
std::size_t refusedLines() {
    std::size_t found = 0;
    for (const auto& line : testsupport::LogLines::lines())
        if (line.level == 'E' && line.message.ends_with("not sent: no connection")) ++found;
    return found;
}

std::string pathName(const ::testing::TestParamInfo<Path>& info) { return info.param.name; }

class StandIn : public ::testing::TestWithParam<Path> {
protected:
    StandIn() {
        object.Set_ConnectionURI(reg.uri());
        object.Set_ReconnectPort(true);
    }

    bool onStub() {
        const auto* transport = testsupport::implOf(object).device->nativePrinter()->getProtocol()->transport();
        return dynamic_cast<const ventrix::StubIoLayer*>(transport) != nullptr;
    }

    // Bytes the register has received over all its connections so far.
    std::size_t bytesHeard() {
        std::size_t heard = 0;
        for (const auto& journal : reg.emulator().journals()) heard += journal->byteCount(emu::Direction::Received);
        return heard;
    }

    // Runs a command of the classic model and checks that it failed with -1 at once.
    void failsAtOnce(const char* name, int (classic_interface::*operation)()) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ((object.*operation)(), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
        EXPECT_FALSE(object.Get_Connected());
    }

    EmulatedDevice reg;
    classic_interface object{"standin"};
};

INSTANTIATE_TEST_SUITE_P(
    Paths, StandIn,
    ::testing::Values(
        Path{"ReconnectOnWithoutConnect", [](classic_interface&, const std::string&) {}},
        Path{"AutoEoDBeforeConnect", [](classic_interface& o, const std::string&) { o.Set_AutoEoD(true); }},
        Path{"ConnectRefusedByTheFactory",
             [](classic_interface& o, const std::string&) {
                 o.Set_ConnectionURI("tcpfd://x");
                 EXPECT_EQ(o.Connect(), -8);
             }},
        Path{"AfterDisconnect",
             [](classic_interface& o, const std::string& uri) {
                 o.Set_ReconnectPort(false);
                 o.Set_ConnectionURI(uri);
                 ASSERT_EQ(o.Connect(), 0);
                 ASSERT_EQ(o.Disconnect(), 0);
                 o.Set_ReconnectPort(true);
             }}),
    pathName);

TEST_P(StandIn, NothingIsSentAndEveryCommandFailsAtOnce) {
    GetParam().before(object, reg.uri());
    const std::size_t heard = bytesHeard();
    ASSERT_TRUE(onStub());
    testsupport::LogLines::clear();

    failsAtOnce("OpenSession", &classic_interface::OpenSession);
    failsAtOnce("Sale", &classic_interface::Sale);
    failsAtOnce("CloseCheck", &classic_interface::CloseCheck);
    EXPECT_GE(refusedLines(), 3u);
    EXPECT_TRUE(onStub());
    // Give a stray connection time to show before looking.
    EXPECT_EQ(reg.emulator().waitForJournal(reg.emulator().journals().size(), 200ms), nullptr);
    EXPECT_EQ(bytesHeard(), heard);

    // The register the URI names is reached by Connect, and by nothing before it.
    object.Set_AutoEoD(false);
    object.Set_ConnectionURI(reg.uri());
    ASSERT_EQ(object.Connect(), 0) << object.Get_ResultCodeDescription();
    EXPECT_TRUE(object.Get_Connected());
    EXPECT_FALSE(onStub());
    EXPECT_GT(bytesHeard(), heard);
}

// The interface as the application first gets it, before any setter.
TEST(StandInFresh, AFreshInterfaceStandsOnTheTransportThatNeverOpens) {
    classic_interface object("fresh");
    auto& impl = testsupport::implOf(object);
    EXPECT_NE(dynamic_cast<const ventrix::StubIoLayer*>(impl.device->nativePrinter()->getProtocol()->transport()), nullptr);
    testsupport::LogLines::clear();
    EXPECT_EQ(object.Beep(), -1);
    EXPECT_EQ(refusedLines(), 1u);
    EXPECT_FALSE(object.Get_Connected());
}

}  // namespace
}  // namespace orvanta::test
