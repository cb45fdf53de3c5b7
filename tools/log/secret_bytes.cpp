#include "tools/log/secret_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/codepage/hex_text.hpp"

namespace ventrix {
namespace {

struct Range {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Guards nest (a frame inside a frame); they are few, so a small vector beats any index.
thread_local std::vector<Range> secretRanges;
thread_local std::vector<const SecretFinder*> secretFinders;

template <class Entry>
void forget(std::vector<Entry>& entries, const auto& same) {
    auto it = std::find_if(entries.rbegin(), entries.rend(), same);
    if (it != entries.rend()) entries.erase(std::next(it).base());
}

// The part of [begin, end) that may hold secret bytes: from the first to the last byte that
// a marked range or a finder's region covers; empty (first == last) for most dumps, which
// hold none. Only the bytes of that part are asked about one by one.
Range mayBeSecret(const std::uint8_t* begin, const std::uint8_t* end) {
    Range part{end, begin};
    const auto widen = [&](const std::uint8_t* from, const std::uint8_t* to) {
        if (from >= end || to <= begin) return;
        part.begin = std::min(part.begin, std::max(from, begin));
        part.end = std::max(part.end, std::min(to, end));
    };
    for (const Range& r : secretRanges) widen(r.begin, r.end);
    for (const SecretFinder* f : secretFinders) widen(f->regionBegin(), f->regionEnd());
    return part.begin < part.end ? part : Range{begin, begin};
}

}  // namespace

SecretBytes::SecretBytes(const void* data, std::size_t size)
    : begin_(static_cast<const std::uint8_t*>(data)), end_(begin_ + size) {
    secretRanges.push_back({begin_, end_});
}

SecretBytes::~SecretBytes() {
    forget(secretRanges, [this](const Range& r) { return r.begin == begin_ && r.end == end_; });
}

SecretFinder::SecretFinder(const void* region, std::size_t size)
    : begin_(static_cast<const std::uint8_t*>(region)), end_(begin_ + size) {
    secretFinders.push_back(this);
}

SecretFinder::~SecretFinder() {
    forget(secretFinders, [this](const SecretFinder* f) { return f == this; });
}

bool isSecretByte(const void* p) {
    auto b = static_cast<const std::uint8_t*>(p);
    return std::any_of(secretRanges.begin(), secretRanges.end(),
                       [b](const Range& r) { return b >= r.begin && b < r.end; }) ||
           std::any_of(secretFinders.begin(), secretFinders.end(),
                       [b](const SecretFinder* f) { return f->covers(b) && f->isSecret(b); });
}

void appendSecretAwareHex(std::string& out, const std::uint8_t* data, std::size_t size, std::string_view separator) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (size == 0) return;
    const std::size_t at = out.size();
    const std::size_t step = 2 + separator.size();
    out.resize(at + size * step - separator.size());
    char* const first = out.data() + at;
    if (separator == " ") {
        writeSpacedHex(data, size, first);
    } else {
        char* o = first;
        for (std::size_t i = 0; i < size; ++i, o += step) {
            o[0] = digits[data[i] >> 4];
            o[1] = digits[data[i] & 0x0F];
            if (i + 1 < size) std::memcpy(o + 2, separator.data(), separator.size());
        }
    }
    // The secret bytes are written over, in ascending order as the finders expect.
    const Range part = mayBeSecret(data, data + size);
    for (const std::uint8_t* p = part.begin; p < part.end; ++p) {
        if (isSecretByte(p)) {
            char* pair = first + static_cast<std::size_t>(p - data) * step;
            pair[0] = pair[1] = '*';
        }
    }
}

std::string secretAwareHex(const std::uint8_t* data, std::size_t size, const char* separator) {
    std::string out;
    appendSecretAwareHex(out, data, size, separator);
    return out;
}

}  // namespace ventrix
