// The scripted peer judges every framing test, so its own verdicts are checked here first.
#include "tests/support/scripted_peer.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using orvanta::test::Bytes;
using orvanta::test::hexBytes;
using orvanta::test::ScriptedPeer;

namespace {

// Checks the scripted peer over a Unix stream socket pair. Each test queues steps on the peer,
// hands it one end through start, plays the host on the other end and then calls finish, which
// returns an empty report on success or a text naming the mismatch. The destructor closes only the
// host end, and since the peer object is declared after the link it is destroyed before that
// happens.
struct SocketPair {
    int host = -1;
    int peer = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        host = fds[0];
        peer = fds[1];
    }
    ~SocketPair() { ::close(host); }
    void write(const Bytes& b) const { ASSERT_EQ(::write(host, b.data(), b.size()), ssize_t(b.size())); }
    // Reads until n bytes are in, and returns a shorter buffer if the stream ends or fails first,
    // so a closed link shows up as an empty result.
    Bytes read(std::size_t n) const {
        Bytes b(n);
        std::size_t got = 0;
        while (got < n) {
            auto r = ::read(host, b.data() + got, n - got);
            if (r <= 0) break;
            got += std::size_t(r);
        }
        b.resize(got);
        return b;
    }
};

}  // namespace

TEST(ScriptedPeer, PassesWhenTheHostSpeaksTheScript) {
    SocketPair link;
    ScriptedPeer peer;
    peer.expect("05").send("15").expectRepeated("02 01 FC FD", 2).close();
    peer.start(link.peer);
    link.write({0x05});
    EXPECT_EQ(link.read(1), hexBytes("15"));
    // Two repetitions make 8 bytes, written here as 6 and 2, so the second one is split across
    // writes.
    link.write(hexBytes("02 01 FC FD 02 01"));
    link.write(hexBytes("FC FD"));
    EXPECT_EQ(peer.finish(), "");
    EXPECT_EQ(link.read(1), Bytes{});  // closed by the script
}

TEST(ScriptedPeer, ReportsWrongBytesWithWhatArrived) {
    SocketPair link;
    ScriptedPeer peer;
    peer.expect("05").send("15");
    peer.start(link.peer);
    link.write({0x06});
    const auto report = peer.finish();
    EXPECT_NE(report.find("expected [05], got [06]"), std::string::npos) << report;
}

TEST(ScriptedPeer, ReportsMissingBytesAtTheDeadline) {
    SocketPair link;
    ScriptedPeer peer;
    peer.expect("02 01 FC FD", 50ms);
    peer.start(link.peer);
    link.write({0x02, 0x01});
    const auto report = peer.finish();
    EXPECT_NE(report.find("expected [02 01 FC FD], got [02 01]"), std::string::npos) << report;
}

TEST(ScriptedPeer, SilenceIsBrokenByAnyByte) {
    SocketPair link;
    ScriptedPeer peer;
    peer.expectSilence(200ms);
    peer.start(link.peer);
    link.write({0x15});
    EXPECT_NE(peer.finish().find("expected silence, got [15]"), std::string::npos);
}

TEST(ScriptedPeer, ScriptThatOverrunsItsLimitIsStopped) {
    SocketPair link;
    ScriptedPeer peer;
    peer.wait(60s);
    peer.start(link.peer);
    const auto t0 = std::chrono::steady_clock::now();
    // The 100ms limit has to cut off the 60s step; the 5s bound below proves finish did not sit it
    // out.
    EXPECT_NE(peer.finish(100ms).find("still running"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}
