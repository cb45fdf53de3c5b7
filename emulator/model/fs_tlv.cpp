/*
 * Builds and walks TLV byte strings. The writers append blocks to the caller's buffer, and the
 * search steps from block to block by the size tlvBlockSize reports, so it sees top-level tags
 * only.
 */
#include "emulator/model/fs_tlv.hpp"

namespace orvanta::emulator {

void putTlv(Bytes& out, std::uint16_t tag, const Bytes& value) {
    auto size = static_cast<std::uint16_t>(value.size());
    out.push_back(static_cast<std::uint8_t>(tag));
    out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.insert(out.end(), value.begin(), value.end());
}

void putTlvNumber(Bytes& out, std::uint16_t tag, std::uint64_t value, std::size_t size) {
    putTlv(out, tag, ByteWriter().unsignedOf(value, size).take());
}

std::size_t tlvBlockSize(const Bytes& data, std::size_t offset) {
    std::size_t left = data.size() - offset;
    if (left < 4) return left;
    // Length bytes 02 01 give 258, so a whole block takes 262 bytes.
    std::size_t length = data[offset + 2] | static_cast<std::size_t>(data[offset + 3]) << 8;
    return 4 + length <= left ? 4 + length : left;
}

bool findTlv(const Bytes& data, std::uint16_t tag, Bytes& block) {
    for (std::size_t at = 0; at < data.size();) {
        std::size_t size = tlvBlockSize(data, at);
        // A tail shorter than a header has no complete tag to compare, so it is stepped over,
        // which also ends the loop.
        if (size >= 4 && (data[at] | data[at + 1] << 8) == tag) {
            block.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + size));
            return true;
        }
        at += size;
    }
    return false;
}

}  // namespace orvanta::emulator
