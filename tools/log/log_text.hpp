#pragma once
// What of a text a log line may carry. A line's message and its logger's name come from
// anywhere (an application's property, a file name, a connection URI, the register's answer),
// yet every line stays one line of valid UTF-8 of bounded length: a byte that would end the
// line or forge the start of another (CR, LF, every other C0 byte and DEL) and a byte that is
// no part of a valid UTF-8 character are written as \xNN, and a text longer than its room is
// cut at a character.
//
// Plain printable ASCII is the common case and is found eight bytes at a time; only a text
// with something else in it is walked character by character.
#include <cstddef>
#include <string>
#include <string_view>

#include <spdlog/common.h>

namespace ventrix {

// The most bytes a line's message takes, its "... (N bytes)" included.
inline constexpr std::size_t kLogMessageLimit = 64 * 1024;

// How many leading bytes of `text` a line carries unchanged: printable ASCII and whole, valid
// UTF-8 characters. Equal to the text's size when nothing in it needs showing.
std::size_t plainLogTextSize(std::string_view text) noexcept;

// Appends the shown form of `text` to `out` character by character while the next one fits
// in `room` bytes, and returns how many bytes of `text` that took: the whole size when all of
// it fitted. A \xNN is never split, nor a character.
std::size_t appendLogText(spdlog::memory_buf_t& out, std::string_view text, std::size_t room);

// Appends `text` as a line's message: whole when its shown form fits in `limit` bytes, else
// as much as fits with "... (N bytes)" after it, N the size of `text`, all within `limit`.
void appendLogMessage(spdlog::memory_buf_t& out, std::string_view text, std::size_t limit = kLogMessageLimit);

// The shown form of `text`, whole.
std::string logText(std::string_view text);

// The longest start of `text` of at most `limit` bytes that ends where a character ends: a
// cut never falls inside a valid UTF-8 character.
std::size_t characterCut(std::string_view text, std::size_t limit) noexcept;

}  // namespace ventrix
