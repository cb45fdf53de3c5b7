#include "tools/log/log_text.hpp"

#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "tools/codepage/code_pages.hpp"

namespace ventrix {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = kOnes * 0x80;

bool plainAscii(unsigned char byte) noexcept { return byte >= 0x20 && byte < 0x7F; }

// How many bytes of printable ASCII `text` starts with, eight at a time: a word holds none
// but printable ASCII when no byte is below 0x20, none is 0x7F and no high bit is set.
std::size_t asciiRun(const unsigned char* text, std::size_t size) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        const std::uint64_t below = (word - kOnes * 0x20) & ~word;
        const std::uint64_t del = (word & ~kHighs) + kOnes;
        if ((below | del | word) & kHighs) break;
    }
    while (i < size && plainAscii(text[i])) ++i;
    return i;
}

}  // namespace

std::size_t plainLogTextSize(std::string_view text) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = asciiRun(bytes, size);
    while (i < size && bytes[i] >= 0x80) {
        const std::size_t length = utf8CharacterLength(text, i);
        if (length == 0) break;
        i += length;
        i += asciiRun(bytes + i, size - i);
    }
    return i;
}

std::size_t characterCut(std::string_view text, std::size_t limit) noexcept {
    if (text.size() <= limit) return text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // A character takes at most four bytes, so the one the limit may fall in starts at most
    // three bytes before it, at the nearest byte that is no continuation byte. Nothing before
    // can take that byte into a character of its own.
    for (std::size_t at = limit; at > 0 && limit - at < 3;) {
        if ((bytes[--at] & 0xC0) == 0x80) continue;
        return bytes[at] >= 0xC0 && at + utf8CharacterLength(text, at) > limit ? at : limit;
    }
    return limit;
}

std::size_t appendLogText(spdlog::memory_buf_t& out, std::string_view text, std::size_t room) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        // No further than the room and one character more: enough to tell whether the run
        // goes on past it, without reading the rest of a long text.
        const std::size_t plain = plainLogTextSize(rest.substr(0, room + 4));
        if (plain > 0) {
            const std::size_t shown = plain <= room ? plain : characterCut(rest.substr(0, plain), room);
            out.append(rest.data(), rest.data() + shown);
            i += shown;
            room -= shown;
            if (shown < plain) return i;
            continue;
        }
        if (room < 4) return i;
        const char escaped[4] = {'\\', 'x', kHex[bytes[i] >> 4], kHex[bytes[i] & 0xF]};
        out.append(escaped, escaped + 4);
        room -= 4;
        ++i;
    }
    return i;
}

void appendLogMessage(spdlog::memory_buf_t& out, std::string_view text, std::size_t limit) {
    const std::size_t start = out.size();
    if (appendLogText(out, text, limit) == text.size()) return;
    // Too long: again, leaving room for the note of how long it was.
    const auto note = fmt::format("... ({} bytes)", text.size());
    out.resize(start);
    appendLogText(out, text, limit > note.size() ? limit - note.size() : 0);
    out.append(note.data(), note.data() + note.size());
}

std::string logText(std::string_view text) {
    spdlog::memory_buf_t out;
    appendLogText(out, text, text.size() * 4);
    return std::string(out.data(), out.size());
}

}  // namespace ventrix
