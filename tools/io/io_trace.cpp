#include "tools/io/io_trace.hpp"

#include <cctype>
#include <string_view>

#include <spdlog/spdlog.h>

#include "tools/log/logger.hpp"
#include "tools/log/secret_bytes.hpp"

namespace ventrix {
namespace {

constexpr std::string_view prefixOf(IoTrace::Direction direction) {
    return direction == IoTrace::Read ? "<- " : "-> ";
}

}  // namespace

void IoTrace::record(spdlog::logger& logger, Direction direction, std::int64_t result,
                     std::size_t requested, const void* data) {
    // The direction follows every transfer, traced or not, and also when making the text throws.
    struct FollowDirection {
        Direction& last;
        Direction now;
        ~FollowDirection() { last = now; }
    } follow{lastDirection_, direction};

    // No hex is made for a line that no sink writes.
    if (!traceIo || !lineWritten(logger, spdlog::level::debug)) return;

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!mergeTrace) {
        writeLine(logger, direction, bytes, result);
        return;
    }
    const Direction other = direction == Read ? Write : Read;
    if (lastDirection_ == other && !pending(other).empty()) flushPending(logger, other);
    if (result > 0 && static_cast<std::size_t>(result) == requested) {
        writeLine(logger, direction, bytes, result);
    } else if (result != 0) {
        // Pending text is kept behind its prefix, ready to be logged as it stands; a transfer
        // that moved nothing adds no text.
        std::string& text = pending(direction);
        if (text.empty()) text.assign(prefixOf(direction));
        appendText(text, bytes, result);
    }
}

void IoTrace::appendText(std::string& out, const std::uint8_t* data, std::int64_t result) {
    if (result > 0) {
        appendSecretAwareHex(out, data, static_cast<std::size_t>(result));
    } else if (result < 0) {
        out += "FAIL ";
    }
}

// The hex goes straight into the line, which is handed to the logger as it is: no text of its
// own per transfer, and no second formatting of the bytes.
void IoTrace::writeLine(spdlog::logger& logger, Direction direction, const std::uint8_t* data, std::int64_t result) {
    line_.assign(prefixOf(direction));
    const std::size_t textStart = line_.size();
    appendText(line_, data, result);
    log(logger, line_, textStart);
}

void IoTrace::flushPending(spdlog::logger& logger, Direction direction) {
    std::string& text = pending(direction);
    log(logger, text, prefixOf(direction).size());
    text.clear();
}

void IoTrace::log(spdlog::logger& logger, const std::string& line, std::size_t textStart) {
    // Trailing white space of the text goes; the prefix keeps its blank.
    std::size_t end = line.size();
    while (end > textStart && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    logger.log(spdlog::level::debug, spdlog::string_view_t(line.data(), end));
}

}  // namespace ventrix
