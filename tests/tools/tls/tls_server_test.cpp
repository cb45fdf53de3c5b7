// The loopback server's own promises to its users (the tests and the register emulator): its
// plain-TCP mode, and that stopping it or a failing handler never hangs or kills the process.
#include "tools/tlsserver/tls_server.hpp"

#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "tests/support/loopback.hpp"
#include "tests/support/test_certs.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::LoopbackSocket;
using ventrix::tlsserver::ByteSession;
using ventrix::tlsserver::ServerMode;
using ventrix::tlsserver::TlsServer;
using ventrix::tlsserver::TlsServerError;
using ventrix::tlsserver::TlsServerOptions;

LoopbackSocket connectTo(const TlsServer& server) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server.port());
    ::inet_pton(AF_INET, server.host().c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("connect");
    return LoopbackSocket(fd);
}

TlsServerOptions plain(ventrix::tlsserver::SessionHandler handler = {}) {
    TlsServerOptions options;
    options.mode = ServerMode::PlainTcp;
    options.handler = std::move(handler);
    return options;
}

TEST(TlsServer, PlainTcpModeHandsTheRawBytesToTheHandler) {
    TlsServer server(plain());
    auto client = connectTo(server);
    client.write("\x02\x05\x10", 3);
    EXPECT_EQ(client.read(3), (testsupport::Bytes{0x02, 0x05, 0x10}));
    EXPECT_TRUE(server.waitForAccepted(1, 2000ms));
    EXPECT_EQ(server.handshakeCount(), 0u);
}

TEST(TlsServer, StopWakesAHandlerBlockedInARead) {
    TlsServer server(plain([](ByteSession& session) {
        std::uint8_t byte;
        session.read(&byte, 1, 60s);
    }));
    auto client = connectTo(server);
    ASSERT_TRUE(server.waitForAccepted(1, 2000ms));
    ASSERT_FALSE(server.waitForIdle(100ms));
    server.stop();
    EXPECT_TRUE(server.waitForIdle(0ms));
    EXPECT_TRUE(client.sawEndOfStream());
}

TEST(TlsServer, AHandlerThatThrowsEndsOnlyItsSession) {
    TlsServer server(plain([](ByteSession&) { throw std::runtime_error("model failed"); }));
    auto first = connectTo(server);
    EXPECT_TRUE(first.sawEndOfStream());
    auto second = connectTo(server);
    EXPECT_TRUE(second.sawEndOfStream());
    EXPECT_TRUE(server.waitForAccepted(2, 2000ms));
}

TEST(TlsServer, RefusesACertificateItCannotLoad) {
    TlsServerOptions options;
    options.certFile = testsupport::TestCerts::get().writeFile("not-a-cert.pem", "garbage");
    options.keyFile = testsupport::TestCerts::get().good().key;
    EXPECT_THROW(TlsServer server(std::move(options)), TlsServerError);
}

}  // namespace
