#pragma once
// The byte stream of one connection, whatever carries it (socket, pseudo-terminal, TLS).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "emulator/session/line_speed.hpp"

namespace orvanta::emulator {

// A one-way latch that wakes every wait of the emulator when it stops.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void trigger();
    bool triggered() const;
    // Sleeps up to `duration`; false when the signal came first.
    bool sleepFor(std::chrono::milliseconds duration) const;
    int fd() const { return fd_; }

private:
    int fd_;
};

class Link {
public:
    enum class ReadStatus { Data, Timeout, Closed };

    virtual ~Link() = default;
    // Waits up to `timeout` for bytes; `got` is set on Data.
    virtual ReadStatus read(std::uint8_t* data, std::size_t size, std::size_t& got,
                            std::chrono::milliseconds timeout) = 0;
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
    // Ends the connection; later reads report Closed.
    virtual void close() = 0;
    // False for a link that outlives its sessions (a pseudo-terminal): close() does nothing.
    virtual bool closable() const { return true; }
    // Drops the line as a register losing it does, whatever carries it; later reads report
    // Closed. A connection closes; a line that outlives its sessions is gone for good.
    virtual void hangUp() { close(); }
    // The host has closed its end (what is still unread came before that): a connection that
    // can tell; a line that outlives its sessions never closes.
    virtual bool hostClosed() const { return false; }
};

// A socket or a pseudo-terminal master, woken by the stop signal.
class FdLink : public Link {
public:
    enum class Kind { Socket, Terminal };

    // Takes the descriptor over when `owned`.
    FdLink(int fd, Kind kind, const StopSignal& stop, bool owned);
    ~FdLink() override;

    ReadStatus read(std::uint8_t* data, std::size_t size, std::size_t& got,
                    std::chrono::milliseconds timeout) override;
    bool write(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    bool closable() const override { return kind_ == Kind::Socket; }
    void hangUp() override;
    bool hostClosed() const override;

    // From now on, what arrives while the line runs at another speed is read and dropped,
    // and the wait for data goes on as if nothing had come.
    void requireSpeed(LineSpeed speed) { speed_ = speed; }
    // The slave side of the pseudo-terminal that the emulator holds open: a hang-up first
    // lets the host read what was sent, which the hang-up would otherwise throw away.
    void holdsSlave(int slave) { slave_ = slave; }

private:
    int fd_;
    Kind kind_;
    const StopSignal& stop_;
    bool owned_;
    bool closed_ = false;
    std::optional<LineSpeed> speed_;
    int slave_ = -1;
};

}  // namespace orvanta::emulator
