#pragma once
// TLV data written out byte by byte, as the archive tests expect it: independent of the
// driver's own encoders.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orvanta::test {

using Bytes = std::vector<std::uint8_t>;

inline void le16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void le32(Bytes& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

inline Bytes number32(std::uint32_t v) {
    Bytes out;
    le32(out, v);
    return out;
}

inline Bytes tlvBytes(std::uint16_t tag, const Bytes& value) {
    Bytes out;
    le16(out, tag);
    le16(out, static_cast<std::uint32_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace orvanta::test
