#pragma once
// The byte trace of a transport: every transfer through `IoLayer::read` and `write` as a line
// of hexadecimal text at debug level ("<- 06 15", "-> 02 05 13"). Bytes marked secret on the
// writing thread show as "**".
//
// In merge mode, short transfers (partial, empty, failed) of one direction are collected and
// logged as one line when a transfer of the other direction comes; a transfer that moved all
// it was asked for is logged at once on its own line.
#include <cstddef>
#include <cstdint>
#include <string>

namespace spdlog {
class logger;
}

namespace ventrix {

class IoTrace {
public:
    enum Direction : std::int32_t { Read = 0, Write = 1 };

    IoTrace(bool mergeTrace, bool traceIo) : mergeTrace(mergeTrace), traceIo(traceIo) {}

    // One transfer of `requested` bytes that returned `result` with its bytes at `data`.
    // The text is made only when it will be written or kept.
    void record(spdlog::logger& logger, Direction direction, std::int64_t result,
                std::size_t requested, const void* data);

    Direction lastDirection() const { return lastDirection_; }

    const bool mergeTrace;
    const bool traceIo;

private:
    std::string& pending(Direction direction) { return direction == Read ? readPending_ : writePending_; }
    void flushPending(spdlog::logger& logger, Direction direction);
    void writeLine(spdlog::logger& logger, Direction direction, const std::uint8_t* data, std::int64_t result);
    static void log(spdlog::logger& logger, const std::string& line, std::size_t textStart);
    static void appendText(std::string& out, const std::uint8_t* data, std::int64_t result);

    // The line being logged, kept so that its room is reused from one transfer to the next.
    std::string line_;
    std::string readPending_;
    std::string writePending_;
    Direction lastDirection_ = Read;
};

}  // namespace ventrix
