#pragma once
// A pseudo-terminal pair that plays a serial port in tests.
//
// The transport under test opens `slavePath()` like any serial device; the test plays the
// register on the master side. Both sides start in raw mode, so no byte is translated or
// echoed. The pair keeps its own slave descriptor open for its whole life: the line settings
// a transport applied can be read back with `slaveAttributes()`, and the master keeps working
// while the transport closes and reopens the port.
//
//     testsupport::PtyPair pty;
//     SerialIO io(pty.slavePath(), 115200, 8, SerialIO::OneStop, SerialIO::NoParity, SerialIO::NoFlowControl);
//     io.open();
//     pty.writeMaster("\x06");
//     auto sent = pty.readMaster(5, 500ms);                 // what the transport wrote
//     termios line = pty.slaveAttributes();
//     EXPECT_EQ(cfgetospeed(&line), B115200);
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/support/loopback.hpp"

namespace testsupport {

class PtyPair {
public:
    // Throws std::runtime_error when the system gives no pseudo-terminal.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

    // The master side: what the device sends and what it receives.
    std::size_t writeMaster(std::string_view bytes, std::chrono::milliseconds timeout = 1000ms) const;
    std::size_t writeMaster(const Bytes& bytes, std::chrono::milliseconds timeout = 1000ms) const;
    Bytes readMaster(std::size_t size, std::chrono::milliseconds timeout = 1000ms) const;

    // The line settings of the port as the slave side sees them (tcgetattr). The pty driver
    // keeps speed, stop bits and flow control as set, but always reports 8 bits, no parity.
    termios slaveAttributes() const;

    // Waits until at least `count` bytes written to the master wait on the slave side (the
    // pty hands them over asynchronously); returns whether they did within `timeout`.
    bool waitForSlaveInput(std::size_t count, std::chrono::milliseconds timeout = 2000ms) const;

    // The device goes away: a transport reading the slave sees the line end.
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace testsupport
