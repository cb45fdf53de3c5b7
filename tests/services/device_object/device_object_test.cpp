// The device object against the register emulator: made from a URI, the passwords it hands
// the facade, the reconnect rule, and a facade that outlives it.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "device/protocol/protocol_v1.hpp"
#include "tests/support/emulated_device.hpp"
#include "tests/support/log_lines.hpp"
#include "tools/io/stub_io_layer.hpp"

namespace orvanta::test {
namespace {

// Initialised before the test bodies run, so log lines are already being collected when a test
// counts them; the value itself isn't used.
static const bool caught = testsupport::LogLines::catchAll();

constexpr std::uint16_t kBeep = 0x13;

// Runs each test once per framing and port. The emulated register is a member, so each test gets a
// fresh one with an empty journal.
class DeviceObjectOn : public ::testing::TestWithParam<Road> {
protected:
    EmulatedDevice reg{GetParam().framing, GetParam().port};
};

TEST_P(DeviceObjectOn, IsMadeUnconnectedAndBeepsWithTheFacadesInitialPassword) {
    auto device = reg.makeDevice();
    EXPECT_FALSE(device->nativePrinter()->getProtocol()->isConnected());
    EXPECT_EQ(device->getUserKind(), kSysAdmin);
    // Only for TCP is the absence of a connection also checked on the register's side: none may
    // appear within 200 ms of making the object.
    if (GetParam().port == Port::Tcp) {
        EXPECT_EQ(reg.emulator().waitForJournal(0, 200ms), nullptr);
    }

    ASSERT_EQ(device->nativePrinter()->connect().result, 0);
    EXPECT_EQ(device->nativePrinter()->beep().result, 0);
    const auto beeps = reg.requestsOf(kBeep);
    ASSERT_EQ(beeps.size(), 1u);
    // No setter was called, so the password on the wire is the one the facade starts with.
    EXPECT_EQ(beeps[0].password, kDefaultSysAdminPassword);
}

INSTANTIATE_TEST_SUITE_P(Roads, DeviceObjectOn,
                         ::testing::Values(Road{"V1Tcp", emu::Framing::V1, Port::Tcp},
                                           Road{"V2Tcp", emu::Framing::V2, Port::Tcp},
                                           Road{"V1Pty", emu::Framing::V1, Port::Pty},
                                           Road{"V2Pty", emu::Framing::V2, Port::Pty}),
                         roadName);

TEST(DeviceObjectDefault, StandsOnTheTransportThatNeverOpensUnderTheByteFramingUnconnected) {
    ZelmorFiscalPrinter device;
    const auto& protocol = device.nativePrinter()->getProtocol();
    EXPECT_NE(dynamic_cast<ProtocolV1*>(protocol.get()), nullptr);
    EXPECT_NE(dynamic_cast<ventrix::StubIoLayer*>(protocol->transport()), nullptr);
    EXPECT_FALSE(protocol->isConnected());
    // The protocol points back at its device object; AFacadeKeptAfterItsDeviceObjectDiesStillSends
    // checks that this pointer is cleared when the object goes.
    EXPECT_EQ(protocol->context().device, &device);
    EXPECT_EQ(device.getUserKind(), kSysAdmin);
    EXPECT_FALSE(device.getReconnectPort());
}

// The reconnect rule finds nothing to open: each command tries, fails at once and says why.
TEST(DeviceObjectDefault, ReconnectingFindsNothingAndEveryCommandFails) {
    ZelmorFiscalPrinter device;
    device.setReconnectPort(true);
    // Drops lines left by earlier code in this process, since the counts below are exact.
    testsupport::LogLines::clear();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(device.nativePrinter()->beep().result, -1);
        EXPECT_FALSE(device.nativePrinter()->getProtocol()->isConnected());
    }
    // Two beeps leave four of these lines, two for each, but only one "not sent" line each. A
    // change in how often a command tries to connect shows up here.
    EXPECT_EQ(testsupport::LogLines::count("Connection not established"), 4u);
    EXPECT_EQ(testsupport::LogLines::count("command 13 not sent: no connection"), 2u);
}

TEST(DeviceObjectUri, TextsThatAreNoUriAreRefusedBeforeAnyTransport) {
    for (const char* uri : {"", "stub", "COM3", "127.0.0.1:7778", "/dev/ttyS0", "tcpfd://abc"}) {
        SCOPED_TRACE(uri);
        try {
            createFiscalPrinter(uri);
            ADD_FAILURE() << "a device object was made";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), 51);
            EXPECT_STREQ(e.what(), "can't parse url");
        }
    }
}

// An unknown scheme isn't an error when the object is made. The failure comes as result -1 from
// connect and from each command, so a caller must check those results.
TEST(DeviceObjectUri, SchemesWithoutATransportGiveAnObjectThatNeverConnects) {
    for (const char* uri : {"stub://", "unknown://host:1", "stub://x?protocol=v2"}) {
        SCOPED_TRACE(uri);
        auto device = createFiscalPrinter(uri);
        EXPECT_EQ(device->nativePrinter()->connect().result, -1);
        EXPECT_EQ(device->nativePrinter()->beep().result, -1);
    }
}

// What the password setters leave: the user kind and the password of the next beep.
TEST(DeviceObjectPasswords, TheKindFollowsTheTwoPasswordsAndTheRegisterGetsTheOperators) {
    enum Setter { Operator, SysAdmin, ServiceCentre, Kind };
    struct Step {
        Setter setter;
        std::uint32_t value;
    };
    // After a password setter the kind is administrator if the two passwords are equal and
    // operator if not, even if a value didn't change. The stored values are 1 and 30, so setting
    // the operator to 30 makes them equal and gives the administrator kind, while setting the
    // administrator to 30 leaves 1 and 30 and gives the operator kind with password 1. A kind set
    // by hand doesn't hold against this rule.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::uint8_t kind;
        std::uint32_t password;
    } cases[] = {
        {"nothing set: the facade's own", {}, kSysAdmin, kDefaultSysAdminPassword},
        {"operator given its stored value", {{Operator, kDefaultOperatorPassword}}, kOperator, 1},
        {"system administrator given its stored value", {{SysAdmin, 30}}, kOperator, 1},
        {"operator set to the administrator's", {{Operator, 30}}, kSysAdmin, 30},
        {"administrator set to the operator's", {{SysAdmin, 1}}, kSysAdmin, 1},
        {"different values", {{Operator, 5}, {SysAdmin, 7}}, kOperator, 5},
        {"equal values", {{Operator, 7}, {SysAdmin, 7}}, kSysAdmin, 7},
        {"equal, then the operator changes", {{SysAdmin, 7}, {Operator, 7}, {Operator, 8}}, kOperator, 8},
        {"equal, then the administrator changes", {{SysAdmin, 7}, {Operator, 7}, {SysAdmin, 9}}, kOperator, 7},
        {"service centre alone", {{ServiceCentre, 9}}, kOperator, 1},
        {"service centre kind does not survive", {{ServiceCentre, 9}, {Kind, kServiceCentre}}, kOperator, 1},
        {"administrator kind over different values", {{Operator, 5}, {Kind, kSysAdmin}}, kOperator, 5},
    };
    EmulatedDevice reg;
    // One register serves all the cases and each case opens its own connection, so this index
    // picks the journal of the current case. It must rise once per case.
    std::size_t connection = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = reg.makeDevice();
        for (const Step& step : c.steps) {
            switch (step.setter) {
                case Operator: device->setPassword(step.value); break;
                case SysAdmin: device->setSysAdminPassword(step.value); break;
                case ServiceCentre: device->setSCPassword(step.value); break;
                case Kind: device->setUserKind(static_cast<std::uint8_t>(step.value)); break;
            }
        }
        // Kind and password are checked before connecting, then the beep shows that the register
        // receives the same password.
        EXPECT_EQ(device->getUserKind(), c.kind);
        EXPECT_EQ(device->getCurrentPassword(), c.password);
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        device->nativePrinter()->beep();
        const auto beeps = reg.requestsOf(kBeep, connection++);
        ASSERT_EQ(beeps.size(), 1u);
        EXPECT_EQ(beeps[0].password, c.password);
    }
}

TEST(DeviceObjectPasswords, EachKindHasItsOwnPassword) {
    auto device = createFiscalPrinter("stub://");
    device->setPassword(3);
    device->setSysAdminPassword(4);
    device->setSCPassword(5);
    EXPECT_EQ(device->passwordOfKind(kServiceCentre), 5u);
    EXPECT_EQ(device->passwordOfKind(kOperator), 3u);
    EXPECT_EQ(device->passwordOfKind(kSysAdmin), 4u);
    // A kind that is none of the three falls back to the operator's password.
    EXPECT_EQ(device->passwordOfKind(29), 3u);
}

// The emulator closes the link after answering the first beep; the driver learns of it from
// the next exchange, which fails.
class DroppedLink : public ::testing::TestWithParam<emu::Framing> {
protected:
    // Leaves the driver with a link it has just found to be dead. The assertions return only from
    // this helper, not from the test that calls it.
    void dropAfterFirstBeep() {
        reg.control("fault close-after-answer code=13");
        ASSERT_EQ(device->nativePrinter()->connect().result, 0);
        ASSERT_EQ(device->nativePrinter()->beep().result, 0);
        // Waits until the connection is really closed; otherwise the second beep could race with
        // the close and still go through.
        ASSERT_TRUE(reg.emulator().waitForJournal(0, 1s)->waitClosed(2s));
        // This beep fails even with reconnecting on: the command that discovers the loss isn't
        // repeated.
        EXPECT_EQ(device->nativePrinter()->beep().result, -1);
        EXPECT_FALSE(facade->getProtocol()->isConnected());
    }

    // Declaration order matters: the register must exist before it makes the device, and the
    // device before its facade is taken. They are destroyed in reverse.
    EmulatedDevice reg{GetParam()};
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
    // The facade as it is, without the reconnect rule.
    std::shared_ptr<NativeFiscalPrinter> facade = device->nativePrinter();
};

TEST_P(DroppedLink, WithReconnectOffTheFacadeStaysDownAndSendsNothing) {
    dropAfterFirstBeep();
    EXPECT_EQ(device->nativePrinter()->beep().result, -1);
    // No second connection may appear within 300 ms, so the failed beep didn't quietly try to
    // reconnect.
    EXPECT_EQ(reg.emulator().waitForJournal(1, 300ms), nullptr);
}

TEST_P(DroppedLink, WithReconnectOnTheNextCommandGoesOverANewConnection) {
    device->setReconnectPort(true);
    dropAfterFirstBeep();
    EXPECT_EQ(device->nativePrinter()->beep().result, 0);
    // The second connection carries exactly one beep, the new one; the beep lost with the old link
    // isn't sent again.
    EXPECT_EQ(reg.requestsOf(kBeep, 1).size(), 1u);
}

TEST_P(DroppedLink, AFailedReconnectIsLeftToTheNextCommand) {
    device->setReconnectPort(true);
    dropAfterFirstBeep();
    // With the register stopped there is nothing to reconnect to, so the command fails and the
    // link stays down instead of the call retrying without end.
    reg.emulator().stop();
    EXPECT_EQ(device->nativePrinter()->beep().result, -1);
    EXPECT_FALSE(facade->getProtocol()->isConnected());
}

INSTANTIATE_TEST_SUITE_P(Framings, DroppedLink, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

TEST(DeviceObjectLifetime, IsNeverMadeWithoutAFacade) {
    EXPECT_THROW(ZelmorFiscalPrinter(nullptr), LogicException);
}

// Under AddressSanitizer: the facade's protocol must not keep pointing at the dead object.
TEST(DeviceObjectLifetime, AFacadeKeptAfterItsDeviceObjectDiesStillSends) {
    EmulatedDevice reg;
    // Declared outside the block so that it outlives the device object, which is destroyed at the
    // closing brace.
    std::shared_ptr<NativeFiscalPrinter> facade;
    {
        auto device = reg.makeDevice();
        facade = device->nativePrinter();
        ASSERT_EQ(facade->connect().result, 0);
        EXPECT_EQ(facade->getProtocol()->context().device, device.get());
    }
    // The pointer must be null here, not stale, because later commands look through it; the
    // connection itself belongs to the facade's side and still works.
    EXPECT_EQ(facade->getProtocol()->context().device, nullptr);
    EXPECT_EQ(facade->beep().result, 0);
    // A line command asks the device context for the register's limits when it has one.
    EXPECT_EQ(facade->printBasicLineWithFont(2, 1, "строка").result, 0);
    EXPECT_EQ(reg.requestsOf(kBeep).size(), 1u);
    EXPECT_EQ(reg.requestsOf(0x2F).size(), 1u);
}

// Under ThreadSanitizer: the OFD sender's worker reads what the caller's thread sets.
TEST(DeviceObjectThreads, PasswordsReadOnOneThreadWhileSetOnAnother) {
    auto device = createFiscalPrinter("stub://");
    const std::shared_ptr<NativeFiscalPrinter> facade = device->nativePrinter();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::uint64_t seen = 0;
        // A do-while makes at least one pass, even if the writer has finished before this thread
        // starts.
        do {
            seen += device->getPassword() + device->getSysAdminPassword() + device->getCurrentPassword();
            seen += device->getUserKind() + (device->getReconnectPort() ? 1 : 0) + facade->getPassword();
        } while (!done.load());
        EXPECT_GT(seen, 0u);
    });
    // The different periods make the passwords agree and differ in turn: after step 4 both are 4,
    // after step 5 they are 5 and 0. The user kind therefore changes while the other thread reads
    // it.
    for (std::uint32_t i = 0; i < 2000; ++i) {
        device->setPassword(i % 7);
        device->setSysAdminPassword(i % 5);
        device->setReconnectPort(i % 2 == 0);
    }
    done.store(true);
    // The reader uses local variables by reference, so it must end before they do; the final
    // checks then run on one thread.
    reader.join();
    device->setPassword(4);
    device->setSysAdminPassword(4);
    EXPECT_EQ(device->getUserKind(), kSysAdmin);
    // Whatever order the threads ran in, the last values set must win, in the facade as well as in
    // the device object.
    EXPECT_EQ(facade->getPassword(), 4u);
}

}  // namespace
}  // namespace orvanta::test
