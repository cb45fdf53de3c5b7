// The serial transport against a pseudo-terminal pair that plays the port.
#include "tools/io/serial_io.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/case_name.hpp"
#include "tests/support/pty_pair.hpp"
#include "tests/tools/io/log_capture.hpp"

namespace {

using namespace std::chrono_literals;
using spdlog::level::debug;
using spdlog::level::info;
using spdlog::level::warn;
using testsupport::Bytes;
using testsupport::LogCapture;
using testsupport::LogLine;
using testsupport::PtyPair;
using ventrix::SerialIO;
using Clock = std::chrono::steady_clock;
// spdlog calls this level err, so a using-declaration like those above could not bring it in as
// error.
constexpr auto error = spdlog::level::err;

struct PortName {
    const char* name;
    const char* path;
};

// COM ports count from 1 and ttyS devices from 0, so COM12 becomes ttyS11. A name that does not
// fit the pattern passes through unchanged: lower case, number 0, no number, characters after the
// number, or a number too large for an integer.
TEST(SerialIO, PortNamesMapToDevicePaths) {
    for (const PortName& c : {PortName{"COM1", "/dev/ttyS0"}, PortName{"COM12", "/dev/ttyS11"},
                              PortName{"com3", "com3"}, PortName{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                              PortName{"COM0", "COM0"}, PortName{"COM", "COM"}, PortName{"COM2x", "COM2x"},
                              PortName{"COM99999999999999999999", "COM99999999999999999999"}}) {
        EXPECT_EQ(SerialIO::portPath(c.name), c.path) << c.name;
    }
}

// A transport on a fresh pty, with its log lines.
struct Port {
    explicit Port(std::uint32_t baud = 115200, std::uint32_t characterSize = 8,
                  SerialIO::StopBits stopBits = SerialIO::OneStop, SerialIO::Parity parity = SerialIO::NoParity,
                  SerialIO::FlowControl flow = SerialIO::NoFlowControl)
        : io(pty.slavePath(), baud, characterSize, stopBits, parity, flow), capture(LogCapture::attachTo(*io.logger())) {
        // Bounds the waits of the tests that set no timeout of their own.
        io.setTimeout(1000ms);
    }

    // The order of these members matters, as they are initialised in it: io needs the path of pty,
    // and capture needs the logger of io. On destruction io goes before the pty it uses.
    PtyPair pty;
    SerialIO io;
    std::shared_ptr<LogCapture> capture;
};

struct LineCase {
    std::uint32_t baud;
    SerialIO::StopBits stopBits;
    SerialIO::Parity parity;
    SerialIO::FlowControl flow;
    speed_t speed;
    bool twoStopBits;
    const char* logged;  // the names in the open line
};

class LineSettings : public ::testing::TestWithParam<LineCase> {};

// The last case casts numbers that have no name in the log. They show as Unknown and do not fail
// the open; the line then runs with one stop bit and without flow control.
INSTANTIATE_TEST_SUITE_P(
    Pty, LineSettings,
    ::testing::Values(
        LineCase{115200, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl, B115200, false,
                 "stop bits: OneStop, parity NoParity, flow control: NoFlowControl"},
        LineCase{9600, SerialIO::TwoStop, SerialIO::EvenParity, SerialIO::HardwareControl, B9600, true,
                 "stop bits: TwoStop, parity EvenParity, flow control: HardwareControl"},
        LineCase{4800, SerialIO::OneStop, SerialIO::OddParity, SerialIO::SoftwareControl, B4800, false,
                 "stop bits: OneStop, parity OddParity, flow control: SoftwareControl"},
        LineCase{19200, SerialIO::OneStop, SerialIO::SpaceParity, SerialIO::NoFlowControl, B19200, false,
                 "stop bits: OneStop, parity SpaceParity, flow control: NoFlowControl"},
        LineCase{57600, static_cast<SerialIO::StopBits>(0), SerialIO::MarkParity,
                 static_cast<SerialIO::FlowControl>(7), B57600, false,
                 "stop bits: Unknown, parity MarkParity, flow control: Unknown"}),
    [](const auto& info) { return testsupport::caseName(std::to_string(info.param.baud) + " baud " + info.param.logged); });

TEST_P(LineSettings, AreAppliedToThePort) {
    const LineCase& c = GetParam();
    Port port(c.baud, 8, c.stopBits, c.parity, c.flow);
    ASSERT_TRUE(port.io.open());
    EXPECT_TRUE(port.capture->contains(
        info, "port: " + port.pty.slavePath() + ", baudrate: " + std::to_string(c.baud) + ", " + c.logged));
    // The attributes are read from the pty and not from the transport, so they show what really
    // reached the line. Parity is compared in the log line alone.
    termios line = port.pty.slaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), c.speed);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.flow == SerialIO::HardwareControl);
    EXPECT_EQ((line.c_iflag & IXON) != 0, c.flow == SerialIO::SoftwareControl);
    // With ICANON the terminal would hold back input until a line end, and with ECHO it would send
    // received bytes back to the device. Either would break a binary protocol.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << "raw line";
}

TEST(SerialIO, MovesBytesBothWays) {
    Port port;
    ASSERT_TRUE(port.io.open());
    EXPECT_FALSE(port.io.isNetwork());
    const Bytes request{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08};
    std::size_t done = 0;
    EXPECT_TRUE(port.io.writeAll(request.data(), request.size(), &done));
    EXPECT_EQ(done, request.size());
    EXPECT_EQ(port.pty.readMaster(request.size()), request);

    port.pty.writeMaster(Bytes{0x06, 0x02, 0x03, 0x13, 0x00, 0x01, 0x11});
    Bytes answer(100);
    // Seven bytes are sent and there is room for 100, so read() must return with what is there.
    // The long timeout against the 10 s limit below tells this apart from waiting for a full
    // buffer.
    port.io.setTimeout(20000ms);
    const auto start = Clock::now();
    EXPECT_EQ(port.io.read(answer.data(), answer.size()), 7);
    EXPECT_LT(Clock::now() - start, 10000ms) << "waited for the deadline although bytes were there";
}

TEST(SerialIO, ReadWithNothingArrivingReturnsZeroAndStaysOpen) {
    Port port;
    ASSERT_TRUE(port.io.open());
    port.capture->clear();
    port.io.setTimeout(50ms);
    std::uint8_t buffer[4];
    const auto start = Clock::now();
    // An elapsed timeout gives 0 and not -1: it is no failure, so the transport stays open and
    // nothing is logged.
    EXPECT_EQ(port.io.readSome(buffer, sizeof buffer), 0);
    EXPECT_GE(Clock::now() - start, 50ms);
    EXPECT_TRUE(port.io.isOpen());
    EXPECT_TRUE(port.capture->lines().empty());
}

TEST(SerialIO, ReadAllOfMoreThanArrivesReturnsThePart) {
    Port port;
    ASSERT_TRUE(port.io.open());
    port.io.setTimeout(100ms);
    port.pty.writeMaster(Bytes{1, 2, 3, 4});
    // Waits until all four bytes can be read, so the 100 ms of readAll are not spent on their
    // delivery.
    ASSERT_TRUE(port.pty.waitForSlaveInput(4));
    Bytes buffer(10);
    std::size_t done = 0;
    EXPECT_FALSE(port.io.readAll(buffer.data(), buffer.size(), &done));
    EXPECT_EQ(done, 4u);
    EXPECT_TRUE(port.io.isOpen());
}

TEST(SerialIO, DeviceThatNeverReadsGetsAPartialWriteAtTheDeadline) {
    Port port;
    ASSERT_TRUE(port.io.open());
    port.io.setTimeout(100ms);
    // 4 << 20 is 4,194,304 bytes, far more than a pty buffers. With nobody reading the master the
    // write has to stall, and the deadline ends it with part of the block sent.
    Bytes block(4 << 20, 0x55);
    std::size_t done = 0;
    EXPECT_FALSE(port.io.writeAll(block.data(), block.size(), &done));
    EXPECT_LT(done, block.size());
    EXPECT_TRUE(port.io.isOpen());
}

TEST(SerialIO, DeviceGoneMidReadClosesTheTransport) {
    Port port;
    ASSERT_TRUE(port.io.open());
    // The delay gives read() time to start waiting, so the device disappears during the read and
    // not before it.
    std::thread unplug([&] {
        std::this_thread::sleep_for(30ms);
        port.pty.closeMaster();
    });
    std::uint8_t buffer[4];
    // This check must not become an ASSERT: on failure it would leave the test before join(), and
    // destroying a thread that is still joinable ends the whole program.
    EXPECT_EQ(port.io.read(buffer, sizeof buffer), -1);
    unplug.join();
    EXPECT_FALSE(port.io.isOpen());
    auto lines = port.capture->lines();
    // Compares just the start of the message, so the system's reason behind it may vary.
    auto problem = std::find_if(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.level == error && l.text.starts_with("read problem: ");
    });
    EXPECT_NE(problem, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_TRUE(port.capture->contains(info, "close()"));
}

TEST(SerialIO, ClearInputDropsWhatIsWaiting) {
    Port port;
    ASSERT_TRUE(port.io.open());
    port.capture->clear();
    // With nothing waiting, clearInput succeeds without a log line.
    EXPECT_TRUE(port.io.clearInput());
    EXPECT_TRUE(port.capture->lines().empty());

    port.pty.writeMaster(Bytes{0x15, 0x15, 0x15});
    // Without this wait some bytes might still be on their way, and the count in the log could be
    // less than 3.
    ASSERT_TRUE(port.pty.waitForSlaveInput(3));
    EXPECT_TRUE(port.io.clearInput());
    EXPECT_EQ(port.capture->lines(),
              (std::vector<LogLine>{{warn, "3 bytes in recv buffer, clearing now"}, {debug, "cleared ok"}}));
}

TEST(SerialIO, ClearInputOnAClosedPortFails) {
    Port port;
    EXPECT_FALSE(port.io.clearInput());
    // ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(port.capture->lines().size(), 1u);
    EXPECT_EQ(port.capture->lines()[0].level, error);
}

TEST(SerialIO, OptionsKnowOnlyTheBaudRate) {
    Port port(9600);
    EXPECT_TRUE(port.io.hasOption("baudrate"));
    // Option names are case-sensitive, and the timeout is no option although the transport has
    // one; it goes through setTimeout().
    EXPECT_FALSE(port.io.hasOption("Baudrate"));
    EXPECT_FALSE(port.io.hasOption("timeout"));
    EXPECT_EQ(port.io.getOption("baudrate"), 9600);
    EXPECT_EQ(port.io.getOption("timeout"), 0);
    // The request is logged first and refused afterwards, so an unknown name leaves two lines and
    // the baud rate as it was.
    port.io.setOption("timeout", 5);
    EXPECT_EQ(port.capture->lines(),
              (std::vector<LogLine>{{info, "set option timeout = 5"}, {error, "unknown option timeout"}}));
    EXPECT_EQ(port.io.getOption("baudrate"), 9600);
}

TEST(SerialIO, BaudRateOnAnOpenPortChangesTheLineAtOnce) {
    Port port(9600);
    ASSERT_TRUE(port.io.open());
    port.capture->clear();
    port.io.setOption("baudrate", 38400);
    // Read without reopening the port, so the new speed must have been applied by setOption
    // itself.
    termios line = port.pty.slaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), B38400);
    EXPECT_EQ(port.io.getOption("baudrate"), 38400);
    EXPECT_EQ(port.capture->lines(), (std::vector<LogLine>{{info, "set option baudrate = 38400"}}));
}

TEST(SerialIO, BaudRateOnAClosedPortWaitsForTheNextOpen) {
    // There is no termios speed constant for 12345. The constructor accepts the rate all the same,
    // and the failure comes with open().
    Port port(12345);
    EXPECT_FALSE(port.io.open());
    EXPECT_TRUE(port.capture->contains(error, "baud rate 12345 is not supported by this system"));
    port.capture->clear();
    port.io.setOption("baudrate", 2400);
    auto lines = port.capture->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].level, error) << "a closed port cannot take the rate now";
    // The rate is kept although it could not be applied, and the next open() takes it from there.
    EXPECT_EQ(port.io.getOption("baudrate"), 2400);
    ASSERT_TRUE(port.io.open()) << "the port of the failed open was released";
    termios line = port.pty.slaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), B2400);
}

struct Refused {
    const char* name;
    std::uint32_t characterSize;
    SerialIO::StopBits stopBits;
    const char* reason;
};

class UnsupportedSetting : public ::testing::TestWithParam<Refused> {};

// Nine and four lie just outside the 5 to 8 data bits that a termios line can carry.
INSTANTIATE_TEST_SUITE_P(Pty, UnsupportedSetting,
                         ::testing::Values(Refused{"NineBits", 9, SerialIO::OneStop, "invalid character_size value"},
                                           Refused{"FourBits", 4, SerialIO::OneStop, "invalid character_size value"},
                                           Refused{"OneAndHalfStop", 8, SerialIO::OneAndHalfStop,
                                                   "1.5 stop bits are not supported by this system"}),
                         [](const auto& info) { return info.param.name; });

TEST_P(UnsupportedSetting, FailsTheOpenAndReleasesThePort) {
    Port port(9600, GetParam().characterSize, GetParam().stopBits);
    EXPECT_FALSE(port.io.open());
    EXPECT_TRUE(port.capture->contains(error, GetParam().reason)) << ::testing::PrintToString(port.capture->lines());
    EXPECT_TRUE(port.capture->contains(warn, "open() false"));
    // A second transport on the same path proves the release: ports are opened exclusively, so a
    // descriptor left over from the failed open would make this one fail. The first transport is
    // still alive here, so its destructor cannot have done the work.
    SerialIO next(port.pty.slavePath(), 9600, 8, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl);
    EXPECT_TRUE(next.open());
}

TEST(SerialIO, PortIsOpenedExclusively) {
    Port port;
    ASSERT_TRUE(port.io.open());
    SerialIO second(port.pty.slavePath(), 9600, 8, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl);
    EXPECT_FALSE(second.open());
    // The refused open must not lift the first transport's hold on the port.
    SerialIO third(port.pty.slavePath(), 9600, 8, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl);
    EXPECT_FALSE(third.open());
    port.io.close();
    // The hold ends with close(), and the earlier refusal does not keep second from opening on a
    // new attempt.
    EXPECT_TRUE(second.open());
}

TEST(SerialIO, ReopensAfterClose) {
    Port port;
    ASSERT_TRUE(port.io.open());
    port.io.close();
    EXPECT_FALSE(port.io.isOpen());
    ASSERT_TRUE(port.io.open());
    const std::uint8_t enq = 0x05;
    // Sends a byte through to the master, since a true from open() alone would not show that the
    // reopened port carries data.
    EXPECT_EQ(port.io.write(&enq, 1), 1);
    EXPECT_EQ(port.pty.readMaster(1), Bytes{0x05});
}

// Provides a directory with a plain file in it, for paths that exist but are no terminal. The
// process id in the name keeps parallel runs apart.
class NotAPort : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("not-a-port-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "file") << "plain";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(NotAPort, FailsTheOpenWithTheStepAndTheSystemsReason) {
    struct Case {
        std::filesystem::path path;
        const char* reason;  // the failed step and the system's message, nothing of the I/O library's
    };
    // The system can open a plain file, so that case fails at the first terminal call on it, with
    // ENOTTY. It is still reported under the open step, like the other two.
    for (const Case& c : {Case{dir / "missing", "open: No such file or directory"},
                          Case{dir / "file", "open: Inappropriate ioctl for device"},
                          Case{dir, "open: Is a directory"}}) {
        const auto& path = c.path;
        SerialIO io(path.string(), 9600, 8, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl);
        auto capture = LogCapture::attachTo(*io.logger());
        EXPECT_FALSE(io.open()) << path;
        EXPECT_FALSE(io.isOpen());
        auto lines = capture->lines();
        // The four lines are the timeout, the port with its settings, the failed step and the
        // result of open(). The ASSERT keeps the indexing below in range.
        ASSERT_EQ(lines.size(), 4u) << path;
        // The path is named by the line before the failure.
        EXPECT_TRUE(lines[1].text.starts_with("port: " + path.string() + ", ")) << lines[1];
        EXPECT_EQ(lines[2], (LogLine{error, c.reason})) << path;
        EXPECT_EQ(lines[3], (LogLine{warn, "open() false"}));
        std::uint8_t byte = 0;
        // The failed open leaves the transport closed, so the read is refused with -1.
        EXPECT_EQ(io.read(&byte, 1), -1);
    }
}

}  // namespace
