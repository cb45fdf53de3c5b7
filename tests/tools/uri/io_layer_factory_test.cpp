#include "tools/uri/create_io_layer.hpp"

#include <termios.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loopback.hpp"
#include "tests/support/pty_pair.hpp"
#include "tests/support/subprocess.hpp"
#include "tests/support/test_certs.hpp"
#include "tests/tools/tls/captured_log.hpp"
#include "tools/io/serial_io.hpp"
#include "tools/io/stub_io_layer.hpp"
#include "tools/io/tcp_socket_io.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/tls/ssl_socket_io.hpp"
#include "tools/tlsserver/tls_server.hpp"

namespace {

using namespace std::chrono_literals;
using testlog::CapturedLog;
using ventrix::IoLayer;
using ventrix::SerialIO;
using ventrix::SslSocketIO;
using ventrix::StubIoLayer;
using ventrix::TcpSocketIO;

const char* const kFactory = "ventrix::IoLayer::createFromURI";

class IoLayerFactory : public ::testing::Test {
protected:
    void SetUp() override {
        if ((ventrix::logFlags() & ventrix::log_flag::diagnosticLoggers) == 0)
            GTEST_SKIP() << "the factory's lines are switched off in this environment";
        CapturedLog::get().clear();
    }

    static std::vector<std::string> factoryLines() { return CapturedLog::get().messagesOf(kFactory); }

    template <typename Transport>
    static Transport* as(const std::unique_ptr<IoLayer>& io) {
        return dynamic_cast<Transport*>(io.get());
    }
};

TEST_F(IoLayerFactory, EmptyUriAndTheWordStubGiveAStubWithoutALine) {
    for (const char* text : {"", "stub"}) {
        auto io = orvanta::createIoLayerFromURI(text);
        EXPECT_NE(as<StubIoLayer>(io), nullptr) << text;
    }
    EXPECT_TRUE(factoryLines().empty());
}

TEST_F(IoLayerFactory, UnknownSchemesGiveAStubAfterTheErrorLine) {
    for (const char* scheme : {"stub", "TCP", "Serial", "udp", "tls1"}) {
        CapturedLog::get().clear();
        const std::string text = std::string(scheme) + "://127.0.0.1:1";
        auto io = IoLayer::createFromURI(text);
        EXPECT_NE(as<StubIoLayer>(io), nullptr) << scheme;
        EXPECT_EQ(factoryLines().back(), "invalid uri scheme: " + std::string(scheme) + ", returning stub iolayer");
    }
}

TEST_F(IoLayerFactory, AStubFromTheFactoryNeverOpens) {
    auto io = IoLayer::createFromURI("stub://");
    EXPECT_FALSE(io->open());
    EXPECT_TRUE(CapturedLog::get().has('W', "Connection not established"));
}

TEST_F(IoLayerFactory, AGoodUriIsLoggedWithItsTypeAndAddress) {
    IoLayer::createFromURI("tcp://127.0.0.1:5000?timeout=100");
    const std::vector<std::string> expected = {
        "io_url looks good: tcp://127.0.0.1:5000?timeout=100", "type: tcp", "path: 127.0.0.1"};
    EXPECT_EQ(factoryLines(), expected);
}

TEST_F(IoLayerFactory, BadUrisGiveAStubAfterTheBadLine) {
    const std::string bad[] = {
        "COM3",
        "/dev/ttyS0",
        "tcp://host name:7778",
        "tcp://[::1:7778",
        "tcp://::1]:7778",
        "serial://COM1?baudrate=96\x01" "00",
        "serial:///dev/ttyS0%00.bak",
        "tcp://" + std::string(64 * 1024, '['),
    };
    for (const auto& text : bad) {
        CapturedLog::get().clear();
        auto io = IoLayer::createFromURI(text);
        ASSERT_NE(io, nullptr);
        EXPECT_NE(as<StubIoLayer>(io), nullptr);
        ASSERT_EQ(factoryLines().size(), 1u);
        EXPECT_EQ(factoryLines().front().rfind("io_url looks bad: ", 0), 0u);
    }
}

TEST_F(IoLayerFactory, ControlBytesNeverReachALogLineRaw) {
    IoLayer::createFromURI("tcp://host:1?x=\r\n[E] forged");
    EXPECT_TRUE(CapturedLog::get().has('I', "io_url looks bad: tcp://host:1?x=\\x0D\\x0A[E] forged"));
    IoLayer::createFromURI("serial:///dev/tty%0Afake");
    EXPECT_TRUE(CapturedLog::get().has('I', "path: /dev/tty\\x0Afake"));
}

TEST_F(IoLayerFactory, EachSchemeMakesItsTransport) {
    EXPECT_NE(as<SerialIO>(IoLayer::createFromURI("serial://COM1?baudrate=115200")), nullptr);
    EXPECT_NE(as<TcpSocketIO>(IoLayer::createFromURI("tcp://127.0.0.1:7778")), nullptr);
    EXPECT_NE(as<SslSocketIO>(IoLayer::createFromURI("ssl://127.0.0.1:7778")), nullptr);
    EXPECT_NE(as<SslSocketIO>(IoLayer::createFromURI("tls://127.0.0.1:7778")), nullptr);
    auto fresh = IoLayer::createFromURI("tcp://127.0.0.1:7778");
    EXPECT_FALSE(fresh->isOpen());
    EXPECT_EQ(fresh->timeout(), IoLayer::defaultTimeout);  // the factory reads no "timeout"
}

struct SerialCase {
    const char* query;
    std::uint32_t baudRate;
    std::vector<std::pair<char, std::string>> lines;  // the factory's lines after "path: ..."
};

TEST_F(IoLayerFactory, SerialBaudRatesFallBackWithTheirLines) {
    const SerialCase cases[] = {
        {"", 4800, {{'W', "Empty baudrate, using default: 4800 "}}},
        {"?baudrate=", 4800, {{'W', "Empty baudrate, using default: 4800 "}}},
        {"?baudrate=9600", 9600, {}},
        {"?baudrate=9600x", 9600, {}},
        {"?baudrate=+19200", 19200, {}},
        {"?baudrate=115200&baudrate=9600", 115200, {}},
        {"?baudrate=abc", 4800, {{'E', "Empty/bad baudrate `abc`"}, {'W', "Using default `4800`"}}},
        {"?baudrate=4294967296", 4800, {{'E', "Empty/bad baudrate `4294967296`"}, {'W', "Using default `4800`"}}},
        {"?baudrate=%209600", 9600, {}},
        {"?baudrate=+9600", 9600, {}},
        {"?baudrate=96+00", 96, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        CapturedLog::get().clear();
        auto io = IoLayer::createFromURI(std::string("serial://COM3") + c.query);
        auto* serial = as<SerialIO>(io);
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->getOption("baudrate"), static_cast<int>(c.baudRate));
        EXPECT_EQ(serial->path(), SerialIO::portPath("COM3"));
        std::vector<std::pair<char, std::string>> after;
        bool seenPath = false;
        for (const auto& line : CapturedLog::get().lines()) {
            if (line.logger != kFactory) continue;
            if (seenPath) after.emplace_back(line.level, line.message);
            seenPath = seenPath || line.message == "path: COM3";
        }
        EXPECT_EQ(after, c.lines);
    }
}

TEST_F(IoLayerFactory, SerialPortNamesComeFromTheHostOrThePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"serial://COM3", "COM3"},
        {"serial:COM3", "COM3"},
        {"serial:///dev/ttyS0", "/dev/ttyS0"},
        {"serial:///dev/tty%55SB0", "/dev/ttyUSB0"},
        {"serial://COM7?baudrate=9600#fragment", "COM7"},
    };
    for (const auto& [text, name] : cases) {
        auto io = IoLayer::createFromURI(text);
        auto* serial = as<SerialIO>(io);
        ASSERT_NE(serial, nullptr) << text;
        EXPECT_EQ(serial->path(), SerialIO::portPath(name)) << text;
    }
}

// The names in the open line show what the factory passed; the line is written before the
// port is touched.
std::string openLine(const std::string& text) {
    CapturedLog::get().clear();
    auto io = IoLayer::createFromURI(text);
    io->open();
    for (const auto& line : CapturedLog::get().lines())
        if (line.message.rfind("port: ", 0) == 0) return line.message;
    return {};
}

TEST_F(IoLayerFactory, StopBitsAndParityWordsWithTheirFallbacks) {
    struct Case {
        const char* query;
        const char* stopBits;
        const char* parity;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"", "OneStop", "NoParity", {}},
        {"stopbits=1&parity=none", "OneStop", "NoParity", {}},
        {"stopbits=one&parity=even", "OneStop", "EvenParity", {}},
        {"stopbits=2&parity=odd", "TwoStop", "OddParity", {}},
        {"stopbits=two&parity=space", "TwoStop", "SpaceParity", {}},
        {"stopbits=1.5&parity=mark", "OneAndHalfStop", "MarkParity", {}},
        {"stopbits=one-half", "OneAndHalfStop", "NoParity", {}},
        {"stopbits=Two", "OneStop", "NoParity", {"Bad stopbits `Two`", "Using default `one`"}},
        {"parity=EVEN", "OneStop", "NoParity", {"Bad parity `EVEN`", "Using default `none`"}},
        {"stopbits=3&parity=x", "OneStop", "NoParity",
         {"Bad stopbits `3`", "Using default `one`", "Bad parity `x`", "Using default `none`"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string line = openLine(std::string("serial:///no/such/tty?baudrate=9600&") + c.query);
        EXPECT_EQ(line, std::string("port: /no/such/tty, baudrate: 9600, stop bits: ") + c.stopBits + ", parity " +
                            c.parity + ", flow control: NoFlowControl");
        std::vector<std::string> errors;
        for (const auto& l : CapturedLog::get().lines())
            if (l.logger == kFactory && l.level == 'E') errors.push_back(l.message);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(IoLayerFactory, ASerialUriDrivesAPseudoTerminal) {
    testsupport::PtyPair pty;
    auto io = IoLayer::createFromURI("serial://" + pty.slavePath() + "?baudrate=9600&stopbits=2");
    ASSERT_TRUE(io->open());
    const termios line = pty.slaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), B9600);
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));  // the kernel keeps no parity on a pty
    EXPECT_EQ(io->write("\x05", 1), 1);
    EXPECT_EQ(pty.readMaster(1), testsupport::Bytes{0x05});
}

TEST_F(IoLayerFactory, ATcpUriConnectsToItsHostAndPort) {
    for (auto family : {testsupport::Family::V4, testsupport::Family::V6}) {
        testsupport::LoopbackListener listener(family);
        const std::string host = family == testsupport::Family::V6 ? "[::1]" : "127.0.0.1";
        auto io = IoLayer::createFromURI("tcp://" + host + ":" + std::to_string(listener.port()) + "?protocol=v2");
        ASSERT_TRUE(io->open()) << host;
        auto peer = listener.accept();
        ASSERT_TRUE(peer);
        EXPECT_EQ(io->write("\x06", 1), 1);
        EXPECT_EQ(peer->read(1), testsupport::Bytes{0x06});
    }
}

TEST_F(IoLayerFactory, MissingEmptyOrOutOfRangePortsFallBackTo7778) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"tls://127.0.0.1", 7778},         {"tls://127.0.0.1:", 7778},     {"tls://127.0.0.1:65536", 7778},
        {"tls://127.0.0.1:999999999999", 7778}, {"tls://127.0.0.1:0", 0},  {"tls://127.0.0.1:65535", 65535},
        {"tls://127.0.0.1:00443", 443},
    };
    for (const auto& [text, port] : cases) {
        SCOPED_TRACE(text);
        CapturedLog::get().clear();
        auto io = IoLayer::createFromURI(text);
        auto* tls = as<SslSocketIO>(io);
        ASSERT_NE(tls, nullptr);
        EXPECT_EQ(tls->port(), port);
        EXPECT_EQ(CapturedLog::get().has('E', "Empty/bad port value. Using default `7778`"), port == 7778);
    }
    CapturedLog::get().clear();
    IoLayer::createFromURI("tcp://127.0.0.1");
    EXPECT_EQ(CapturedLog::get().messagesOf("`anonymous-namespace'::getUri"),
              std::vector<std::string>{"Empty/bad port value. Using default `7778`"});
}

TEST_F(IoLayerFactory, TlsUrisCarryHostCaPathVerificationAndCnHost) {
    struct Case {
        const char* text;
        const char* host;
        const char* caPath;
        bool verify;
        const char* cnHost;
    };
    const Case cases[] = {
        {"tls://10.0.0.5:443", "10.0.0.5", "", true, ""},
        {"tls://10.0.0.5x:443?cn_host=c", "10.0.0.5x", "", true, "c"},
        {"ssl://h:1?ca_path=/etc/ca.pem&verification=skip", "h", "/etc/ca.pem", false, ""},
        {"tls://h:1?verification=ignore&cn_host=reg.example", "h", "", false, "reg.example"},
        {"tls://h:1?verification=Skip", "h", "", true, ""},
        {"tls://h:1?verification=skip+", "h", "", true, ""},
        {"tls://h:1?verification=yes", "h", "", true, ""},
        {"tls://[::1]:1?ca_path=%2Ftmp%2Fmy%20ca.pem&ca_path=/second", "[::1]", "/tmp/my ca.pem", true, ""},
        {"tls://:1?cn_host=a+b", "", "", true, "a b"},
        {"tls://user:pw@h:1/some/path?cn_host=x#cn_host=y", "h", "", true, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto io = IoLayer::createFromURI(c.text);
        auto* tls = as<SslSocketIO>(io);
        ASSERT_NE(tls, nullptr);
        EXPECT_EQ(tls->host(), c.host);
        EXPECT_EQ(tls->caPath(), c.caPath);
        EXPECT_EQ(tls->verify(), c.verify);
        EXPECT_EQ(tls->cnHost(), c.cnHost);
    }
}

TEST_F(IoLayerFactory, ATlsUriReachesARealServer) {
    const auto& certs = testsupport::TestCerts::get();
    for (bool ipv6 : {false, true}) {
        ventrix::tlsserver::TlsServerOptions options;
        options.certFile = certs.good().cert;
        options.keyFile = certs.good().key;
        options.ipv6 = ipv6;
        ventrix::tlsserver::TlsServer server(std::move(options));
        const std::string host = ipv6 ? "[::1]" : "127.0.0.1";
        auto io = IoLayer::createFromURI("tls://" + host + ":" + std::to_string(server.port()) +
                                         "?ca_path=" + certs.caCert() + "&cn_host=local%68ost&timeout=3000");
        ASSERT_TRUE(io->open()) << host;
        EXPECT_EQ(io->write("ping", 4), 4);
        char buf[4];
        std::size_t done = 0;
        EXPECT_TRUE(io->readAll(buf, 4, &done));
        EXPECT_EQ(std::string(buf, done), "ping");
        ASSERT_TRUE(server.waitForHandshakes(1, 2000ms));
        EXPECT_EQ(server.serverNames(), std::vector<std::string>{"localhost"});
    }
}

TEST_F(IoLayerFactory, ATcpfdUriAdoptsAConnectedSocket) {
    testsupport::LoopbackListener listener;
    auto client = listener.connect();
    auto peer = listener.accept();
    ASSERT_TRUE(peer);
    const int fd = client.release();
    auto io = IoLayer::createFromURI("tcpfd://" + std::to_string(fd));
    ASSERT_NE(as<TcpSocketIO>(io), nullptr);
    ASSERT_TRUE(io->open());
    EXPECT_EQ(io->write("\x15", 1), 1);
    EXPECT_EQ(peer->read(1), testsupport::Bytes{0x15});
}

TEST_F(IoLayerFactory, ATcpfdAddressThatIsNoNumberThrows) {
    const char* const notNumbers[] = {"tcpfd:///123", "tcpfd://abc", "tcpfd:", "tcpfd://-"};
    for (const char* text : notNumbers) {
        SCOPED_TRACE(text);
        try {
            IoLayer::createFromURI(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoull argument");
        }
    }
    try {
        IoLayer::createFromURI("tcpfd://99999999999999999999999");
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}

TEST(IoLayerFactoryChild, DISABLED_WritesNoLineWithTheDiagnosticBitClear) {
    CapturedLog::get().clear();
    IoLayer::createFromURI("COM3");
    IoLayer::createFromURI("serial://COM3?parity=bad");
    IoLayer::createFromURI("tcp://127.0.0.1");
    for (const auto& line : CapturedLog::get().lines()) {
        EXPECT_NE(line.logger, kFactory) << line.message;
        EXPECT_NE(line.logger.rfind("`anonymous-namespace'", 0), 0u) << line.message;
    }
}

TEST(IoLayerFactoryFlags, WritesNoLineWithTheDiagnosticBitClear) {
    auto r = testsupport::runChildTest("IoLayerFactoryChild.DISABLED_WritesNoLineWithTheDiagnosticBitClear",
                                       {{"ORVANTA_LOG_FLAGS", "15"}});
    EXPECT_TRUE(r.childTestPassed()) << r.describe();
}

}  // namespace
