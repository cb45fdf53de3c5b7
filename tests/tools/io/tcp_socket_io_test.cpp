// The TCP transport against real loopback peers on 127.0.0.1 and ::1.
#include "tools/io/tcp_socket_io.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/loopback.hpp"
#include "tests/support/slow_lookup.hpp"
#include "tests/support/subprocess.hpp"
#include "tools/log/logger.hpp"
#include "tests/tools/io/log_capture.hpp"
#include "tests/tools/io/silent_listener.hpp"
#include "tests/tools/io/silent_resolver.hpp"

namespace {

using namespace std::chrono_literals;
using spdlog::level::debug;
// spdlog calls this level err, so a using declaration like its neighbours could not give it the
// name error.
constexpr auto error = spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;
using testsupport::Bytes;
using testsupport::Family;
using testsupport::LogCapture;
using testsupport::LoopbackListener;
using testsupport::LoopbackSocket;
using testsupport::SlowLookup;
using ventrix::TcpSocketIO;
using Clock = std::chrono::steady_clock;

// F_GETFD reads the descriptor's flags and changes nothing, so the check can be made on a
// descriptor of any kind; on a closed number it fails and gives -1.
bool descriptorIsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A transport connected to a fresh listener, with the accepted end as the register.
struct Connection {
    // Opens the transport and accepts its other end, then clears the capture, so that a test sees
    // the lines it causes itself and none from connecting. A failed open leaves peer empty and
    // does not throw, which is why tests begin with ASSERT_TRUE(c.peer).
    explicit Connection(Family family = Family::V4, int receiveBuffer = 0)
        : listener(family, receiveBuffer), io(listener.host(), listener.port()) {
        capture = LogCapture::attachTo(*io.logger());
        io.setTimeout(2000ms);
        if (io.open()) peer = listener.accept();
        capture->clear();
    }

    // Has to stay above io: members are initialised in the order of declaration, and io asks the
    // listener for its host and port.
    LoopbackListener listener;
    TcpSocketIO io;
    std::shared_ptr<LogCapture> capture;
    std::optional<LoopbackSocket> peer;
};

class TcpFamilies : public ::testing::TestWithParam<Family> {};

INSTANTIATE_TEST_SUITE_P(Loopback, TcpFamilies, ::testing::Values(Family::V4, Family::V6),
                         [](const auto& info) { return info.param == Family::V4 ? "IPv4" : "IPv6"; });

TEST_P(TcpFamilies, ConnectsAndMovesBytesBothWays) {
    LoopbackListener listener(GetParam());
    TcpSocketIO io(listener.host(), listener.port());
    ASSERT_TRUE(io.open());
    auto peer = listener.accept();
    ASSERT_TRUE(peer);
    EXPECT_TRUE(io.isOpen());
    EXPECT_TRUE(io.isNetwork());

    const Bytes request{0x02, 0x05, 0x13};
    std::size_t done = 0;
    EXPECT_TRUE(io.writeAll(request.data(), request.size(), &done));
    EXPECT_EQ(peer->read(3), request);

    // Seven bytes against room for 100: read() has to return with what came and not wait for the
    // buffer to fill. With a 20 s timeout and a 10 s bound, a read that sat out its deadline would
    // show.
    peer->write(Bytes{0x06, 0x02, 0x03, 0x13, 0x00, 0x01, 0x17});
    Bytes answer(100);
    io.setTimeout(20000ms);
    const auto start = Clock::now();
    EXPECT_EQ(io.read(answer.data(), answer.size()), 7);
    EXPECT_LT(Clock::now() - start, 10000ms) << "waited for the deadline although bytes were there";
}

TEST_P(TcpFamilies, OptionsAreSetInOrderAfterConnecting) {
    LoopbackListener listener(GetParam());
    TcpSocketIO io(listener.host(), listener.port());
    auto capture = LogCapture::attachTo(*io.logger());
    ASSERT_TRUE(io.open());
    auto texts = capture->texts();
    auto nodelay = std::find(texts.begin(), texts.end(), "set socket nodelay to true");
    auto keepalive = std::find(texts.begin(), texts.end(), "set socket keepalive to true");
    ASSERT_NE(nodelay, texts.end());
    // If the keepalive line were missing, find() would give end(), which also lies behind nodelay,
    // so the order alone proves nothing without the next check.
    EXPECT_LT(nodelay, keepalive);
    EXPECT_NE(keepalive, texts.end());
}

TEST(TcpSocketIO, BracketedIpv6LiteralConnects) {
    LoopbackListener listener(Family::V6);
    TcpSocketIO io("[::1]", listener.port());
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(listener.accept());
}

TEST(TcpSocketIO, HostNameIsResolvedFirst) {
    LoopbackListener listener(Family::V4);
    TcpSocketIO io("localhost", listener.port());
    io.setTimeout(2000ms);
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(listener.accept());
}

TEST(TcpSocketIO, UnresolvableNameFailsTheOpenWithAReason) {
    // The empty label between the two dots makes this no valid host name, so the lookup fails
    // whatever name server the machine uses.
    TcpSocketIO io("a..invalid", 4000);
    auto capture = LogCapture::attachTo(*io.logger());
    // Starts as true, so that an open() that throws before giving a result fails the check on it
    // too.
    bool opened = true;
    EXPECT_NO_THROW(opened = io.open());
    EXPECT_FALSE(opened);
    EXPECT_FALSE(io.isOpen());
    auto lines = capture->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, error);
    // The resolver's message alone, without where in the I/O library's sources it failed.
    EXPECT_EQ(lines[1].text.rfind("cannot resolve a..invalid: ", 0), 0u) << lines[1];
    // Boost.System prints a source location in square brackets, so a bracket in the text would
    // give one away.
    EXPECT_EQ(lines[1].text.find('['), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], (testsupport::LogLine{warn, "open() false"}));
}

TEST(TcpSocketIO, ANameWhoseResolverNeverAnswersEndsTheOpenAtTheTimeout) {
    TcpSocketIO io("register.example", 4000);
    auto resolver = std::make_unique<testsupport::SilentResolver>();
    // Ownership moves into the transport on the next line; the object itself stays where it is, so
    // this reference holds while the transport keeps the resolver.
    auto& lookups = *resolver;
    io.setNameResolver(std::move(resolver));
    io.setTimeout(300ms);
    auto capture = LogCapture::attachTo(*io.logger());
    // The second round runs while the first lookup is still unanswered. Both have to take the full
    // 300 ms and less than 100 ms more, so a wait for the older lookup would break the upper
    // bound.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        capture->clear();
        const auto start = Clock::now();
        EXPECT_FALSE(io.open());
        const auto took = Clock::now() - start;
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 400ms);
        EXPECT_EQ(capture->lines(),
                  (std::vector<testsupport::LogLine>{{info, "IO timeout = 300ms"},
                                                     {error, "cannot resolve register.example: no answer within 300ms"},
                                                     {warn, "open() false"}}));
    }
    // The lookup left behind holds up neither the next one nor anything else, and its answer,
    // when it comes at last, goes nowhere.
    EXPECT_EQ(lookups.started(), 2);
    // Runs both kept completions on this thread, after the open() calls that handed them over have
    // returned. They must not rely on anything that ended with those calls.
    lookups.answerLate();
    EXPECT_FALSE(io.isOpen());
}

// The platform's own lookup answering late (1 s for this name): neither the open, which ends
// at its timeout, nor the transport's end waits for it; its answer, 127.0.0.1 where a listener
// waits, goes nowhere when it comes.
TEST(TcpSocketIO, ALateLookupHoldsUpNeitherTheOpenNorTheTransportsEnd) {
    LoopbackListener listener(Family::V4);
    SlowLookup::setDelay(1s);
    // Read before the lookup starts, so that a rise in the count further down can be put down to
    // this lookup's answer.
    const int answered = SlowLookup::answered();
    // The clock runs across the whole block, so the time taken includes the destructor: 300 ms go
    // to the open, and less than another 300 ms may go to everything else.
    const auto start = Clock::now();
    {
        TcpSocketIO io(SlowLookup::kHost, listener.port());
        io.setTimeout(300ms);
        EXPECT_FALSE(io.open());
    }
    const auto took = Clock::now() - start;
    SlowLookup::setDelay(5s);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 600ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // Waits until the late answer has really come, for 5 s at most; before that, the check that no
    // connection arrives would prove nothing.
    const auto end = Clock::now() + 5s;
    while (SlowLookup::answered() == answered && Clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_GT(SlowLookup::answered(), answered);
    // A listener does wait at the address the lookup gives, so a connect set off by the late
    // answer would turn up here.
    EXPECT_FALSE(listener.accept(100ms).has_value());
}

TEST(TcpSocketIO, AnInterruptEndsALateLookupAndTheTransportGoesAtOnce) {
    auto io = std::make_unique<TcpSocketIO>(SlowLookup::kHost, 4000);
    io->setTimeout(30s);
    const int started = SlowLookup::started();
    bool opened = true;
    std::thread opener([&] { opened = io->open(); });
    // Interrupting before the lookup has begun would test a transport that never starts one, so
    // the main thread waits for the count to rise first.
    const bool inLookup = SlowLookup::waitForStarted(started + 1);
    const auto start = Clock::now();
    io->interrupt();
    // The join has to come before the reset: the opener thread is still inside io->open() until
    // then, and it also writes opened, which is read below.
    opener.join();
    io.reset();
    const auto took = Clock::now() - start;
    // Asserted this late on purpose: ASSERT_TRUE returns from the test, and leaving while the
    // thread is still joinable would end the process through std::terminate.
    ASSERT_TRUE(inLookup);
    EXPECT_FALSE(opened);
    EXPECT_LT(took, 300ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST(TcpSocketIO, RefusedConnectionLogsTheSystemsReasonAndCanBeRetried) {
    // A listener that is made and destroyed again yields a port number where nobody listens any
    // more, so the system refuses the connection at once.
    std::uint16_t port = 0;
    {
        LoopbackListener gone;
        port = gone.port();
    }
    TcpSocketIO io("127.0.0.1", port);
    auto capture = LogCapture::attachTo(*io.logger());
    EXPECT_FALSE(io.open());
    const std::string reason = "connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused";
    EXPECT_EQ(capture->lines(), (std::vector<testsupport::LogLine>{
                                    {info, "IO timeout = 10000ms"}, {warn, reason}, {warn, "open() false"}}));

    // Takes the same port again, so the same transport object, after its failed open, now finds a
    // listener at its address.
    LoopbackListener back(Family::V4, 0, port);
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(back.accept());
}

TEST(TcpSocketIO, AConnectThatIsNeverAnsweredEndsAtTheTimeout) {
    testsupport::SilentListener silent;
    for (const char* host : {"127.0.0.1", "localhost"}) {  // an address literal, and a name resolved first
        TcpSocketIO io(host, silent.port());
        auto capture = LogCapture::attachTo(*io.logger());
        io.setTimeout(200ms);
        const auto start = Clock::now();
        EXPECT_FALSE(io.open()) << host;
        EXPECT_LT(Clock::now() - start, 5s) << host;  // bounded, not a speed check
        EXPECT_FALSE(io.isOpen());
        const auto lines = capture->lines();
        ASSERT_GE(lines.size(), 2u) << host;
        const std::string reason = "connect to " + std::string(host) + ":" + std::to_string(silent.port()) +
                                   ": no answer within 200ms";
        // Compared from the end, because the two hosts may log different lines before the connect;
        // the size check above keeps size() - 2 from wrapping below zero.
        EXPECT_EQ(lines[lines.size() - 2], (testsupport::LogLine{warn, reason})) << host;
        EXPECT_EQ(lines.back(), (testsupport::LogLine{warn, "open() false"})) << host;
    }
}

TEST(TcpSocketIO, HugeTimeoutStillConnects) {
    LoopbackListener listener;
    TcpSocketIO io(listener.host(), listener.port());
    // steady_clock counts in nanoseconds here, so this many milliseconds cannot be turned into a
    // deadline without overflow. A deadline that wrapped into the past would make the open give up
    // at once.
    io.setTimeout(std::chrono::milliseconds::max());
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(listener.accept());
}

TEST(TcpSocketIO, KnowsNoNamedOptions) {
    TcpSocketIO io("127.0.0.1", 1);
    EXPECT_FALSE(io.hasOption("baudrate"));
    // Setting an unknown option is neither an error nor remembered: the 9600 is dropped and the
    // value read back is 0.
    io.setOption("baudrate", 9600);
    EXPECT_EQ(io.getOption("baudrate"), 0);
}

// Port 0 asks for any free port when binding, but it names nothing that a connection could go to.
TEST(TcpSocketIO, PortZeroFails) {
    TcpSocketIO io("127.0.0.1", 0);
    EXPECT_FALSE(io.open());
}

TEST(TcpSocketIO, ReopensAfterClose) {
    LoopbackListener listener;
    TcpSocketIO io(listener.host(), listener.port());
    ASSERT_TRUE(io.open());
    auto first = listener.accept();
    io.close();
    // The first peer has to see its end before the second open, so that the byte written later can
    // only belong to the new connection.
    EXPECT_TRUE(first->sawEndOfStream());
    ASSERT_TRUE(io.open());
    auto second = listener.accept();
    ASSERT_TRUE(second);
    std::uint8_t byte = 0x05;
    EXPECT_EQ(io.write(&byte, 1), 1);
    EXPECT_EQ(second->read(1), Bytes{0x05});
}

TEST(TcpSocketIO, ReadWithNothingArrivingReturnsZeroAtTheDeadlineAndStaysOpen) {
    Connection c;
    ASSERT_TRUE(c.peer);
    c.io.setTimeout(50ms);
    std::uint8_t buffer[8];
    const auto start = Clock::now();
    // A deadline that passes gives 0, while a failure gives -1. The timeout is no fault of the
    // connection, so the transport stays open and writes no line.
    EXPECT_EQ(c.io.readSome(buffer, sizeof buffer), 0);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_TRUE(c.io.isOpen());
    EXPECT_TRUE(c.capture->lines().empty());
}

TEST(TcpSocketIO, ReadAllOfMoreThanArrivesReturnsThePart) {
    Connection c;
    ASSERT_TRUE(c.peer);
    c.io.setTimeout(100ms);
    c.peer->write(Bytes{1, 2, 3, 4});
    Bytes buffer(10);
    std::size_t done = 0;
    // Four of ten bytes come within the 100 ms: the result is false because the request was not
    // filled, and done tells how much of the buffer is valid. The bytes already read are not lost.
    EXPECT_FALSE(c.io.readAll(buffer.data(), buffer.size(), &done));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(c.io.isOpen());
}

TEST(TcpSocketIO, ReadAllOverBufferListCompletes) {
    Connection c;
    ASSERT_TRUE(c.peer);
    c.peer->write(Bytes{1, 2, 3, 4, 5});
    Bytes head(2), body(3);
    std::size_t done = 0;
    // The list is filled in order and across the border between buffers: of the five bytes, 1 and
    // 2 go to head and 3, 4 and 5 to body.
    EXPECT_TRUE(c.io.readAll(ventrix::MutableBufferList{boost::asio::buffer(head), boost::asio::buffer(body)}, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(body, (Bytes{3, 4, 5}));
}

// One way for the peer to go away, with the error line the transport has to log for it. Plain
// function pointers are enough, as the lambdas capture nothing.
struct PeerEnding {
    const char* name;
    void (*end)(LoopbackSocket&);
    const char* problem;
};

class PeerEndsMidRead : public ::testing::TestWithParam<PeerEnding> {};

INSTANTIATE_TEST_SUITE_P(
    Tcp, PeerEndsMidRead,
    ::testing::Values(PeerEnding{"EndOfStream", [](LoopbackSocket& s) { s.close(); }, "read problem: End of file"},
                      PeerEnding{"Reset", [](LoopbackSocket& s) { s.closeWithReset(); },
                                 "read problem: Connection reset by peer"}),
    [](const auto& info) { return info.param.name; });

TEST_P(PeerEndsMidRead, ReadFailsAndClosesTheTransport) {
    Connection c;
    ASSERT_TRUE(c.peer);
    // The 30 ms let the read below begin to wait first, so that the peer ends in the middle of it
    // and not before.
    std::thread ender([&] {
        std::this_thread::sleep_for(30ms);
        GetParam().end(*c.peer);
    });
    std::uint8_t buffer[8];
    EXPECT_EQ(c.io.read(buffer, sizeof buffer), -1);
    ender.join();
    EXPECT_FALSE(c.io.isOpen());
    // The first failure has closed the transport, so this read fails without touching a socket and
    // adds the line about a closed IO, which is checked as the last one.
    EXPECT_EQ(c.io.read(buffer, sizeof buffer), -1);
    auto lines = c.capture->lines();
    EXPECT_TRUE(c.capture->contains(error, GetParam().problem)) << ::testing::PrintToString(lines);
    EXPECT_TRUE(c.capture->contains(info, "close()"));
    EXPECT_EQ(lines.back(), (testsupport::LogLine{warn, "read() called, but IO closed"}));
}

// Writing to a connection that is gone raises SIGPIPE unless the sender prevents it, and its
// default action would end the whole test process; the transport has to turn it into a plain -1.
TEST(TcpSocketIO, WriteAfterPeerResetFailsWithoutSignal) {
    Connection c;
    ASSERT_TRUE(c.peer);
    c.peer->closeWithReset();
    Bytes block(4096, 0x55);
    std::int64_t result = 0;
    // The reset needs a moment to arrive, and until then a write may still succeed, so up to 20
    // blocks are sent and the loop stops at the first failure.
    for (int i = 0; i < 20 && result >= 0; ++i) result = c.io.writeSome(block.data(), block.size());
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(c.io.isOpen());
}

TEST(TcpSocketIO, PeerThatNeverReadsGetsAPartialWriteAtTheDeadline) {
    Connection c(Family::V4, 4096);
    ASSERT_TRUE(c.peer);
    c.io.setTimeout(200ms);
    // 64 << 20 is 67,108,864 bytes, far beyond what the socket buffers take. The kernel accepts
    // the first part, then the write stalls until the 200 ms are over, so done ends between 0 and
    // the full size.
    Bytes block(64 << 20, 0xA5);
    std::size_t done = 0;
    EXPECT_FALSE(c.io.writeAll(block.data(), block.size(), &done));
    EXPECT_GT(done, 0u);
    EXPECT_LT(done, block.size());
    EXPECT_TRUE(c.io.isOpen());
}

TEST(TcpSocketIO, ClearInputDropsWhatIsWaiting) {
    Connection c;
    ASSERT_TRUE(c.peer);
    // With nothing waiting, clearing succeeds and stays silent; the two log lines below belong to
    // the case where bytes were dropped.
    EXPECT_TRUE(c.io.clearInput());
    EXPECT_TRUE(c.capture->lines().empty());

    c.peer->write(Bytes{0x15, 0x15, 0x15});
    // Gives the three bytes time to reach the receive buffer; clearing earlier could miss them,
    // and the line would name another count.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(c.io.clearInput());
    EXPECT_EQ(c.capture->lines(), (std::vector<testsupport::LogLine>{{warn, "3 bytes in recv buffer, clearing now"},
                                                                     {debug, "cleared ok"}}));
    // Shortened from 2 s so that the read below, which has to find nothing, does not hold up the
    // test.
    c.io.setTimeout(20ms);
    std::uint8_t byte;
    EXPECT_EQ(c.io.readSome(&byte, 1), 0);
}

// No connection is a failure with an error line, unlike a connection without waiting input, which
// counts as cleared. Port 1 is never contacted, since nothing is opened.
TEST(TcpSocketIO, ClearInputWithoutConnectionFails) {
    TcpSocketIO io("127.0.0.1", 1);
    auto capture = LogCapture::attachTo(*io.logger());
    EXPECT_FALSE(io.clearInput());
    ASSERT_EQ(capture->lines().size(), 1u);
    EXPECT_EQ(capture->lines()[0].level, error);
}

TEST(TcpSocketIO, OrderlyCloseWithUnreadInputEndsTheStreamWithoutReset) {
    Connection c;
    ASSERT_TRUE(c.peer);
    // These 100 bytes are left unread on purpose. Linux answers a close over unread input with a
    // reset, which can cost the peer data it has not read yet, so the transport has to deal with
    // them before it closes.
    c.peer->write(Bytes(100, 0x42));
    std::this_thread::sleep_for(20ms);
    c.io.close();
    EXPECT_FALSE(c.io.isOpen());
    EXPECT_TRUE(c.peer->sawEndOfStream());
    // A reset could follow shortly after the end of the stream; without this pause the next check
    // might look too early and pass.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(c.peer->sawReset()) << "closing over unread input resets the connection";
    // Closing twice is allowed: the second call does nothing, which shows in the single "close()"
    // line.
    c.io.close();
    EXPECT_EQ(c.capture->texts(), (std::vector<std::string>{"close()"}));
}

TEST(TcpSocketIO, CloseAfterPeerResetStillCloses) {
    Connection c;
    ASSERT_TRUE(c.peer);
    c.peer->closeWithReset();
    // Once the reset has arrived the socket is no longer connected, so the shutdown fails with the
    // message expected below. The descriptor still has to be given up, or the later open could not
    // start afresh.
    std::this_thread::sleep_for(20ms);
    c.io.close();
    EXPECT_FALSE(c.io.isOpen());
    // The failed shutdown is told in the system's own words, without the I/O library's
    // source location.
    const auto lines = c.capture->lines();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], (testsupport::LogLine{info, "close()"}));
    EXPECT_EQ(lines[1], (testsupport::LogLine{error, "Transport endpoint is not connected"}));
    // Nobody accepts this connection; the listener's queue is enough for the connect to complete.
    EXPECT_TRUE(c.io.open());  // connects anew
}

TEST(TcpSocketIO, ZeroTimeoutReturnsWhatIsAlreadyThere) {
    Connection c;
    ASSERT_TRUE(c.peer);
    // With no time to wait, a read turns into a poll: 0 when nothing is there, and the two bytes
    // once they have arrived.
    c.io.setTimeout(0ms);
    std::uint8_t buffer[4];
    EXPECT_EQ(c.io.readSome(buffer, sizeof buffer), 0);
    c.peer->write(Bytes{7, 8});
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(c.io.readSome(buffer, sizeof buffer), 2);
    EXPECT_TRUE(c.io.isOpen());
}

TEST(TcpSocketIO, HugeTimeoutWaitsForTheBytes) {
    Connection c;
    ASSERT_TRUE(c.peer);
    // As with the open, a deadline computed from this value must not wrap into the past, or the
    // read would return before the bytes come 50 ms later.
    c.io.setTimeout(std::chrono::milliseconds::max());
    std::thread late([&] {
        std::this_thread::sleep_for(50ms);
        c.peer->write(Bytes{9, 9});
    });
    std::uint8_t buffer[2];
    std::size_t done = 0;
    EXPECT_TRUE(c.io.readAll(buffer, sizeof buffer, &done));
    late.join();
    EXPECT_EQ(done, 2u);
}

TEST(TcpSocketIO, AdoptsAConnectedSocket) {
    LoopbackListener listener;
    LoopbackSocket client = listener.connect();
    auto server = listener.accept();
    ASSERT_TRUE(server);
    // release() hands the bare descriptor over, so from here on the transport is the one to close
    // it; two owners would close the same number twice.
    TcpSocketIO io(client.release());
    auto capture = LogCapture::attachTo(*io.logger());
    // The socket is connected already, so open() has to check and accept it and not connect
    // anywhere.
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(io.isNetwork());
    const Bytes request{0x05};
    std::size_t done = 0;
    EXPECT_TRUE(io.writeAll(request.data(), 1, &done));
    EXPECT_EQ(server->read(1), request);
    io.close();
    EXPECT_TRUE(server->sawEndOfStream());
    EXPECT_FALSE(io.open()) << "an adopted connection has no host to connect to again";
}

// Descriptors that are no connected TCP socket; each returns the descriptor to check afterwards.
struct Foreign {
    const char* name;
    int (*make)();
};

// Keeps the read end and closes the write end: a valid descriptor, but no socket at all.
int pipeEnd() {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
}
// The running test binary is a regular file that is sure to exist, so no temporary file has to be
// made and removed.
int regularFile() { return ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC); }
int udpSocket() { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
// Right family and type, but without a peer: a check of the socket's kind alone would let it
// through.
int unconnectedTcp() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
// Here the socket is a stream and had a partner when it was made; the address family is what tells
// it from TCP.
int unixStream() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
}
// A TCP socket that waits for connections and has no peer of its own. The port stays 0, so the
// system picks a free one and parallel runs do not collide.
int listening() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 1);
    return fd;
}

class ForeignDescriptor : public ::testing::TestWithParam<Foreign> {};

INSTANTIATE_TEST_SUITE_P(Tcpfd, ForeignDescriptor,
                         ::testing::Values(Foreign{"Pipe", pipeEnd}, Foreign{"RegularFile", regularFile},
                                           Foreign{"Udp", udpSocket}, Foreign{"UnconnectedTcp", unconnectedTcp},
                                           Foreign{"UnixStream", unixStream}, Foreign{"Listening", listening}),
                         [](const auto& info) { return info.param.name; });

// A refused descriptor stays the caller's. The inner block makes the destructor run before the
// check, so neither the failed open nor the transport's end may close it, and the test closes it
// itself.
TEST_P(ForeignDescriptor, IsRefusedAndLeftOpen) {
    const int fd = GetParam().make();
    ASSERT_GE(fd, 0);
    {
        TcpSocketIO io(fd);
        EXPECT_FALSE(io.open());
        EXPECT_FALSE(io.isOpen());
    }
    EXPECT_TRUE(descriptorIsOpen(fd));
    ::close(fd);
}

// Lines written while a transport is built reach only the process's sink, so these run in a
// fresh process whose log callback collects them.
std::vector<std::string> childLines;

void collect(const std::string& line) { childLines.push_back(line); }

// The message of each collected line that contains `part`, in order.
std::vector<std::string> messagesWith(const std::string& part) {
    std::vector<std::string> out;
    for (const auto& line : childLines) {
        // "[date] [thread] [name] [L] message": the message follows the fourth "] ".
        std::size_t at = 0;
        // Each round finds the end of one field and steps 2 past it, so after four rounds at
        // stands on the message, and a "] " inside the message does no harm. A line with fewer
        // fields ends at npos and is skipped.
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find("] ", at);
            if (at != std::string::npos) at += 2;
        }
        if (at == std::string::npos) continue;
        // The line ending is cut off next, so that callers can compare the message as a whole.
        std::string message = line.substr(at);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        // Searched in the message alone: a part such as "-" would otherwise match the date of
        // every line.
        if (message.find(part) != std::string::npos) out.push_back(message);
    }
    return out;
}

TEST(TcpSocketIOChild, DISABLED_RefusedDescriptorIsNamed) {
    // Has to come before the transport is built, because the constructor may already write the
    // line that is looked for. The DISABLED_ prefix keeps this test out of normal runs; the test
    // below starts it in a child process.
    ventrix::installLogCallback(collect);
    // A number far above the descriptors this process has open, so fstat fails with "Bad file
    // descriptor".
    TcpSocketIO io(1000000);
    EXPECT_FALSE(io.open());
    auto lines = messagesWith("tcpfd");
    ASSERT_EQ(lines.size(), 1u);
    // The failed step and the system's message, without the I/O library's category and number.
    EXPECT_EQ(lines[0], "unable to make socket from tcpfd: 1000000 -> fstat: Bad file descriptor");
}

TEST(TcpSocketIO, RefusedDescriptorIsNamedInTheErrorLine) {
    auto r = testsupport::runChildTest("TcpSocketIOChild.DISABLED_RefusedDescriptorIsNamed");
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

// Two short reads and a write, traced as ORVANTA_LOG_FLAGS says; the expected lines come in
// EXPECTED_TRACE, separated by '|'.
TEST(TcpSocketIOChild, DISABLED_TraceFollowsTheLogFlags) {
    ventrix::installLogCallback(collect);
    Connection c;
    ASSERT_TRUE(c.peer);
    std::uint8_t buffer[4];
    c.peer->write(Bytes{0x01});
    // The first byte is read before the second is sent, so the two cannot arrive in one read; the
    // expected traces depend on there being two.
    EXPECT_EQ(c.io.read(buffer, sizeof buffer), 1);
    c.peer->write(Bytes{0x02});
    EXPECT_EQ(c.io.read(buffer, sizeof buffer), 1);
    const std::uint8_t ack = 0x06;
    EXPECT_EQ(c.io.write(&ack, 1), 1);
    std::vector<std::string> trace;
    // The "-" merely narrows the choice; the prefixes decide, "<- " for bytes read and "-> " for
    // bytes written.
    for (const auto& m : messagesWith("-")) if (m.starts_with("<- ") || m.starts_with("-> ")) trace.push_back(m);
    std::string joined;
    for (const auto& m : trace) joined += (joined.empty() ? "" : "|") + m;
    EXPECT_EQ(joined, std::getenv("EXPECTED_TRACE"));
}

TEST(TcpSocketIO, TraceFollowsTheLogFlags) {
    struct Case {
        const char* flags;
        const char* trace;
    };
    // With 0 nothing is traced. With 1 the two reads, 01 and 02, are gathered into one line that
    // comes before the write's. With 3 each read has a line of its own.
    for (const Case& c : {Case{"0", ""}, Case{"1", "<- 0102|-> 06"}, Case{"3", "<- 01|<- 02|-> 06"}}) {
        // Every case gets its own process, so each starts with its own environment and an empty
        // list of lines.
        auto r = testsupport::runChildTest("TcpSocketIOChild.DISABLED_TraceFollowsTheLogFlags",
                                           {{"ORVANTA_LOG_FLAGS", c.flags}, {"EXPECTED_TRACE", c.trace}});
        EXPECT_TRUE(r.childTestPassed()) << "flags " << c.flags << "\n" << r.describe();
    }
}

// An interrupt from another thread ends whatever step the transport waits in, long before its
// 30 s timeout, quietly: whoever interrupted knows why. The transport then stays shut.
struct StepPeers {
    // A small receive buffer that fills when nobody reads, so a large write blocks.
    LoopbackListener listener{Family::V4, 4096};
    testsupport::SilentListener silent;
    // Held here so that the accepted end outlives arrange: were it destroyed there, the waiting
    // read would end with the end of the stream and not through the interrupt.
    std::optional<LoopbackSocket> peer;
    // The write step sends straight from this memory, so it has to live as long as the step does.
    std::vector<std::uint8_t> block;
};

struct WaitingStep {
    const char* name;
    // Makes the transport and brings it to the step; the step itself, true when it succeeded.
    std::function<std::unique_ptr<TcpSocketIO>(StepPeers&)> arrange;
    std::function<bool(TcpSocketIO&, StepPeers&)> wait;
};

// Brings the transport to an open connection with its peer stored. The open runs under the default
// timeout, as the test sets its 30 s after arranging.
std::unique_ptr<TcpSocketIO> connectedTo(StepPeers& peers) {
    auto io = std::make_unique<TcpSocketIO>(peers.listener.host(), peers.listener.port());
    if (io->open()) peers.peer = peers.listener.accept();
    return io;
}

// The first two steps wait inside open(), once for the connection and once for the name; the other
// two begin connected and wait for bytes to come or to go.
const WaitingStep kWaitingSteps[] = {
    {"Connect", [](StepPeers& p) { return std::make_unique<TcpSocketIO>("127.0.0.1", p.silent.port()); },
     [](TcpSocketIO& io, StepPeers&) { return io.open(); }},
    {"NameLookup",
     [](StepPeers&) {
         auto io = std::make_unique<TcpSocketIO>("register.example", 4000);
         io->setNameResolver(std::make_unique<testsupport::SilentResolver>());
         return io;
     },
     [](TcpSocketIO& io, StepPeers&) { return io.open(); }},
    {"Read", connectedTo,
     [](TcpSocketIO& io, StepPeers&) {
         std::uint8_t byte = 0;
         return io.read(&byte, 1) == 1;
     }},
    // Far more than the socket buffers on both sides hold: the whole write blocks.
    {"Write",
     [](StepPeers& p) {
         // 16 << 20 is 16,777,216 bytes, against a listener that asks for a 4096 byte receive
         // buffer and a peer that never reads.
         p.block.assign(16 << 20, 0x55);
         return connectedTo(p);
     },
     [](TcpSocketIO& io, StepPeers& p) { return io.writeAll(p.block.data(), p.block.size(), nullptr); }},
};

class TcpInterrupt : public ::testing::TestWithParam<WaitingStep> {};

INSTANTIATE_TEST_SUITE_P(Steps, TcpInterrupt, ::testing::ValuesIn(kWaitingSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TcpInterrupt, EndsTheStepAtOnceAndRefusesEveryLaterOne) {
    StepPeers peers;
    auto io = GetParam().arrange(peers);
    io->setTimeout(30s);
    auto capture = LogCapture::attachTo(*io->logger());
    // Written by the other thread and read after its join, which makes the access free of a race.
    Clock::time_point interrupted;
    std::thread other([&] {
        // Long enough for the main thread to be waiting in the step. An interrupt that came
        // earlier would test the refusal of a new step and not the end of a running one.
        std::this_thread::sleep_for(200ms);  // into the step
        interrupted = Clock::now();
        io->interrupt();
    });
    const bool succeeded = GetParam().wait(*io, peers);
    const auto ended = Clock::now();
    other.join();
    EXPECT_FALSE(succeeded);
    // Measured from the interrupt, not from the start of the step, so the 200 ms of sleep do not
    // count. A step that ran to its timeout would need about 30 s.
    EXPECT_LT(ended - interrupted, 300ms);
    EXPECT_TRUE(io->interrupted());
    // Lines below warn, such as the "close()" at info, are allowed; a warning or an error would
    // report a fault where somebody merely asked to stop.
    for (const auto& line : capture->lines()) EXPECT_LT(line.level, warn) << line;

    std::uint8_t byte = 0;
    EXPECT_EQ(io->read(&byte, 1), -1);
    EXPECT_EQ(io->write(&byte, 1), -1);
    // The interrupt is lasting: in the cases with a listener it could still take a connection, yet
    // open() refuses.
    EXPECT_FALSE(io->open());
}

// Interrupted before it opens, it never connects.
TEST(TcpSocketIO, AnInterruptedTransportNeverConnects) {
    LoopbackListener listener;
    TcpSocketIO io(listener.host(), listener.port());
    io.interrupt();
    EXPECT_FALSE(io.open());
    // The false from open() does not show whether a connection was tried; the listener, still
    // waiting after 200 ms, does.
    EXPECT_FALSE(listener.accept(200ms).has_value());
}

}  // namespace
