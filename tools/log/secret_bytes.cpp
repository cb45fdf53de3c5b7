#include "tools/log/secret_bytes.hpp"

#include <algorithm>
#include <vector>

namespace ventrix {
namespace {

struct Range {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Guards nest (a frame inside a frame); they are few, so a small vector beats any index.
thread_local std::vector<Range> secretRanges;

}  // namespace

SecretBytes::SecretBytes(const void* data, std::size_t size)
    : begin_(static_cast<const std::uint8_t*>(data)), end_(begin_ + size) {
    secretRanges.push_back({begin_, end_});
}

SecretBytes::~SecretBytes() {
    auto it = std::find_if(secretRanges.rbegin(), secretRanges.rend(),
                           [this](const Range& r) { return r.begin == begin_ && r.end == end_; });
    if (it != secretRanges.rend()) secretRanges.erase(std::next(it).base());
}

bool isSecretByte(const void* p) {
    auto b = static_cast<const std::uint8_t*>(p);
    return std::any_of(secretRanges.begin(), secretRanges.end(),
                       [b](const Range& r) { return b >= r.begin && b < r.end; });
}

std::string secretAwareHex(const std::uint8_t* data, std::size_t size, const char* separator) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    std::string_view sep(separator);
    out.reserve(size * (2 + sep.size()));
    for (std::size_t i = 0; i < size; ++i) {
        if (i) out += sep;
        if (isSecretByte(data + i)) {
            out += "**";
        } else {
            out += digits[data[i] >> 4];
            out += digits[data[i] & 0x0F];
        }
    }
    return out;
}

}  // namespace ventrix
