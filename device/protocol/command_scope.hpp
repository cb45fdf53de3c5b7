#pragma once
// The record of one exchange: what is sent, what comes back, and against which deadline.
//
// The send template makes one on its stack for every command; the V2 framing also makes one
// for its synchronisation packet. When the record ends it writes the exchange line and counts
// the exchange, both only when the log-flag word asks for them.
#include <chrono>
#include <cstdint>

#include "device/protocol/deadline.hpp"

namespace orvanta {

class BaseCommand;
struct BaseResponse;
class ByteStream;
class PrinterProtocol;

// Running counts of the exchanges of one protocol object, never reset.
struct CommandStatistics {
    double mean = 0;              // mean exchange time in ms over the timed exchanges
    std::int64_t last = 0;        // time of the last exchange in ms
    std::uint64_t total = 0;      // exchanges counted
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::int64_t wholeMean = 0;   // the mean to the nearest whole ms, halves away from zero
    std::uint64_t samples = 0;    // exchanges that gave a time sample (those with a result >= 0)

    // Counts one exchange with `result` that took `elapsedMs`. A negative result is a failure
    // of the link, not an answer, so its time is left out of the mean.
    void count(std::int32_t result, std::int64_t elapsedMs);
    void addSample(std::int64_t elapsedMs);
};

class CommandScope {
public:
    CommandScope(const BaseCommand& command, PrinterProtocol& protocol, BaseResponse& answer,
                 std::chrono::milliseconds timeout, ByteStream& stream);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    ByteStream& stream() const { return *stream_; }
    const Deadline& deadline() const { return deadline_; }
    bool expired() const { return deadline_.expired(); }
    const BaseCommand& command() const { return *command_; }

    // The answer could not be decoded: the exchange is logged and counted with `code`
    // instead of the result the transfer gave.
    void failDecoding(std::int32_t code) { decodeFailure_ = code; hasDecodeFailure_ = true; }

private:
    const BaseCommand* command_;
    PrinterProtocol* protocol_;
    BaseResponse* answer_;
    Deadline deadline_;
    ByteStream* stream_;
    std::int32_t decodeFailure_ = 0;
    bool hasDecodeFailure_ = false;
};

}  // namespace orvanta
