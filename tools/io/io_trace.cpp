#include "tools/io/io_trace.hpp"

#include <cctype>
#include <string_view>

#include <spdlog/spdlog.h>

#include "tools/log/secret_bytes.hpp"

namespace ventrix {
namespace {

constexpr std::string_view prefixOf(IoTrace::Direction direction) {
    return direction == IoTrace::Read ? "<- " : "-> ";
}

std::string_view withoutTrailingSpace(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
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

    if (!traceIo || !logger.should_log(spdlog::level::debug)) return;

    std::string text;
    if (result > 0) {
        text = secretAwareHex(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(result));
    } else if (result < 0) {
        text = "FAIL ";
    }

    if (!mergeTrace) {
        logger.debug("{}{}", prefixOf(direction), withoutTrailingSpace(text));
        return;
    }
    const Direction other = direction == Read ? Write : Read;
    if (lastDirection_ == other && !pending(other).empty()) flushPending(logger, other);
    if (result > 0 && static_cast<std::size_t>(result) == requested) {
        logger.debug("{}{}", prefixOf(direction), withoutTrailingSpace(text));
    } else {
        pending(direction) += text;
    }
}

void IoTrace::flushPending(spdlog::logger& logger, Direction direction) {
    std::string& text = pending(direction);
    logger.debug("{}{}", prefixOf(direction), withoutTrailingSpace(text));
    text.clear();
}

}  // namespace ventrix
