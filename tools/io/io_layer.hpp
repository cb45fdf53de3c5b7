#pragma once
// The byte transport every register connection goes through.
//
// Layers above use the non-virtual `open`, `close`, `read`, `write` and `clearInput`, and the
// `readAll` / `writeAll` loops; a concrete transport implements `doOpen`, `doClose`, `readSome`
// and `writeSome` (pointer forms) and may replace the rest. Transfers never throw for a device
// error: a single transfer returns the byte count (0 included) or -1, an `All` form returns
// false. Every transfer is bounded by `timeout()`.
//
// A transport is used by one thread at a time; the one exception is `interrupt`, which another
// thread calls to end an open or a transfer under way.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/buffer.hpp>

#include "tools/io/io_trace.hpp"

namespace spdlog {
class logger;
}

namespace ventrix {

// Buffer lists of the scatter/gather forms: a pointer and a length each.
using ConstBufferList = std::vector<boost::asio::const_buffer>;
using MutableBufferList = std::vector<boost::asio::mutable_buffer>;

class IoLayer {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    virtual ~IoLayer();
    IoLayer(const IoLayer&) = delete;
    IoLayer& operator=(const IoLayer&) = delete;

    // Time limit of one transfer and of one open; never negative.
    virtual std::chrono::milliseconds timeout() const;
    // A negative value is stored as 0.
    virtual void setTimeout(std::chrono::milliseconds value);
    virtual bool isOpen() const;

    // Named integer settings of a transport (the serial one knows "baudrate").
    virtual bool hasOption(const std::string& name) const;
    virtual int getOption(const std::string& name) const;
    virtual void setOption(const std::string& name, int value);

    virtual bool isNetwork() const;

    // Opens once; true at once while open. Logs the timeout and the result. False once
    // interrupted.
    bool open();
    // Closes when open; does nothing otherwise.
    void close();

    // One transfer through the byte trace; -1 without touching the device when closed or
    // interrupted.
    std::int64_t read(void* data, std::size_t size);
    std::int64_t write(const void* data, std::size_t size);

    // From any thread: ends the open or transfer another thread has under way on this
    // transport as soon as the transport can, and refuses every open and transfer after it.
    // A transport that waits in the system (TCP) is woken at once; any other ends its current
    // step within its timeout. An interrupted transport stays so: its owner is done with it.
    void interrupt();
    bool interrupted() const noexcept { return interrupted_.load(); }

    // Drops what is waiting in the receive queue; true when nothing is left of it.
    bool clearInput();
    // True when received bytes wait to be read. Never waits itself.
    bool hasInput();

    // Single transfers: what moves within the timeout, 0 included, or -1. Not traced.
    virtual std::int64_t writeSome(const ConstBufferList& buffers);
    virtual std::int64_t writeSome(const void* data, std::size_t size) = 0;
    virtual std::int64_t readSome(const MutableBufferList& buffers);
    virtual std::int64_t readSome(void* data, std::size_t size) = 0;

    // Whole transfers: exactly the requested bytes within the timeout, or false. `done`
    // (may be null) receives the number of bytes moved on every exit.
    virtual bool writeAll(const ConstBufferList& buffers, std::size_t* done);
    virtual bool writeAll(const void* data, std::size_t size, std::size_t* done);
    virtual bool readAll(const MutableBufferList& buffers, std::size_t* done);
    virtual bool readAll(void* data, std::size_t size, std::size_t* done);

    // The machine's serial ports with a device behind them, as /dev paths in a stable order.
    static std::vector<std::string> listSerialPorts();
    // The same, read from another sysfs root than "/sys" (a fake tree in tests).
    static std::vector<std::string> listSerialPorts(const std::string& sysfsRoot);
    // Port names of the classic model are this prefix and the port number.
    static std::string comPortPrefix();

    // The transport a connection URI names; never null. Lives with the URI parser.
    static std::unique_ptr<IoLayer> createFromURI(const std::string& uri);

    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }

protected:
    // Sets the logger's level to debug: the byte trace writes at that level.
    IoLayer(std::shared_ptr<spdlog::logger> logger, bool mergeTrace, bool traceIo);

    virtual bool doOpen() = 0;
    virtual void doClose() = 0;
    // Nothing to clear by default.
    virtual bool doClearInput();
    // Nothing waits by default.
    virtual bool doHasInput();
    // Wakes what another thread waits for in this transport; called from that other thread,
    // after `interrupted()` turned true. Nothing to wake by default.
    virtual void doInterrupt();

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::chrono::milliseconds timeout_{defaultTimeout};
    bool open_ = false;
    std::atomic<bool> interrupted_{false};
    IoTrace trace_;
};

}  // namespace ventrix
