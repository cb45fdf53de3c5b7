/*
 * Runs the mbedTLS client transport against a TLS server in the same process and checks return
 * values, log lines and what the server saw. Most tests start a TlsServer with a certificate from
 * TestCerts, open an SslSocketIO on its port and pass bytes through the server's session handler.
 * The log lines come from CapturedLog, one store for the whole process, so it is emptied before
 * each fixture test and again inside loops that look for a line per case. The server keeps its
 * counts on its own side, so tests wait for an event there before they compare a count that should
 * have risen.
 */
#include "tools/tls/ssl_socket_io.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loopback.hpp"
#include "tests/support/subprocess.hpp"
#include "tests/support/test_certs.hpp"
#include "tests/tools/io/silent_listener.hpp"
#include "tests/tools/io/silent_resolver.hpp"
#include "tests/tools/tls/captured_log.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/tlsserver/tls_server.hpp"

namespace {

using namespace std::chrono_literals;
using testlog::CapturedLog;
using testsupport::CertPair;
using testsupport::TestCerts;
using ventrix::SslSocketIO;
using ventrix::tlsserver::ByteSession;
using ventrix::tlsserver::CloseStyle;
using ventrix::tlsserver::ServerMode;
using ventrix::tlsserver::TlsServer;
using ventrix::tlsserver::TlsServerOptions;
using ventrix::tlsserver::TlsVersion;

// Lets a test call the open step directly, past the base's open flag.
class OpenableSslSocketIO : public SslSocketIO {
public:
    using SslSocketIO::doOpen;
    using SslSocketIO::SslSocketIO;
};

// Without a handler the server falls back on its own, and the tests rely on that one sending back
// whatever it receives.
TlsServerOptions serving(const CertPair& cert, ventrix::tlsserver::SessionHandler handler = {}) {
    TlsServerOptions options;
    options.certFile = cert.cert;
    options.keyFile = cert.key;
    options.handler = std::move(handler);
    return options;
}

// Holds the session without reading until the client goes.
void holdQuietly(ByteSession& session) {
    // Bytes that do arrive are read and dropped. Only failed() ends the loop, so a read that finds
    // nothing within 100 ms is simply followed by another.
    std::uint8_t byte;
    while (!session.failed()) session.read(&byte, 1, 100ms);
}

// Cuts the text to the count that readAll reports, so a short or failed read gives a shorter
// string and the caller's comparison fails, instead of the filler zeros being taken for data.
std::string readText(SslSocketIO& io, std::size_t size) {
    std::string text(size, '\0');
    std::size_t done = 0;
    io.readAll(text.data(), size, &done);
    text.resize(done);
    return text;
}

class SslSocketIOTest : public ::testing::Test {
protected:
    // The log store outlives each test, so a line left by an earlier one could satisfy has() here.
    void SetUp() override { CapturedLog::get().clear(); }

    const TestCerts& certs = TestCerts::get();
};

TEST_F(SslSocketIOTest, ConnectsChecksTheCertificateAndMovesBytes) {
    TlsServer server(serving(certs.good()));
    // Connects to the server's address but sends and checks localhost, the last argument, so a
    // certificate that holds only a name can still pass.
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    EXPECT_TRUE(io.isNetwork());
    ASSERT_TRUE(io.open());
    EXPECT_EQ(io.write("hello", 5), 5);
    EXPECT_EQ(readText(io, 5), "hello");
    // The server records the handshake in its own time, so wait for it before reading the count
    // and the names.
    ASSERT_TRUE(server.waitForHandshakes(1, 2000ms));
    EXPECT_EQ(server.handshakeCount(), 1u);
    EXPECT_EQ(server.serverNames(), std::vector<std::string>{"localhost"});
    EXPECT_TRUE(CapturedLog::get().has('D', "ssl handshake done!"));
    EXPECT_TRUE(CapturedLog::get().has('D', "Connecting to ssl://127.0.0.1:" + std::to_string(server.port()) + "..."));
}

TEST_F(SslSocketIOTest, ReachesAnIpv6LoopbackServerWrittenWithOrWithoutBrackets) {
    auto options = serving(certs.good());
    options.ipv6 = true;
    TlsServer server(std::move(options));
    // Both spellings have to reach the same server. With cn_host set, the certificate check is the
    // same in both rounds and only the handling of the host text differs.
    for (std::string host : {"::1", "[::1]"}) {
        SslSocketIO io(host, server.port(), certs.caCert(), true, "localhost");
        ASSERT_TRUE(io.open()) << host;
        EXPECT_EQ(io.write("v6", 2), 2);
        EXPECT_EQ(readText(io, 2), "v6");
    }
}

TEST_F(SslSocketIOTest, WithoutCnHostTheHostNameIsSentAndChecked) {
    TlsServer server(serving(certs.good()));
    SslSocketIO byName("localhost", server.port(), certs.caCert(), true, "");
    EXPECT_TRUE(byName.open());
    // The certificate names localhost, not the address.
    SslSocketIO byAddress("127.0.0.1", server.port(), certs.caCert(), true, "");
    EXPECT_FALSE(byAddress.open());
    // The second open fails, yet its handshake is expected to count as well: the client turns the
    // certificate down after the handshake, not in the middle of it.
    ASSERT_TRUE(server.waitForHandshakes(2, 2000ms));
    EXPECT_EQ(server.serverNames().front(), "localhost");
    EXPECT_EQ(server.serverNames().back(), "127.0.0.1");
}

TEST_F(SslSocketIOTest, AcceptsTheCaFileInDerForm) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCertDer(), true, "localhost");
    EXPECT_TRUE(io.open());
}

struct VerifyCase {
    const char* name;
    // Points to the TestCerts method that supplies the server's certificate; the loop calls it on
    // the shared set as (certs.*c.cert)().
    const CertPair& (TestCerts::*cert)() const;
    const char* cnHost;
    const char* flagText;  // part of the library's description of the failed check
};

TEST_F(SslSocketIOTest, VerificationMatrix) {
    const VerifyCase cases[] = {
        {"wrong name", &TestCerts::wrongName, "localhost", "Common Name (CN) does not match"},
        {"other cn_host", &TestCerts::good, "other.example", "Common Name (CN) does not match"},
        {"not chained", &TestCerts::unchained, "localhost", "not correctly signed by the trusted CA"},
        {"self-signed", &TestCerts::selfSigned, "localhost", "not correctly signed by the trusted CA"},
    };
    // Each case opens two transports against one server. With checking on, the open must fail and
    // the log must say why; with checking off, the same certificate must connect and carry data,
    // which shows that the check alone was the obstacle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsServer server(serving((certs.*c.cert)()));

        CapturedLog::get().clear();
        SslSocketIO checked(server.host(), server.port(), certs.caCert(), true, c.cnHost);
        EXPECT_FALSE(checked.open());
        EXPECT_FALSE(checked.isOpen());
        bool described = false;
        // The library's description is searched for flagText, so other text around it does no
        // harm. If several such lines were logged, the last one decides.
        for (const auto& line : CapturedLog::get().lines())
            if (line.level == 'E' && line.message.rfind("unable to verify peer cert: ", 0) == 0)
                described = line.message.find(c.flagText) != std::string::npos;
        EXPECT_TRUE(described);

        CapturedLog::get().clear();
        SslSocketIO skipped(server.host(), server.port(), certs.caCert(), false, c.cnHost);
        ASSERT_TRUE(skipped.open());
        EXPECT_TRUE(CapturedLog::get().has(
            'W', "unable to verify peer cert failed, verification=skip, continue anyway"));
        EXPECT_EQ(skipped.write("ok", 2), 2);
        EXPECT_EQ(readText(skipped, 2), "ok");
    }
}

struct VersionCase {
    const char* name;
    std::optional<TlsVersion> offered;  // none: whatever the TLS library's server offers
    bool accepted;
};

TEST_F(SslSocketIOTest, AServerThatOffersNothingNewerThanTls11IsRefusedBeforeAnyByteIsSent) {
    const VersionCase cases[] = {
        {"TLS 1.0 only", TlsVersion::Tls1_0, false},
        {"TLS 1.1 only", TlsVersion::Tls1_1, false},
        {"TLS 1.2 only", TlsVersion::Tls1_2, true},
        {"the library's range", std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The version floor holds whether or not the certificate is checked.
        for (bool verify : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (verify ? ", verified" : ", verification=skip"));
            // Atomic because the server's handler adds to it while the test reads it. It is
            // declared before the server so that it outlives the handler, which holds a reference
            // to it.
            std::atomic<std::size_t> received{0};
            auto options = serving(certs.good(), [&](ByteSession& session) {
                std::uint8_t buf[64];
                for (;;) {
                    const long n = session.read(buf, sizeof buf, 100ms);
                    // Zero or a failed session ends the handler. A negative result on a session
                    // that has not failed only means 100 ms without data, so the loop goes round
                    // again.
                    if (n == 0 || (n < 0 && session.failed())) return;
                    if (n < 0) continue;
                    // Counted before the echo is sent, so once the client has read its four bytes
                    // back the total is already 4 and needs no waiting for.
                    received += static_cast<std::size_t>(n);
                    session.write(buf, static_cast<std::size_t>(n));
                }
            });
            options.onlyVersion = c.offered;
            TlsServer server(std::move(options));
            CapturedLog::get().clear();
            SslSocketIO io(server.host(), server.port(), certs.caCert(), verify, "localhost");
            io.setTimeout(3000ms);
            if (c.accepted) {
                EXPECT_TRUE(io.open());
                // An ASSERT here would leave the whole test and skip the remaining cases; this
                // gives up on the current case only.
                if (!io.isOpen()) continue;
                EXPECT_EQ(io.write("ping", 4), 4);
                EXPECT_EQ(readText(io, 4), "ping");
                EXPECT_EQ(received, 4u);
                continue;
            }
            EXPECT_FALSE(io.open());
            EXPECT_TRUE(CapturedLog::get().has(
                'E', "mbedtls_ssl_handshake failed SSL - Handshake protocol not within min/max boundaries"));
            EXPECT_TRUE(CapturedLog::get().has('W', "open() false"));
            // A failed open must leave the transport closed, so the write is refused and the
            // payload never reaches the server.
            EXPECT_EQ(io.write("ping", 4), -1);
            // Wait until the server has seen the handshake fail; before that, the zero counts
            // below would prove nothing.
            EXPECT_TRUE(server.waitForFailedHandshakes(1, 2000ms));
            EXPECT_EQ(server.handshakeCount(), 0u);
            EXPECT_EQ(received, 0u);
        }
    }
}

struct AddressCase {
    const char* name;
    const CertPair& (TestCerts::*cert)() const;
    const char* listen;  // the server's address
    const char* host;    // the address or name the transport is given
    const char* cnHost;
    bool accepted;
};

TEST_F(SslSocketIOTest, AHostWrittenAsAnAddressMustBeOneOfTheCertificatesIpAddresses) {
    const AddressCase cases[] = {
        {"IPv4 entry, that address", &TestCerts::forAddress4, "127.0.0.1", "127.0.0.1", "", true},
        {"IPv4 entry, another address", &TestCerts::forAddress4, "127.0.0.2", "127.0.0.2", "", false},
        {"IPv4 entry, reached over IPv6", &TestCerts::forAddress4, "::1", "::1", "", false},
        {"IPv4 entry, as an IPv4-mapped IPv6 address", &TestCerts::forAddress4, "::ffff:127.0.0.1",
         "[::ffff:127.0.0.1]", "", false},
        {"IPv6 entry, that address", &TestCerts::forAddress6, "::1", "::1", "", true},
        {"IPv6 entry, that address in brackets", &TestCerts::forAddress6, "::1", "[::1]", "", true},
        {"IPv6 entry, another address", &TestCerts::forAddress6, "127.0.0.1", "127.0.0.1", "", false},
        {"DNS name only", &TestCerts::good, "127.0.0.1", "127.0.0.1", "", false},
        {"DNS name only, over IPv6", &TestCerts::good, "::1", "[::1]", "", false},
        {"the address spelt as a DNS name", &TestCerts::addressAsDnsName, "127.0.0.1", "127.0.0.1", "", false},
        {"the address as the CN, no alternative names", &TestCerts::addressInCnOnly, "127.0.0.1", "127.0.0.1", "",
         false},
        // cn_host is matched as a name, as ever.
        {"the address as the CN, cn_host the address", &TestCerts::addressInCnOnly, "127.0.0.1", "127.0.0.1",
         "127.0.0.1", true},
        {"IPv4 entry, cn_host its DNS name", &TestCerts::forAddress4, "127.0.0.2", "127.0.0.2", "register.example",
         true},
        {"IPv4 entry, cn_host the address", &TestCerts::forAddress4, "127.0.0.1", "127.0.0.1", "127.0.0.1", false},
        {"IPv4 entry, reached by another name", &TestCerts::forAddress4, "127.0.0.1", "localhost", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = serving((certs.*c.cert)());
        // The server listens on the address of the case, so the connection itself succeeds and
        // only the certificate check can fail the open.
        options.address = c.listen;
        TlsServer server(std::move(options));
        CapturedLog::get().clear();
        SslSocketIO io(c.host, server.port(), certs.caCert(), true, c.cnHost);
        io.setTimeout(3000ms);
        if (c.accepted) {
            EXPECT_TRUE(io.open());
            if (!io.isOpen()) continue;
            EXPECT_EQ(io.write("ip", 2), 2);
            EXPECT_EQ(readText(io, 2), "ip");
            continue;
        }
        EXPECT_FALSE(io.open());
        EXPECT_TRUE(CapturedLog::get().has(
            'E', "unable to verify peer cert: The certificate Common Name (CN) does not match with the expected CN"));
        // Only the name is at fault: skipping the check connects.
        SslSocketIO skipped(c.host, server.port(), certs.caCert(), false, c.cnHost);
        EXPECT_TRUE(skipped.open());
    }
}

TEST_F(SslSocketIOTest, CnHostIsTheNameSentAndCheckedNotTheHost) {
    TlsServer server(serving(certs.wrongName()));
    // The certificate is the one that fails for localhost in the matrix above. It passes here
    // because cn_host takes the place of the host, both in the name sent and in the check.
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "wrong.example");
    EXPECT_TRUE(io.open());
    ASSERT_TRUE(server.waitForHandshakes(1, 2000ms));
    EXPECT_EQ(server.serverNames(), std::vector<std::string>{"wrong.example"});
}

TEST_F(SslSocketIOTest, ANameWhoseResolverNeverAnswersEndsTheOpenAtTheTimeout) {
    SslSocketIO io("register.example", 4000, certs.caCert(), true, "");
    // Replaces the name lookup, so the test does not depend on a real DNS server. The transport
    // takes ownership of the resolver and uses it for both attempts.
    io.setNameResolver(std::make_unique<testsupport::SilentResolver>());
    io.setTimeout(300ms);
    // The second attempt shows that an unanswered lookup leaves nothing behind that would shorten,
    // block or change the next open.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        CapturedLog::get().clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(io.open());
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the open waited out its whole limit, the upper one that the
        // lookup is held to that limit, with 100 ms to spare.
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 400ms);
        EXPECT_TRUE(CapturedLog::get().has(
            'W', "connect to register.example:4000: cannot resolve register.example: no answer within 300ms"));
        EXPECT_TRUE(CapturedLog::get().has('W', "open() false"));
    }
}

TEST_F(SslSocketIOTest, NoCaPathWithVerificationFailsBeforeTouchingTheNetwork) {
    TlsServer server(serving(certs.good()));
    // An empty path gets this error only when checking is on. With checking off it goes on to the
    // loading step and fails there, as the next test shows.
    SslSocketIO io(server.host(), server.port(), "", true, "localhost");
    EXPECT_FALSE(io.open());
    EXPECT_TRUE(CapturedLog::get().has('E', "empty/invalid ca_cert path"));
    EXPECT_TRUE(CapturedLog::get().has('W', "open() false"));
    EXPECT_EQ(server.acceptedCount(), 0u);
}

TEST_F(SslSocketIOTest, UnusableCaFilesFailAtLoadingWithoutConnecting) {
    const std::string garbage = certs.writeFile("garbage.pem", "not a certificate at all\n\x01\x02\xff");
    const std::string broken = certs.writeFile(
        "broken.pem", "-----BEGIN CERTIFICATE-----\nMIIB!!!!not base64\n-----END CERTIFICATE-----\n");
    struct Case {
        std::string path;
        const char* text;  // mbedTLS's own text of the failure
    };
    const Case cases[] = {
        // Nothing to read: the TLS library reports it in its own words.
        {"", "PK - Read/write of file failed"},
        {certs.dir() + "/no-such-ca.pem", "PK - Read/write of file failed"},
        // Something that is no file never reaches the library.
        {certs.dir(), "X509 - Read/write of file failed"},
        {"/dev/null", "X509 - Read/write of file failed"},
        {garbage, nullptr},
        {broken, nullptr},
    };
    TlsServer server(serving(certs.good()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CapturedLog::get().clear();
        // Checking is off, yet the open must still fail: the CA file is loaded in either mode, and
        // before any connection is made.
        SslSocketIO io(server.host(), server.port(), c.path, false, "localhost");
        EXPECT_FALSE(io.open());
        EXPECT_TRUE(CapturedLog::get().hasPrefix('E', "mbedtls_x509_crt_parse failed: "));
        // A null text means that only the prefix is checked, as for the two files that can be read
        // but not parsed.
        if (c.text) {
            EXPECT_TRUE(CapturedLog::get().has('E', std::string("mbedtls_x509_crt_parse failed: ") + c.text));
        }
    }
    // Checked once after the loop, so it covers every path in the table.
    EXPECT_EQ(server.acceptedCount(), 0u);
}

TEST_F(SslSocketIOTest, AHalfValidCaFileKeepsTheCertificatesThatLoaded) {
    std::string ca;
    {
        std::FILE* f = std::fopen(certs.caCert().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) ca.append(buf, n);
        std::fclose(f);
    }
    // The good certificate comes first, followed by a block that cannot be parsed. For such a mix
    // mbedTLS returns a positive count of the blocks that failed, not a negative error, so the
    // open must treat only negative results as fatal.
    const std::string mixed = certs.writeFile(
        "mixed.pem", ca + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), mixed, true, "localhost");
    EXPECT_TRUE(io.open());
}

TEST_F(SslSocketIOTest, AnOversizedCnHostFailsTheOpenCleanly) {
    TlsServer server(serving(certs.good()));
    // 300 characters are more than the 255 that mbedTLS takes as a host name, so setting the name
    // fails and the open has to fail with it.
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, std::string(300, 'a'));
    EXPECT_FALSE(io.open());
    EXPECT_TRUE(CapturedLog::get().hasPrefix('E', "mbedtls_ssl_set_hostname failed "));
}

TEST_F(SslSocketIOTest, AClosedPortFailsWithTheConnectLineAndAnEmptyText) {
    // A real listener is opened just to obtain a port number and then closed, so a connect to that
    // port is refused. The port number is still read from it afterwards.
    testsupport::LoopbackListener gone;
    gone.close();  // nothing listens there now

    SslSocketIO io("127.0.0.1", gone.port(), certs.caCert(), true, "localhost");
    EXPECT_FALSE(io.open());
    EXPECT_TRUE(CapturedLog::get().has('W', "connect to 127.0.0.1:" + std::to_string(gone.port()) + ": Connection refused"));
    // has() compares the whole message, so this also requires that nothing follows the trailing
    // space: the reason is in the warning above, not in this line.
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_net_connect failed "));
}

TEST_F(SslSocketIOTest, OpeningTwiceDoesNothingAndADirectSecondOpenWarns) {
    TlsServer server(serving(certs.good()));
    OpenableSslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    CapturedLog::get().clear();
    // The base answers from its own open flag and logs nothing. The direct doOpen() below goes
    // past that flag, so the transport itself has to notice the live connection.
    EXPECT_TRUE(io.open());
    EXPECT_TRUE(CapturedLog::get().lines().empty());
    EXPECT_TRUE(io.doOpen());
    EXPECT_TRUE(CapturedLog::get().has('W', "already connected!?"));
    ASSERT_TRUE(server.waitForHandshakes(1, 2000ms));
    // Still one handshake, so neither of the repeated opens started a new session.
    EXPECT_EQ(server.handshakeCount(), 1u);
}

TEST_F(SslSocketIOTest, AReadRunsIntoTheTimeoutAndTheConnectionStays) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    io.setTimeout(50ms);
    char buf[8];
    // The server only answers what it is sent, and nothing has been sent, so this read waits out
    // its 50 ms.
    EXPECT_EQ(io.readSome(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_ssl_read failed SSL - The operation timed out"));
    EXPECT_TRUE(io.isOpen());
    // Raised so that the echo has time to arrive. It must come over the same connection, since a
    // read that times out does not close it.
    io.setTimeout(2000ms);
    EXPECT_EQ(io.write("after", 5), 5);
    EXPECT_EQ(readText(io, 5), "after");
}

TEST_F(SslSocketIOTest, AZeroTimeoutFailsEveryReadAtOnce) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    // Set only after the open, which is bound by the same timeout. Zero must mean no waiting at
    // all, whereas a read timeout of 0 in mbedTLS itself means waiting without limit.
    io.setTimeout(0ms);
    char buf[4];
    EXPECT_EQ(io.readSome(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "timeout..."));
    EXPECT_TRUE(io.isOpen());
}

TEST_F(SslSocketIOTest, ATimeoutBeyondThirtyTwoBitsIsClampedNotWrapped) {
    // 2^32 + 5 ms would wrap to 5 ms; the answer comes after 100 ms.
    TlsServer server(serving(certs.good(), [](ByteSession& session) {
        std::uint8_t buf[16];
        long n = session.read(buf, sizeof buf, 2000ms);
        // The pause puts the answer well after 5 ms, so a wrapped limit would make the client's
        // read fail.
        std::this_thread::sleep_for(100ms);
        if (n > 0) session.write(buf, static_cast<std::size_t>(n));
        holdQuietly(session);
    }));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    // The shift is done on a 64-bit value because 1 << 32 does not fit in a 32-bit int.
    io.setTimeout(std::chrono::milliseconds((std::int64_t{1} << 32) + 5));
    EXPECT_EQ(io.write("late", 4), 4);
    char buf[4];
    EXPECT_EQ(io.readSome(buf, sizeof buf), 4);
}

TEST_F(SslSocketIOTest, TheLargestTimeoutConnectsReadsAndWritesWithoutWrapping) {
    // A deadline this far ahead lies beyond the clock's range: it must saturate, not wrap into
    // the past (which would fail every step at once).
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    // Set before the open, so that the connect and the handshake have to cope with this deadline
    // too, not just the read and the write.
    io.setTimeout(std::chrono::milliseconds::max());
    ASSERT_TRUE(io.open());
    EXPECT_EQ(io.write("wide", 4), 4);
    EXPECT_EQ(readText(io, 4), "wide");
}

TEST_F(SslSocketIOTest, PeerCloseNotifyClosesTheTransportAndReopenShakesHandsAnew) {
    TlsServer server(serving(certs.good(), [](ByteSession& session) {
        const std::uint8_t bye[] = {'b', 'y', 'e'};
        // The handler returns right after this write, which ends the session in the server's
        // default close style. The client meets the close only after it has taken the three bytes.
        session.write(bye, sizeof bye);
    }));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    EXPECT_EQ(readText(io, 3), "bye");
    char buf[4];
    EXPECT_EQ(io.read(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "peer closing connection..."));
    EXPECT_FALSE(io.isOpen());
    // The first read closed the transport, so this one is refused with a warning and does not
    // report the peer's close again.
    EXPECT_EQ(io.read(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().has('W', "read() called, but IO closed"));

    // The same object must be usable again. The handler runs once for each session, so the three
    // bytes arrive a second time.
    ASSERT_TRUE(io.open());
    EXPECT_TRUE(server.waitForHandshakes(2, 2000ms));
    EXPECT_EQ(readText(io, 3), "bye");
}

TEST_F(SslSocketIOTest, PeerTcpCloseWithoutCloseNotifyClosesTheTransport) {
    auto options = serving(certs.good(), [](ByteSession&) {});
    // The handler returns at once and the server drops the TCP connection without a TLS goodbye.
    // The client logs a different line for this than for an orderly close, but ends up closed in
    // both cases.
    options.closeStyle = CloseStyle::TcpClose;
    TlsServer server(std::move(options));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    char buf[4];
    EXPECT_EQ(io.read(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "peer closed connection"));
    EXPECT_FALSE(io.isOpen());
}

TEST_F(SslSocketIOTest, ABrokenRecordClosesTheTransport) {
    TlsServer server(serving(certs.good(), [](ByteSession& session) {
        const std::uint8_t junk[] = {0x17, 0x03, 0x03, 0x00, 0x05, 1, 2, 3, 4, 5};
        // Goes to the socket as it is, past the session's encryption, so the client receives a
        // record that it cannot authenticate.
        session.writeRaw(junk, sizeof junk);
        // Keeps the connection up afterwards, so the client's failure comes from the broken record
        // and not from a close.
        holdQuietly(session);
    }));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    char buf[8];
    EXPECT_EQ(io.read(buf, sizeof buf), -1);
    EXPECT_TRUE(CapturedLog::get().hasPrefix('E', "mbedtls_ssl_read failed "));
    EXPECT_FALSE(io.isOpen());
}

TEST_F(SslSocketIOTest, CloseThenOpenPerformsAFreshHandshake) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    io.close();
    EXPECT_FALSE(io.isOpen());
    // Nothing of the closed session may get in the way: the server has to count a second handshake
    // and the new session has to carry data.
    ASSERT_TRUE(io.open());
    EXPECT_TRUE(server.waitForHandshakes(2, 2000ms));
    EXPECT_EQ(io.write("again", 5), 5);
    EXPECT_EQ(readText(io, 5), "again");
}

TEST_F(SslSocketIOTest, AConnectThatIsNeverAnsweredEndsAtTheTimeout) {
    testsupport::SilentListener silent;
    SslSocketIO io("127.0.0.1", silent.port(), certs.caCert(), true, "localhost");
    io.setTimeout(200ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(io.open());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // bounded, not a speed check
    // The 200ms in the message is the limit that was set, not a measured time, so the line can be
    // compared exactly.
    EXPECT_TRUE(CapturedLog::get().has('W', "connect to 127.0.0.1:" + std::to_string(silent.port()) + ": no answer within 200ms"));
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_net_connect failed "));
    EXPECT_FALSE(io.isOpen());
}

TEST_F(SslSocketIOTest, AStalledHandshakeEndsAtTheTimeout) {
    auto options = serving(certs.good());
    options.mode = ServerMode::StallHandshake;
    TlsServer server(std::move(options));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    io.setTimeout(200ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(io.open());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // bounded, not a speed check
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_ssl_handshake failed SSL - The operation timed out"));
    // The server did accept the connection, so the time ran out in the handshake and not in the
    // connect.
    EXPECT_TRUE(server.waitForAccepted(1, 2000ms));
}

TEST_F(SslSocketIOTest, APlainTcpPeerFailsTheHandshake) {
    auto options = serving(certs.good(), [](ByteSession& session) {
        std::uint8_t hello[512];
        // In TLS the client speaks first, so take its opening bytes before answering with text
        // that is no TLS record.
        session.read(hello, sizeof hello, 2000ms);
        const char answer[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
        // The size is reduced by one to leave out the string's terminating zero.
        session.write(reinterpret_cast<const std::uint8_t*>(answer), sizeof answer - 1);
    });
    options.mode = ServerMode::PlainTcp;
    TlsServer server(std::move(options));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    io.setTimeout(2000ms);
    EXPECT_FALSE(io.open());
    EXPECT_TRUE(CapturedLog::get().hasPrefix('E', "mbedtls_ssl_handshake failed "));
}

TEST_F(SslSocketIOTest, WritingToAPeerThatHasGoneFailsWithoutSigpipe) {
    // A process can inherit SIGPIPE as ignored, which would hide a signal raised by the write; the
    // default action makes it show.
    std::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end the test process
    auto options = serving(certs.good(), [](ByteSession&) {});
    options.closeStyle = CloseStyle::TcpClose;
    TlsServer server(std::move(options));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    // Wait until the server has finished with the session, so the writes below go to a peer that
    // has already closed.
    ASSERT_TRUE(server.waitForIdle(2000ms));
    const std::vector<char> block(16 * 1024, 'x');
    std::int64_t rc = 0;
    // The first writes may succeed, because TCP accepts data locally before the peer's reset comes
    // back. So blocks are sent until one fails, 100 at most.
    for (int i = 0; i < 100 && rc >= 0; ++i) rc = io.write(block.data(), block.size());
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(CapturedLog::get().hasPrefix('E', "mbedtls_ssl_write failed "));
}

TEST_F(SslSocketIOTest, AWriteToAPeerThatNeverReadsEndsAtTheTimeout) {
    // Declared before the server, because the handler holds a reference to it and keeps polling it
    // from another thread.
    std::atomic<bool> release{false};
    TlsServer server(serving(certs.good(), [&](ByteSession&) {
        while (!release) std::this_thread::sleep_for(10ms);
    }));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    io.setTimeout(100ms);
    const std::vector<char> block(16 * 1024, 'x');
    std::int64_t rc = 0;
    // Blocks are accepted until the socket buffers on both sides are full; the next write then
    // waits and gives up after 100 ms. The limit of 65536 blocks of 16 KiB is 1 GiB, far more than
    // those buffers hold, so the loop ends through the timeout.
    for (int i = 0; i < 64 * 1024 && rc >= 0; ++i) rc = io.writeSome(block.data(), block.size());
    // Lets the handler return; its loop has no other way to end.
    release = true;
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_ssl_write failed SSL - The operation timed out"));
}

TEST_F(SslSocketIOTest, AZeroByteWriteIsAFailure) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    // Moving no bytes counts as a failed write, and the log line has no error text after its
    // prefix. An empty read is different: it returns 0, as the next test shows.
    EXPECT_EQ(io.writeSome("", 0), -1);
    EXPECT_TRUE(CapturedLog::get().has('E', "mbedtls_ssl_write failed "));
}

TEST_F(SslSocketIOTest, AnEmptyReadMovesNothingAndKeepsTheConnection) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    char buf[1];
    // Nothing has been sent yet, so this must return at once and not wait for data. The echo
    // afterwards shows that the session was left intact.
    EXPECT_EQ(io.read(buf, 0), 0);
    EXPECT_TRUE(io.isOpen());
    EXPECT_EQ(io.write("x", 1), 1);
    EXPECT_EQ(readText(io, 1), "x");
}

TEST_F(SslSocketIOTest, ClearingInputClearsNothing) {
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    EXPECT_FALSE(io.clearInput());
}

TEST_F(SslSocketIOTest, TracesEveryTransferOnALineOfItsOwn) {
    // The flags apply to the whole process, and without this bit the lines looked for below are
    // not written.
    if ((ventrix::logFlags() & ventrix::log_flag::traceIo) == 0) GTEST_SKIP() << "byte trace switched off";
    TlsServer server(serving(certs.good()));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    io.write("\x01\x02", 2);
    char buf[4];
    // Each read asks for one byte, so the trace must have two lines even if both bytes came back
    // together.
    ASSERT_EQ(io.read(buf, 1), 1);
    ASSERT_EQ(io.read(buf, 1), 1);
    EXPECT_TRUE(CapturedLog::get().has('D', "-> 01 02"));
    auto lines = CapturedLog::get().messagesOf("SslSocketIO_");
    // Counting, where has() would only look for a match, also catches a transfer that is traced
    // twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<- 01"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<- 02"), 1);
}

// Two short reads and a write, traced as ORVANTA_LOG_FLAGS says; the expected lines come in
// EXPECTED_TRACE, separated by '|'.
TEST(SslSocketIOChild, DISABLED_TraceFollowsBitZeroOnly) {
    // The DISABLED_ prefix keeps this out of a normal run, where EXPECTED_TRACE is not set. The
    // test below starts it by name in a child process.
    const auto& certs = TestCerts::get();
    TlsServer server(serving(certs.good(), [](ByteSession& session) {
        for (std::uint8_t byte : {0x01, 0x02}) {
            session.write(&byte, 1);
            std::this_thread::sleep_for(30ms);  // a record of its own each
        }
        holdQuietly(session);
    }));
    SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
    ASSERT_TRUE(io.open());
    char buf[4];
    // The buffer has room for four bytes, but a read returns with what has arrived and does not
    // wait to fill it. That gives two reads of one byte each.
    ASSERT_EQ(io.read(buf, sizeof buf), 1);
    ASSERT_EQ(io.read(buf, sizeof buf), 1);
    ASSERT_EQ(io.write("\x06", 1), 1);
    // Collects only the transfer lines, in order, in the form <- 01|<- 02|-> 06. With tracing off
    // it stays empty, which is what the case with flags 0 expects.
    std::string joined;
    for (const auto& m : CapturedLog::get().messagesOf("SslSocketIO_"))
        if (m.starts_with("<- ") || m.starts_with("-> ")) joined += (joined.empty() ? "" : "|") + m;
    EXPECT_EQ(joined, std::getenv("EXPECTED_TRACE"));
}

TEST(SslSocketIOFlags, TraceFollowsBitZeroOnlyAndNeverMerges) {
    struct Case {
        const char* flags;
        const char* trace;
    };
    // Bit 1, which stops the serial and TCP transports from merging, changes nothing here.
    for (const Case& c : {Case{"0", ""}, Case{"1", "<- 01|<- 02|-> 06"}, Case{"3", "<- 01|<- 02|-> 06"}}) {
        // Each case runs in a process of its own with its own environment, so the flags this test
        // process was started with do not affect the result.
        testsupport::ProcessOptions options{{"ORVANTA_LOG_FLAGS", c.flags}, {"EXPECTED_TRACE", c.trace}};
        if (const char* path = std::getenv("PATH")) options.set("PATH", path);  // openssl makes the certificates
        auto r = testsupport::runChildTest("SslSocketIOChild.DISABLED_TraceFollowsBitZeroOnly", options);
        EXPECT_TRUE(r.childTestPassed()) << "flags " << c.flags << "\n" << r.describe();
    }
}

TEST_F(SslSocketIOTest, DestroyingAnOpenTransportEndsTheSession) {
    TlsServer server(serving(certs.good()));
    {
        SslSocketIO io(server.host(), server.port(), certs.caCert(), true, "localhost");
        ASSERT_TRUE(io.open());
    }
    // close() is not called: leaving the block destroys the open transport. The server becomes
    // idle only when its session has ended, so the destructor must have closed the connection.
    EXPECT_TRUE(server.waitForIdle(3000ms));
}

}  // namespace
