/*
 * Opens and configures a serial device through Boost.Asio, holding it exclusively while it is
 * open. An open runs in three steps: open the device path, take the lock, then apply the line
 * settings. The helpers below them report failure by throwing, and doOpen turns that into a log
 * line, a released port and a false result. The constructor only stores the settings, so a bad one
 * shows up at the open. The baud rate alone can change afterwards, through the named option.
 */
#include "tools/io/serial_io.hpp"

#include <sys/file.h>
#include <sys/ioctl.h>

#include <charconv>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tools/io/failure_text.hpp"
#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace ventrix {
namespace {

namespace asio = boost::asio;
using Port = asio::serial_port_base;

template <class E>
struct Named {
    E value;
    const char* name;
};

constexpr Named<SerialIO::Parity> parityNames[] = {
    {SerialIO::NoParity, "NoParity"},       {SerialIO::EvenParity, "EvenParity"},
    {SerialIO::OddParity, "OddParity"},     {SerialIO::SpaceParity, "SpaceParity"},
    {SerialIO::MarkParity, "MarkParity"},
};
constexpr Named<SerialIO::StopBits> stopBitsNames[] = {
    {SerialIO::OneStop, "OneStop"}, {SerialIO::TwoStop, "TwoStop"}, {SerialIO::OneAndHalfStop, "OneAndHalfStop"}};
constexpr Named<SerialIO::FlowControl> flowControlNames[] = {{SerialIO::NoFlowControl, "NoFlowControl"},
                                                             {SerialIO::HardwareControl, "HardwareControl"},
                                                             {SerialIO::SoftwareControl, "SoftwareControl"}};

// Searches the table in order and gives "Unknown" for a value it lacks, so logging an out-of-range
// setting is harmless.
template <class E, std::size_t N>
const char* nameOf(const Named<E> (&table)[N], E value) {
    for (const auto& entry : table)
        if (entry.value == value) return entry.name;
    return "Unknown";
}

// Space and mark parity, like values outside the enumeration, run the line without parity.
Port::parity::type parityOf(SerialIO::Parity parity) {
    switch (parity) {
        case SerialIO::EvenParity: return Port::parity::even;
        case SerialIO::OddParity: return Port::parity::odd;
        default: return Port::parity::none;
    }
}

// Values outside the enumeration run the line without flow control.
Port::flow_control::type flowControlOf(SerialIO::FlowControl flowControl) {
    switch (flowControl) {
        case SerialIO::HardwareControl: return Port::flow_control::hardware;
        case SerialIO::SoftwareControl: return Port::flow_control::software;
        default: return Port::flow_control::none;
    }
}

// The exception for 1.5 stop bits travels through applySettings to doOpen and fails the open. A
// value outside the enumeration gets one stop bit, although the log calls it "Unknown".
Port::stop_bits::type stopBitsOf(SerialIO::StopBits stopBits) {
    switch (stopBits) {
        case SerialIO::TwoStop: return Port::stop_bits::two;
        // A POSIX line has one or two stop bits; running 1.5 as either would garble every frame.
        case SerialIO::OneAndHalfStop: throw std::invalid_argument("1.5 stop bits are not supported by this system");
        default: return Port::stop_bits::one;
    }
}

// Turns asio's error code into an exception, so that applySettings stops at the first option the
// port refuses.
template <class Option>
void setOn(asio::serial_port& port, const Option& option) {
    boost::system::error_code error;
    port.set_option(option, error);
    if (error) throw boost::system::system_error(error, "set_option");
}

}  // namespace

SerialIO::SerialIO(const std::string& portName, std::uint32_t baudRate, std::uint32_t characterSize,
                   StopBits stopBits, Parity parity, FlowControl flowControl)
    : ASIOLayer(getLogger(fmt::format("SerialIO_{}", fmt::ptr(this))), (logFlags() & log_flag::unmergedTrace) == 0),
      path_(portPath(portName)),
      baudRate_(baudRate),
      characterSize_(characterSize),
      stopBits_(stopBits),
      parity_(parity),
      flowControl_(flowControl) {}

// Closing has to happen here: once this destructor is done, a virtual call from the base no longer
// reaches this class's doClose.
SerialIO::~SerialIO() { close(); }

std::string SerialIO::portPath(const std::string& portName) {
    const std::string_view prefix = "COM";
    if (portName.starts_with(prefix)) {
        const char* first = portName.data() + prefix.size();
        const char* last = portName.data() + portName.size();
        unsigned number = 0;
        auto [end, error] = std::from_chars(first, last, number);
        // "COM3" gives /dev/ttyS2. Trailing text ("COM3x"), a missing number or one too large for
        // unsigned leaves the name unchanged, and so does "COM0", whose number - 1 would wrap
        // around.
        if (error == std::errc() && end == last && first != last && number >= 1)
            return "/dev/ttyS" + std::to_string(number - 1);
    }
    return portName;
}

bool SerialIO::hasOption(const std::string& name) const { return name == "baudrate"; }

int SerialIO::getOption(const std::string& name) const {
    return name == "baudrate" ? static_cast<int>(baudRate_) : 0;
}

void SerialIO::setOption(const std::string& name, int value) {
    logger()->info("set option {} = {}", name, value);
    if (name != "baudrate") {
        logger()->error("unknown option {}", name);
        return;
    }
    // Stored before it is applied, so the next open uses the new rate even if applying it now
    // fails.
    baudRate_ = static_cast<std::uint32_t>(value);
    try {
        applyBaudRate();
    } catch (const std::exception& e) {
        logger()->error("{}", failureText(e));
    }
}

bool SerialIO::doOpen() {
    logger()->info("port: {}, baudrate: {}, stop bits: {}, parity {}, flow control: {}", path_, baudRate_,
                   nameOf(stopBitsNames, stopBits_), nameOf(parityNames, parity_),
                   nameOf(flowControlNames, flowControl_));
    try {
        stream().open(path_);
        // The lock comes before the settings, so that a port whose lock another holder has is not
        // reconfigured under it.
        lockPort();
        applySettings();
        return true;
    } catch (const std::exception& e) {
        logger()->error("{}", failureText(e));
        // A port that is not fully set up is released, so that the next open can succeed.
        doClose();
        return false;
    }
}

// Exclusive like a COM port. TIOCEXCL keeps other programs from opening the device; the
// lock also holds against a privileged process, which TIOCEXCL lets through, and tells
// whether the exclusive mode is ours to lift again.
void SerialIO::lockPort() {
    const int fd = stream().native_handle();
    // LOCK_NB makes a held lock fail at once instead of blocking the open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error(fmt::format("port {} is already in use", path_));
    // Set only once the lock is ours: after a failed flock, doClose must not lift the exclusive
    // mode of the real holder.
    holdsPort_ = true;
    if (::ioctl(fd, TIOCEXCL) != 0)
        throw boost::system::system_error(errno, boost::system::system_category(), "exclusive open");
}

void SerialIO::doClose() {
    try {
        // The exclusive mode belongs to the terminal, not to this descriptor, and lifting it needs
        // the descriptor, so this precedes the close. Closing then drops the flock.
        if (holdsPort_ && stream().is_open()) ::ioctl(stream().native_handle(), TIOCNXCL);
        holdsPort_ = false;
        stream().close();
    } catch (const std::exception& e) {
        logger()->error("{}", failureText(e));
    }
}

void SerialIO::applyBaudRate() {
    boost::system::error_code error;
    stream().set_option(Port::baud_rate(baudRate_), error);
    // Asio reports a rate it has no termios constant for as invalid_argument; this case gets a
    // message naming the rate.
    if (error == asio::error::invalid_argument)
        throw std::invalid_argument(fmt::format("baud rate {} is not supported by this system", baudRate_));
    if (error) throw boost::system::system_error(error, "set_option");
}

void SerialIO::applySettings() {
    applyBaudRate();
    setOn(stream(), Port::parity(parityOf(parity_)));
    setOn(stream(), Port::stop_bits(stopBitsOf(stopBits_)));
    setOn(stream(), Port::flow_control(flowControlOf(flowControl_)));
    // Asio's character_size accepts 5 to 8 bits and throws for other values, which fails the open
    // like a refused option.
    setOn(stream(), Port::character_size(characterSize_));
}

}  // namespace ventrix
