#pragma once
// The transport of a register on a serial port.
//
// Port names: an absolute path is opened as it is; "COMn" (upper case, n from 1) is the
// machine's n-th built-in port, /dev/ttyS(n-1); any other name is used unchanged. The port is
// opened exclusively, and a line setting the system cannot make (1.5 stop bits, a baud rate
// termios does not know) fails the open instead of giving another line than asked for.
#include <string>

#include "tools/io/asio_layer.hpp"

namespace ventrix {

class SerialIO final : public ASIOLayer<boost::asio::serial_port> {
public:
    // Fixed underlying types: a value outside the enumerators is valid and reads as "Unknown".
    enum Parity : int { NoParity = 0, EvenParity = 2, OddParity = 3, SpaceParity = 4, MarkParity = 5 };
    enum StopBits : int { OneStop = 1, TwoStop = 2, OneAndHalfStop = 3 };
    enum FlowControl : int { NoFlowControl = 0, HardwareControl = 1, SoftwareControl = 2 };

    SerialIO(const std::string& portName, std::uint32_t baudRate, std::uint32_t characterSize, StopBits stopBits,
             Parity parity, FlowControl flowControl);
    ~SerialIO() override;

    // The one named option: "baudrate".
    bool hasOption(const std::string& name) const override;
    int getOption(const std::string& name) const override;
    // Takes effect at once on an open port, else at the next open.
    void setOption(const std::string& name, int value) override;

    // The device path a port name opens.
    static std::string portPath(const std::string& portName);

    const std::string& path() const { return path_; }

protected:
    bool doOpen() override;
    void doClose() override;

private:
    void lockPort();
    void applySettings();
    void applyBaudRate();

    std::string path_;
    std::uint32_t baudRate_;
    std::uint32_t characterSize_;
    StopBits stopBits_;
    Parity parity_;
    FlowControl flowControl_;
    bool holdsPort_ = false;
};

}  // namespace ventrix
