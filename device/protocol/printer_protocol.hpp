#pragma once
// The one door through which every register command passes.
//
// A printer protocol owns the byte transport of one device connection, knows whether the link
// is up, and runs one exchange at a time behind its recursive mutex: the command writes itself
// into the exchange's byte stream, the framing (a subclass) moves the bytes and brings the
// answer back into the same stream, and the answer is decoded into the command's record.
// No transport, framing or deadline failure leaves `send` as an exception: each becomes a
// result code in the returned record.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "device/protocol/base_command.hpp"
#include "device/protocol/base_response.hpp"
#include "device/protocol/byte_stream.hpp"
#include "device/protocol/command_context.hpp"
#include "device/protocol/command_scope.hpp"
#include "device/protocol/command_timeouts.hpp"
#include "device/protocol/exceptions.hpp"
#include "tools/io/io_layer.hpp"
#include "tools/log/secret_bytes.hpp"

namespace spdlog {
class logger;
}

namespace orvanta {

class DeviceContext;

// Marks the secret bytes of a request frame (its passwords) for as long as it lives, so that
// the byte trace of the write shows them as "**". A frame rarely holds more than one secret;
// the few slots cover that without touching the heap.
class SecretMarks {
public:
    SecretMarks() = default;
    SecretMarks(const SecretMarks&) = delete;
    SecretMarks& operator=(const SecretMarks&) = delete;

    void mark(const std::uint8_t* data, std::size_t size);

private:
    std::array<std::optional<ventrix::SecretBytes>, 4> slots_;
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<ventrix::SecretBytes>> more_;
};

class PrinterProtocol {
public:
    using Lock = std::unique_lock<std::recursive_mutex>;
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    virtual ~PrinterProtocol();
    PrinterProtocol(const PrinterProtocol&) = delete;
    PrinterProtocol& operator=(const PrinterProtocol&) = delete;

    // Opens the link when it is down; true when connected afterwards.
    bool connect();
    void disconnect();
    // Connected = there is a transport and it is open.
    void updateConnectionState();
    // Safe from any thread (the OFD sender asks while others exchange).
    bool isConnected() const { return connected_.load(std::memory_order_acquire); }

    // The protocol's recursive mutex, locked: for callers whose exchanges must not interleave.
    Lock lock() { return Lock(mutex_); }
    // Not owned; set once by the device object.
    void setDeviceContext(DeviceContext* device) { context_.device = device; }
    const CommandContext& context() const { return context_; }

    // Sends `command` and decodes its answer as `Response`. The result is -1 (not connected,
    // or the exchange failed), 51 (not valid for this device, or too long for the framing),
    // the code of a caught BadCommandResultException, or what the decoder read.
    template <class Response>
    Response send(const BaseCommand& command);
    // Sends a command built beforehand (a renderer's command list) and reads only the common
    // part of its answer. Results as `send`; an answer that cannot be decoded gives the
    // decoder's code instead of an exception, so a list runner sees every outcome as a code.
    BaseResponse sendPrepared(const BaseCommand& command);
    // The application begins a call of its own (one operation, whatever number of commands it
    // sends): a framing that keeps the answers of a failed call for its repeat learns here
    // where one call ends and the next begins. The byte framing keeps nothing.
    virtual void beginCall() {}

    // The most command bytes (code, password, arguments) one frame of this framing carries:
    // a longer command is refused with 51 before anything goes out.
    virtual std::size_t largestCommand() const = 0;

    std::chrono::milliseconds timeout() const { return timeout_; }
    void setTimeout(std::chrono::milliseconds value);
    // The command's own timeout from ORVANTA_CMD_TIMEOUTS, else the protocol timeout.
    std::chrono::milliseconds getCommandTimeout(std::uint16_t code) const;

    const CommandStatistics& statistics() const { return statistics_; }
    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }
    ventrix::IoLayer* transport() const { return transport_.get(); }

protected:
    PrinterProtocol(std::unique_ptr<ventrix::IoLayer> transport, std::shared_ptr<spdlog::logger> logger,
                    std::uint32_t bufferSize, std::uint32_t protocolKind);

    // Opens the transport and brings the link into step within the protocol timeout.
    virtual bool open() = 0;
    // Runs after a successful open, with the lock held.
    virtual void onConnected();
    virtual void close();
    // Frames and sends the request and reads the answer into the record's stream:
    // 0 answer arrived (stream positioned at its first data byte), -1 failed, 51 refused.
    virtual int transfer(const BaseCommand& command, CommandScope& scope) = 0;

    ventrix::IoLayer& io() { return *transport_; }
    std::uint32_t bufferSize() const { return bufferSize_; }

    // The exchange's byte stream: one buffer per protocol, reused by every exchange. A nested
    // exchange on the same thread (only possible through a re-entrant caller) gets a buffer
    // of its own so that it never overwrites the answer of the outer one.
    class ExchangeStream {
    public:
        explicit ExchangeStream(PrinterProtocol& protocol);
        ~ExchangeStream();
        ExchangeStream(const ExchangeStream&) = delete;
        ExchangeStream& operator=(const ExchangeStream&) = delete;
        ByteStream& get() { return *stream_; }

    private:
        PrinterProtocol& protocol_;
        std::unique_ptr<ByteStream> nested_;
        ByteStream* stream_;
    };

private:
    friend class CommandScope;

    // Writes the exchange line and counts the exchange (CommandScope's end).
    void recordExchange(const BaseCommand& command, std::int32_t result, std::int64_t elapsedMs);
    // The line of a command that is not sent because the link is down: the caller sees only -1.
    void refuseUnconnected(const BaseCommand& command);
    int runTransfer(const BaseCommand& command, CommandScope& scope, BaseResponse& answer);

    std::unique_ptr<ventrix::IoLayer> transport_;
    CommandContext context_;
    std::atomic<bool> connected_{false};
    std::recursive_mutex mutex_;
    CommandStatistics statistics_;
    std::uint32_t bufferSize_;
    std::shared_ptr<spdlog::logger> logger_;
    std::chrono::milliseconds timeout_{defaultTimeout};
    CommandTimeouts commandTimeouts_;
    ByteStream exchangeStream_;
    bool exchangeStreamInUse_ = false;
};

template <class Response>
Response PrinterProtocol::send(const BaseCommand& command) {
    Lock guard(mutex_);
    Response answer;
    answer.result = kResultIoError;
    answer.command = command.code();
    ExchangeStream exchange(*this);
    ByteStream& stream = exchange.get();
    stream.reset(false);
    CommandScope scope(command, *this, answer, getCommandTimeout(command.code()), stream);
    if (!isConnected()) {
        refuseUnconnected(command);
        return answer;
    }
    if (runTransfer(command, scope, answer) != 0) return answer;
    try {
        answer = decodeAnswer<Response>(stream, command);
    } catch (const Exception& e) {
        scope.failDecoding(e.code());
        throw;
    } catch (...) {
        scope.failDecoding(kResultProtocolError);
        throw;
    }
    return answer;
}

}  // namespace orvanta
