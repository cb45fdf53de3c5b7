// The emulator's announcements of itself: the datagram, its period, and the target text of
// the program's --announce.
#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "tests/support/udp_peer.hpp"

namespace emutest {
namespace {

using namespace std::chrono_literals;
using orvanta::emulator::AnnounceTarget;
using orvanta::emulator::Announcer;
using orvanta::emulator::Emulator;
using orvanta::emulator::parseAnnounceTarget;
using testsupport::UdpInbox;

TEST(EmulatorAnnouncer, SendsItsTcpEndpointAgainEveryPeriod) {
    Emulator emulator;
    const auto tcp = emulator.listenTcp();
    UdpInbox inbox;
    // The short period keeps the test quick, since it waits for three datagrams in a row.
    const auto announcer = emulator.announce(tcp, {"127.0.0.1", inbox.port(), 20ms});
    const std::string expected = "KKT SN 12345678; IP 127.0.0.1; port " + std::to_string(tcp.port);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inbox.next(), expected) << i;
    // Stopped before the count is read. At least three were sent, since three arrived, but more
    // may have gone out meanwhile, so the check is not for equality.
    announcer->stop();
    EXPECT_GE(announcer->sent(), 3u);
}

TEST(EmulatorAnnouncer, StopsWhenDestroyed) {
    UdpInbox inbox;
    {
        // The inner scope ends the announcer's life while the inbox stays open to hear anything
        // sent afterwards.
        Announcer announcer("hello", {"127.0.0.1", inbox.port(), 10ms});
        EXPECT_EQ(inbox.next(), "hello");
    }
    // Datagrams sent before the destructor may still be queued, so they are drained until 50 ms
    // pass without one, five times the period. Only then does silence prove that sending has
    // stopped.
    while (!inbox.next(50ms).empty()) {
    }
    EXPECT_EQ(inbox.next(100ms), "");
}

TEST(EmulatorAnnouncer, NeedsANumericTarget) {
    EXPECT_THROW(Announcer("x", {"localhost", 9, 10ms}), std::runtime_error);
}

TEST(EmulatorAnnouncer, ReadsTheTargetText) {
    struct Case {
        const char* text;
        std::optional<AnnounceTarget> target;
    };
    // Without a "/" part the period is 1000 ms. An IPv6 address stands in brackets, which are not
    // part of the host. Port 0, a port above 65535 and a zero period are refused.
    const Case cases[] = {
        {"127.0.0.1:16327", AnnounceTarget{"127.0.0.1", 16327, 1000ms}},
        {"127.0.0.1:5000/250", AnnounceTarget{"127.0.0.1", 5000, 250ms}},
        {"[::1]:7/5", AnnounceTarget{"::1", 7, 5ms}},
        {"127.0.0.1", std::nullopt},
        {":5", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:70000", std::nullopt},
        {"127.0.0.1:5/0", std::nullopt},
        {"127.0.0.1:5/x", std::nullopt},
        {"127.0.0.1:5x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseAnnounceTarget(c.text);
        // Fatal on a mismatch, so the fields below are read only when both optionals hold a value.
        ASSERT_EQ(got.has_value(), c.target.has_value());
        if (!got) continue;
        EXPECT_EQ(got->host, c.target->host);
        EXPECT_EQ(got->port, c.target->port);
        EXPECT_EQ(got->period, c.target->period);
    }
}

}  // namespace
}  // namespace emutest
