// The orvanta-emulator program: its URIs, a raw exchange from this process, its control
// socket, its options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/emulator/core/raw_host.hpp"
#include "tests/support/loopback.hpp"
#include "tests/support/subprocess.hpp"
#include "tests/support/test_certs.hpp"
#include "tests/support/udp_peer.hpp"

namespace emutest {
namespace {

// The program running beside the test, its standard output read line by line.
class RunningProgram {
public:
    // Runs the program with `args`, in the directory `cwd` when it is not empty.
    explicit RunningProgram(std::vector<std::string> args, const std::string& cwd = {}) {
        int out[2];
        // Close-on-exec keeps the pipe's own descriptors out of the program. The copy that dup2
        // makes on descriptor 1 does not inherit the flag and stays open.
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // _exit leaves without running the exit handlers or flushing the buffers copied from
            // the test process. Status 126 tells a bad directory from a failed exec, which gives
            // 127.
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
            ::dup2(out[1], 1);
            // execv wants a list ended by a null pointer. The pointers refer to strings in args,
            // which stay alive in the child until the program replaces it.
            std::vector<char*> argv{const_cast<char*>(ORVANTA_EMULATOR_PROGRAM)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, the program's exit shows up as end of file, and
        // line() returns at once instead of waiting out its timeout.
        out_ = out[0];
    }
    ~RunningProgram() {
        // A test that has called stop() itself leaves pid_ at -1, so nothing is signalled twice.
        if (pid_ > 0) stop();
        ::close(out_);
    }

    // The next line within `timeout`, or empty.
    std::string line(std::chrono::milliseconds timeout = 5000ms) {
        // One deadline covers the whole call, so output trickling in without a newline cannot
        // prolong the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The buffer is searched before the pipe is read: one read may bring several lines,
            // and the later ones are handed out by later calls.
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A line begun but not finished stays in the buffer for the next call. An empty result
            // may also be a blank line.
            if (left.count() <= 0) return {};
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[256];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            // Zero is the end of output and a negative count an error; both read as no line.
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // SIGTERM, then the exit status (-1 when it did not exit by itself within 5 s).
    int stop() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // 500 tries 10 ms apart make up the 5 s.
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process has been reaped and its number may be given to another, so it must
                // not be signalled again.
                pid_ = -1;
                // A program that dies of the signal instead of handling it gives -1, so a result
                // of 0 shows an orderly shutdown.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    // Output read from the pipe but not yet returned as lines.
    std::string buffer_;
};

// "tcp://127.0.0.1:4000?protocol=v2" -> host and port.
std::pair<std::string, std::uint16_t> hostPort(const std::string& uri) {
    auto start = uri.find("://") + 3;
    // Searching backwards from the question mark finds the port's colon, past those of an IPv6
    // address and before any in the query. Without a query, find gives npos and the search starts
    // at the end.
    auto colon = uri.rfind(':', uri.find('?'));
    std::string host = uri.substr(start, colon - start);
    // An IPv6 host is bracketed in a URI but not for a connection: "[::1]" becomes "::1".
    if (host.front() == '[') host = host.substr(1, host.size() - 2);
    // stoi stops at the first character that is not a digit, so "4000?protocol=v2" gives 4000.
    return {host, static_cast<std::uint16_t>(std::stoi(uri.substr(colon + 1)))};
}

TEST(EmulatorProgram, PrintsItsUrisAndServesAnotherProcess) {
    const auto& certs = testsupport::TestCerts::get();
    RunningProgram program({"--tcp", "0", "--pty", "--protocol", "v2", "--control", "0", "--admin-password", "42",
                            "--tls", "0", "--cert", certs.good().cert, "--key", certs.good().key, "--ca",
                            certs.caCert(), "--cn", "localhost"});
    // The initializers run from left to right, so the names must stand in the order in which the
    // program prints its lines.
    std::string v4 = program.line(), v6 = program.line(), pty = program.line(), tls = program.line(),
                control = program.line();
    // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise.
    ASSERT_EQ(v4.rfind("tcp://127.0.0.1:", 0), 0u) << v4;
    EXPECT_NE(v4.find("?protocol=v2"), std::string::npos);
    ASSERT_EQ(v6.rfind("tcp://[::1]:", 0), 0u) << v6;
    ASSERT_EQ(pty.rfind("serial:///dev/", 0), 0u) << pty;
    EXPECT_NE(pty.find("protocol=v2"), std::string::npos);
    ASSERT_EQ(tls.rfind("tls://127.0.0.1:", 0), 0u) << tls;
    EXPECT_NE(tls.find("?protocol=v2&ca_path=" + certs.caCert() + "&cn_host=localhost"), std::string::npos) << tls;
    ASSERT_EQ(control.rfind("control://127.0.0.1:", 0), 0u) << control;

    auto [host4, port4] = hostPort(v4);
    RawHost tcp = RawHost::tcp(host4, port4);
    // 2A is 42, the password given with --admin-password. The answer ends in 1E, where password 1
    // gets 01 over the pseudo-terminal below.
    EXPECT_EQ(tcp.v2Exchange(1, hex("13 2A 00 00 00")), hex("13 00 1E"));
    auto [host6, port6] = hostPort(v6);
    EXPECT_EQ(RawHost::tcp(host6, port6).v2Exchange(2, hex("FC")).at(0), 0xFC);
    std::string path = pty.substr(std::string("serial://").size(), pty.find('?') - std::string("serial://").size());
    EXPECT_EQ(RawHost::serial(path).v2Exchange(3, hex("13 01 00 00 00")), hex("13 00 01"));
    auto [hostT, portT] = hostPort(tls);
    EXPECT_EQ(RawHost::tls(hostT, portT, certs.caCert(), "localhost").v2Exchange(4, hex("FC")).at(0), 0xFC);

    auto [hostC, portC] = hostPort(control);
    RawHost ctl = RawHost::tcp(hostC, portC);
    std::string ask = "requests\n";
    ctl.send(Bytes(ask.begin(), ask.end()));
    // The reply runs over several lines and its length is not known beforehand, so it is collected
    // over 300 ms.
    Bytes reply = ctl.drain(300ms);
    std::string text(reply.begin(), reply.end());
    // This is the TCP exchange above: the code is printed in hex, the password in decimal, and
    // seq=1 is the number the host chose.
    EXPECT_NE(text.find("code=13 password=42 seq=1 executed result=0"), std::string::npos) << text;
    EXPECT_NE(text.find("END\n"), std::string::npos) << text;

    EXPECT_EQ(program.stop(), 0);
}

TEST(EmulatorProgram, AnnouncesItsTcpEndpointAndKeepsItsPtyAtOneRate) {
    // Bound before the program starts, because its port goes on the command line and the first
    // announcement must find it open.
    testsupport::UdpInbox inbox;
    RunningProgram program(
        {"--pty", "--pty-baud", "9600", "--announce", "127.0.0.1:" + std::to_string(inbox.port()) + "/20"});
    // Without --tcp the program still prints its two TCP URIs first.
    std::string v4 = program.line(), v6 = program.line(), pty = program.line();
    ASSERT_EQ(v4.rfind("tcp://127.0.0.1:", 0), 0u) << v4;
    EXPECT_NE(pty.find("?baudrate=9600&"), std::string::npos) << pty;

    // The announced port must be the one in the IPv4 URI, so that a listener could connect with
    // it.
    EXPECT_EQ(inbox.next(5000ms), "KKT SN 12345678; IP 127.0.0.1; port " + std::to_string(hostPort(v4).second));
    EXPECT_EQ(program.stop(), 0);
}

// The register's OFD table names the operator peer, whose answers the control line sets.
TEST(EmulatorProgram, ServesAnOperatorPeerThatItsOfdTableNames) {
    RunningProgram program({"--ofd", "0", "--control", "0", "--model", "kind1"});
    std::string v4 = program.line(), v6 = program.line(), ofd = program.line(), control = program.line();
    ASSERT_EQ(ofd.rfind("ofd://127.0.0.1:", 0), 0u) << ofd;
    ASSERT_EQ(control.rfind("control://127.0.0.1:", 0), 0u) << control;
    const auto [ofdHost, ofdPort] = hostPort(ofd);

    auto [host4, port4] = hostPort(v4);
    RawHost tcp = RawHost::tcp(host4, port4);
    const Bytes field1 = tcp.v1Exchange(hex("1F 1E 00 00 00 13 01 00 01"));
    ASSERT_GE(field1.size(), 2u + 9);
    EXPECT_EQ(std::string(field1.begin() + 2, field1.begin() + 11), "127.0.0.1");
    const Bytes field2 = tcp.v1Exchange(hex("1F 1E 00 00 00 13 01 00 02"));
    // The port is sent low byte first: 40000, which is 9C40, would arrive as 40 9C.
    EXPECT_EQ(field2, (Bytes{0x1F, 0x00, static_cast<std::uint8_t>(ofdPort), static_cast<std::uint8_t>(ofdPort >> 8)}));
    // Seconds on a register of kind 1.
    EXPECT_EQ(tcp.v1Exchange(hex("1F 1E 00 00 00 13 01 00 03")), hex("1F 00 0A 00"));
    // Model parameter 44 among the flags of 0xF7.
    const Bytes model = tcp.v1Exchange(hex("F7 01"));
    ASSERT_GE(model.size(), 10u);
    // The flags start after the code and result. Parameter 44 is bit 4 of flag byte 5, as 5 * 8 +
    // 4 = 44, and bit 4 is 0x10.
    EXPECT_TRUE(model[2 + 5] & 0x10);

    auto [hostC, portC] = hostPort(control);
    RawHost ctl = RawHost::tcp(hostC, portC);
    auto say = [&](const std::string& line) {
        std::string ask = line + "\n";
        ctl.send(Bytes(ask.begin(), ask.end()));
        Bytes reply = ctl.drain(200ms);
        return std::string(reply.begin(), reply.end());
    };
    EXPECT_EQ(say("ofd whole body=2"), "OK\n");
    RawHost peer = RawHost::tcp(ofdHost, ofdPort);
    peer.send(hex("01 02 03"));
    const Bytes answer = peer.drain(500ms);
    ASSERT_EQ(answer.size(), 32u);
    // The body length stands here low byte first, so body=2 gives 2 and then 0.
    EXPECT_EQ(answer[24], 2);
    EXPECT_EQ(answer[25], 0);

    EXPECT_EQ(say("ofd silent"), "OK\n");
    // A fresh connection, made once the new behaviour is set.
    RawHost silent = RawHost::tcp(ofdHost, ofdPort);
    silent.send(hex("01 02 03"));
    EXPECT_TRUE(silent.drain(300ms).empty());
    EXPECT_EQ(say("ofd loud").rfind("ERROR ofd takes whole, short-body", 0), 0u);
    // 70000 is more than the two length bytes can hold; 65535 is their limit.
    EXPECT_EQ(say("ofd whole body=70000").rfind("ERROR ", 0), 0u);
    EXPECT_EQ(program.stop(), 0);
}

TEST(EmulatorProgram, HelpDescribesEveryOption) {
    auto r = testsupport::runProcess(ORVANTA_EMULATOR_PROGRAM, testsupport::ProcessOptions().arg("--help"));
    ASSERT_TRUE(r.exitedWith(0)) << r.describe();
    for (const char* option : {"--tcp", "--pty", "--tls", "--cert", "--key", "--protocol", "--password",
                               "--admin-password", "--control", "--ofd", "--announce", "--pty-baud", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(EmulatorProgram, BadCommandLinesAreRefusedWithWhatIsWrong) {
    struct Row {
        std::vector<std::string> args;
        const char* says;
    };
    // A missing value gets the same message as one out of range. 4294967296 and 65536 are each one
    // past the limit. The 65536 row names v2 so that the range is the one thing wrong with it.
    const Row rows[] = {
        {{"--protocol", "v3"}, "--protocol takes v1 or v2"},
        {{"--tcp"}, "--tcp needs a port number from 0 to 65535"},
        {{"--tcp", "70000"}, "--tcp needs a port number from 0 to 65535"},
        {{"--tls", "-1"}, "--tls needs a port number from 0 to 65535"},
        {{"--password", "x"}, "--password needs a number from 0 to 4294967295"},
        {{"--admin-password", "4294967296"}, "--admin-password needs a number from 0 to 4294967295"},
        {{"--protocol", "v2", "--sync-sequence", "65536"}, "--sync-sequence needs a number from 0 to 65535"},
        {{"--tls", "0"}, "--tls needs --cert and --key"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--announce", "127.0.0.1"}, "--announce takes HOST:PORT or HOST:PORT/MS"},
        {{"--announce"}, "--announce takes HOST:PORT or HOST:PORT/MS"},
        {{"--pty", "--pty-baud", "12345"}, "--pty-baud needs a line speed the terminal knows, 1200 to 1000000, such as 9600 or 115200"},
        // An option of the other framing would do nothing at all.
        {{"--answer-prefix", "--protocol", "v2"}, "--answer-prefix applies to the byte framing only (--protocol v1)"},
        {{"--sync-sequence", "3"}, "--sync-sequence applies to the packet framing only (--protocol v2)"},
    };
    for (const auto& row : rows) {
        testsupport::ProcessOptions o;
        o.args = row.args;
        auto r = testsupport::runProcess(ORVANTA_EMULATOR_PROGRAM, o);
        EXPECT_TRUE(r.exitedWith(2)) << row.args[0] << "\n" << r.describe();
        // The newline belongs to the match, so the message must be the whole first line of
        // standard error and not just its beginning.
        EXPECT_EQ(r.err.rfind(std::string("orvanta-emulator: ") + row.says + "\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage"), std::string::npos);
    }
}

// A TLS port given on the command line is the one served, and the printed URI names the CA file
// by its absolute path, so that it works from whatever directory the application runs in.
TEST(EmulatorProgram, TlsTakesAGivenPortAndPrintsAnAbsoluteCaPath) {
    const auto& certs = testsupport::TestCerts::get();
    std::uint16_t port = 0;
    {
        // The block closes the probe before the program starts, which leaves the port free for it
        // to bind.
        testsupport::LoopbackListener probe;  // a port that is free right now
        port = probe.port();
    }
    const std::string& dir = certs.dir();
    // Makes sure that the cut below leaves a name relative to the directory.
    ASSERT_EQ(certs.caCert().rfind(dir + "/", 0), 0u);
    const std::string caName = certs.caCert().substr(dir.size() + 1);
    // The CA is given by its bare name and the program runs in that directory, so the absolute
    // path in the URI has to be worked out by the program.
    RunningProgram program({"--tls", std::to_string(port), "--cert", certs.good().cert, "--key", certs.good().key,
                            "--ca", caName, "--cn", "localhost"},
                           dir);
    const std::string tls = program.line();
    // With --tls alone this is the first line printed, with no TCP URIs before it, and protocol=v1
    // appears although no --protocol was given.
    EXPECT_EQ(tls, "tls://127.0.0.1:" + std::to_string(port) + "?protocol=v1&ca_path=" + certs.caCert() +
                       "&cn_host=localhost");
    EXPECT_EQ(RawHost::tls("127.0.0.1", port, certs.caCert(), "localhost").v1Exchange(hex("FC")).at(0), 0xFC);
    EXPECT_EQ(program.stop(), 0);
}

}  // namespace
}  // namespace emutest
