// A pseudo-terminal that answers only at its line speed, like a register set to one rate.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator/emulator.hpp"
#include "tests/emulator/core/raw_host.hpp"

namespace emutest {
namespace {

using orvanta::emulator::Emulator;
using orvanta::emulator::EmulatorSettings;

// Sets the line speed of the terminal at `path` as a host's serial port would.
void setLineSpeed(const std::string& path, speed_t speed) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios line{};
    ::tcgetattr(fd, &line);
    ::cfsetspeed(&line, speed);
    EXPECT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);
    ::close(fd);
}

TEST(EmulatorPtySpeed, AnswersOnlyAtItsRate) {
    EmulatorSettings settings;
    settings.ptyBaud = 57600;
    Emulator emulator(settings);
    const auto pty = emulator.openPty();
    EXPECT_NE(pty.uri.find("?baudrate=57600&"), std::string::npos) << pty.uri;
    RawHost host = RawHost::serial(pty.path);

    setLineSpeed(pty.path, B115200);
    host.send({0x05});
    EXPECT_EQ(host.drain(300ms), Bytes{});

    setLineSpeed(pty.path, B57600);
    host.send({0x05});
    EXPECT_EQ(host.read(1), Bytes{0x15});
}

TEST(EmulatorPtySpeed, WithoutARateAnyLineSpeedIsAnswered) {
    Emulator emulator;
    const auto pty = emulator.openPty();
    EXPECT_NE(pty.uri.find("?baudrate=115200&"), std::string::npos) << pty.uri;
    RawHost host = RawHost::serial(pty.path);
    setLineSpeed(pty.path, B2400);
    host.send({0x05});
    EXPECT_EQ(host.read(1), Bytes{0x15});
}

TEST(EmulatorPtySpeed, ARateTheTerminalLacksIsRefused) {
    EmulatorSettings settings;
    settings.ptyBaud = 12345;
    Emulator emulator(settings);
    EXPECT_THROW(emulator.openPty(), std::runtime_error);
}

}  // namespace
}  // namespace emutest
