// Connect, Disconnect and Connected against the emulated register over TCP in both framings
// and over a pseudo-terminal: what Connect sends and logs, how it replaces the link, how it
// fails, and the passwords and reconnect setting it hands to each new device object.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "device/protocol/exceptions.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/loopback.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

static const bool caught = testsupport::LogLines::catchAll();

using Impl = classic_interface::Impl;

constexpr std::uint16_t kBeep = 0x13;
constexpr std::uint16_t kMetrics = 0xFC;
constexpr std::uint16_t kLongStatus = 0x11;
constexpr std::uint16_t kModelParameters = 0xF7;
constexpr std::uint16_t kErrorText = 0x6B;
constexpr std::uint64_t kErrorTextFlag = 1ULL << 36;

std::string textOf(std::int32_t code) { return errorText(code, currentLanguage()); }

std::vector<std::uint16_t> codesOf(const std::vector<emu::RequestRecord>& requests) {
    std::vector<std::uint16_t> codes;
    for (const auto& r : requests) codes.push_back(r.code);
    return codes;
}

// The classic model beside an emulated register it is not connected to yet.
class Unconnected {
public:
    explicit Unconnected(emu::Framing framing = emu::Framing::V1, Port port = Port::Tcp, const char* id = "connect")
        : id(id), device(framing, port), impl(std::make_unique<Impl>(id)) {
        impl->Set_ConnectionURI(device.uri());
    }

    int connect() { return run("Connect", &Impl::Connect); }
    int disconnect() { return run("Disconnect", &Impl::Disconnect); }
    int beep() {
        return impl->runOperation("Beep", [&] { impl->updateOperatorNumber(impl->device->nativePrinter()->beep()); });
    }
    int run(const char* name, void (Impl::*operation)()) {
        return impl->runOperation(name, [&] { (impl.get()->*operation)(); });
    }
    void withRegister(const EmulatedClassic::Prepare& change) {
        device.emulator().model().with([&](emu::RegisterState& s) { change(s); });
    }
    std::vector<std::string> instanceLines(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& line : testsupport::LogLines::lines())
            if (line.logger == "ci_" + id && line.message.rfind(prefix, 0) == 0) found.push_back(line.message);
        return found;
    }
    bool linkUp() { return impl->device->nativePrinter()->getProtocol()->isConnected(); }

    std::string id;
    EmulatedDevice device;
    std::unique_ptr<Impl> impl;
};

class Roads : public ::testing::TestWithParam<Road> {};

INSTANTIATE_TEST_SUITE_P(Links, Roads,
                         ::testing::Values(Road{"TcpV1", emu::Framing::V1, Port::Tcp},
                                           Road{"TcpV2", emu::Framing::V2, Port::Tcp},
                                           Road{"PtyV1", emu::Framing::V1, Port::Pty}),
                         roadName);

TEST_P(Roads, ConnectReadsMetricsStatusAndModelThenDisconnectEnds) {
    Unconnected c(GetParam().framing, GetParam().port);
    testsupport::LogLines::clear();
    EXPECT_EQ(c.connect(), 0) << c.impl->ResultCodeDescription.get();
    EXPECT_TRUE(c.impl->Get_Connected());
    EXPECT_EQ(c.impl->Get_ResultCodeDescription(), textOf(0));

    const auto codes = codesOf(c.device.allRequests());
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], kMetrics);
    EXPECT_EQ(codes[1], kLongStatus);
    EXPECT_EQ(codes[2], kModelParameters);
    EXPECT_EQ(c.impl->device->properties().isComplete(), true);

    EXPECT_EQ(c.instanceLines("model: "), std::vector<std::string>{fmt::format("model: {}", c.impl->UModel.storedValue())});
    EXPECT_EQ(c.instanceLines("desciption: "),
              std::vector<std::string>{"desciption: " + c.impl->UDescription.storedValue()});
    const auto softDate = static_cast<std::time_t>(c.impl->ECRSoftDate.get());
    std::tm utc{};
    ASSERT_NE(gmtime_r(&softDate, &utc), nullptr);
    char stamp[32] = {};
    ASSERT_GT(std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc), 0u);
    EXPECT_EQ(c.instanceLines("fw_date: "), std::vector<std::string>{std::string("fw_date: ") + stamp});

    EXPECT_EQ(c.beep(), 0);
    EXPECT_EQ(c.disconnect(), 0);
    EXPECT_FALSE(c.impl->Get_Connected());
    EXPECT_FALSE(c.linkUp());
    EXPECT_EQ(c.impl->Get_ResultCode(), 0);
}

TEST(Connect, ASecondConnectClosesTheFirstLink) {
    Unconnected c;
    ASSERT_EQ(c.connect(), 0);
    const auto first = c.device.emulator().waitForJournal(0, 1s);
    ASSERT_TRUE(first);
    const std::size_t firstRequests = first->requests().size();

    ASSERT_EQ(c.connect(), 0);
    EXPECT_TRUE(first->waitClosed(1s));
    ASSERT_EQ(c.beep(), 0);
    EXPECT_EQ(first->requests().size(), firstRequests);
    EXPECT_EQ(c.device.requestsOf(kBeep, 1).size(), 1u);
    EXPECT_TRUE(c.impl->Get_Connected());
}

TEST(Connect, AClosedPortGivesAnInputOutputErrorAndTheOldLinkIsGone) {
    Unconnected c;
    ASSERT_EQ(c.connect(), 0);
    const auto first = c.device.emulator().waitForJournal(0, 1s);
    std::uint16_t closedPort = 0;
    {
        testsupport::LoopbackListener listener;
        closedPort = listener.port();
    }
    c.impl->Set_ConnectionURI(fmt::format("tcp://127.0.0.1:{}?timeout=500", closedPort));
    EXPECT_EQ(c.connect(), -1);
    EXPECT_EQ(c.impl->Get_ResultCodeDescription(), textOf(-1));
    if (currentLanguage() == kLanguageEnglish) {
        EXPECT_EQ(c.impl->Get_ResultCodeDescription(), "Inout error");
    }
    EXPECT_FALSE(c.impl->Get_Connected());
    EXPECT_TRUE(first->waitClosed(1s));
}

// A text that is no URI reaches the device-object factory, which refuses it: the old device
// object and its link stay, and no other address is tried.
TEST(Connect, ANonUriTextFailsAndKeepsTheOldLink) {
    Unconnected c;
    ASSERT_EQ(c.connect(), 0);
    c.impl->Set_ConnectionURI("COM1");
    testsupport::LogLines::clear();
    EXPECT_EQ(c.connect(), -8);
    EXPECT_EQ(c.impl->Get_ResultCodeDescription(), textOf(-8));
    EXPECT_TRUE(testsupport::LogLines::contains('E', "can't parse url"));
    EXPECT_TRUE(c.impl->Get_Connected());
    EXPECT_EQ(c.beep(), 0);
    EXPECT_EQ(c.device.requestsOf(kBeep, 0).size(), 1u);
    EXPECT_EQ(c.device.emulator().journals().size(), 1u);
}

// A baud rate outside the table leaves the key out of the rebuilt URI; Connect refuses such
// a URI rather than let the port open at some other rate.
TEST(Connect, ABaudRateOutsideTheTableIsRefusedBeforeAnythingIsSent) {
    for (const int rate : {7, -1}) {
        SCOPED_TRACE(rate);
        Unconnected c(emu::Framing::V1, Port::Pty);
        c.impl->Set_BaudRate(rate);
        ASSERT_EQ(c.impl->ComPath.get().rfind("/dev/", 0), 0u) << c.impl->ComPath.get();
        EXPECT_EQ(c.impl->Get_ConnectionURI().find("baudrate"), std::string::npos);
        EXPECT_EQ(c.connect(), -9);
        EXPECT_EQ(c.impl->Get_ResultCodeDescription(), formatMessage(10, currentLanguage(), "BaudRate"));
        EXPECT_FALSE(c.impl->Get_Connected());
        EXPECT_TRUE(c.device.allRequests().empty());

        c.impl->Set_BaudRate(2);
        EXPECT_EQ(c.connect(), 0);
    }
}

TEST(Connect, ATcpPortOutsideItsRangeIsRefusedBeforeAnythingIsSent) {
    Unconnected c;
    c.impl->Set_TCPPort(70000);
    EXPECT_EQ(c.connect(), -9);
    EXPECT_EQ(c.impl->Get_ResultCodeDescription(), formatMessage(10, currentLanguage(), "TCPPort"));
    EXPECT_TRUE(c.device.emulator().journals().empty());
}

// Connect keeps asking the register for its own error texts only when its model says that
// it answers 0x6B.
TEST(Connect, TheErrorTextCommandFollowsModelFlag36) {
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        Unconnected c;
        c.withRegister([&](emu::RegisterState& s) {
            s.model.flags = flag ? s.model.flags | kErrorTextFlag : s.model.flags & ~kErrorTextFlag;
        });
        ASSERT_EQ(c.connect(), 0);
        EXPECT_EQ(c.impl->autoReadDetailedErrorDescription, flag);
        c.device.control("fault result code=13 value=115");
        EXPECT_EQ(c.beep(), 115);
        EXPECT_EQ(c.device.requestsOf(kErrorText, 0).size(), flag ? 1u : 0u);
    }
}

TEST(Connected, SettingItConnectsOrDisconnectsOnlyOnAChange) {
    Unconnected c;
    c.impl->Set_Connected(true);
    EXPECT_TRUE(c.impl->Get_Connected());
    EXPECT_TRUE(c.linkUp());
    c.impl->Set_Connected(true);
    EXPECT_EQ(c.device.emulator().journals().size(), 1u);

    c.impl->ResultCode.set(5);
    c.impl->Set_Connected(false);
    EXPECT_FALSE(c.impl->Get_Connected());
    EXPECT_FALSE(c.linkUp());
    EXPECT_EQ(c.impl->Get_ResultCode(), 0);
}

// A failed Connect leaves the setter as the failure itself; ResultCode is not written.
TEST(Connected, AFailedConnectLeavesTheSetterAndKeepsResultCode) {
    Unconnected c;
    c.impl->Set_TCPPort(70000);
    c.impl->ResultCode.set(5);
    try {
        c.impl->Set_Connected(true);
        ADD_FAILURE() << "no failure";
    } catch (const BadCommandResultException& failure) {
        EXPECT_EQ(failure.code(), -9);
    }
    EXPECT_EQ(c.impl->Get_ResultCode(), 5);
    EXPECT_FALSE(c.impl->Get_Connected());
}

// While tracking is on an untouched Connected reads false; switching it off still ends the
// link, and switching it on does not connect a second time.
TEST(Connected, WithTrackingOnTheStoredStateDecides) {
    Unconnected c;
    c.impl->useDefaultPropertyIfNotSetByUser = true;
    c.impl->Set_ConnectionURI(c.device.uri());
    c.impl->Set_Connected(true);
    ASSERT_TRUE(c.linkUp());
    EXPECT_EQ(c.beep(), 0);
    ASSERT_FALSE(c.impl->Get_Connected());
    c.impl->Set_Connected(true);
    EXPECT_EQ(c.device.emulator().journals().size(), 1u);
    c.impl->Set_Connected(false);
    EXPECT_FALSE(c.linkUp());
    EXPECT_FALSE(c.impl->Connected.storedValue());
}

// The operator's password: refused until the one the application sets matches the
// register's, and handed to every new device object Connect makes.
TEST(HandOver, ThePasswordReachesTheDeviceObjectAndSurvivesAConnect) {
    constexpr std::uint32_t kOperatorPassword = 4321;
    Unconnected c;
    c.withRegister([&](emu::RegisterState& s) { s.passwords.operators[0] = kOperatorPassword; });
    // The status read after connecting is refused already; the link stays.
    EXPECT_EQ(c.connect(), 79);
    EXPECT_TRUE(c.impl->Get_Connected());
    EXPECT_EQ(c.beep(), 79);
    c.impl->Set_Password(kOperatorPassword);
    EXPECT_EQ(c.beep(), 0);
    EXPECT_EQ(c.impl->Get_OperatorNumber(), 1);

    ASSERT_EQ(c.connect(), 0);
    EXPECT_EQ(c.beep(), 0);
    const auto beeps = c.device.requestsOf(kBeep, 1);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].password, kOperatorPassword);
}

TEST(HandOver, TheSystemAdministratorsPasswordIsHandedOverToo) {
    Unconnected c;
    c.withRegister([](emu::RegisterState& s) { s.passwords.operators[29] = 77; });
    c.impl->Set_SysAdminPassword(77);
    c.impl->Set_Password(77);
    ASSERT_EQ(c.connect(), 0);
    EXPECT_EQ(c.beep(), 0);
    EXPECT_EQ(c.impl->Get_OperatorNumber(), 30);
    EXPECT_EQ(c.impl->device->getSysAdminPassword(), 77u);
}

// Reconnecting is handed over when set and again by each Connect: a dropped link comes back
// before the next command.
TEST(HandOver, ReconnectPortSurvivesAConnect) {
    Unconnected c;
    ASSERT_EQ(c.connect(), 0);
    c.impl->Set_ReconnectPort(true);
    EXPECT_TRUE(c.impl->device->getReconnectPort());
    ASSERT_EQ(c.connect(), 0);
    EXPECT_TRUE(c.impl->device->getReconnectPort());

    // The first command after the drop finds the link gone; the next one reconnects first.
    c.device.control("fault close-after-answer code=13");
    EXPECT_EQ(c.beep(), 0);
    ASSERT_TRUE(c.device.emulator().waitForJournal(1, 1s)->waitClosed(1s));
    EXPECT_EQ(c.beep(), -1);
    EXPECT_EQ(c.beep(), 0);
    EXPECT_EQ(c.device.requestsOf(kBeep, 2).size(), 1u);
}

}  // namespace
}  // namespace orvanta::test
