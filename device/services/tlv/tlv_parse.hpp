#pragma once
// Typed values from the TLV bytes of a fiscal document.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/services/tlv/tag_info.hpp"
#include "device/services/tlv/tlv_values.hpp"

namespace orvanta::tlv {

using TagLookup = std::function<const TagInfo&(std::uint16_t tag)>;

// STLVs nest at most this deep; the data format itself nests three.
inline constexpr std::uint32_t kMaxStlvDepth = 16;

// The requisites of `length` bytes, in order, each of the class its tag's type gives and of
// level `depth` (callers pass 1), an STLV's children one level below it. 1 to 3 bytes left at
// the end are ignored. A value past the end, a bit mask of another length than its 1 or 4
// bytes, or an STLV below level 16 fails with OutOfRangeException; a tag `lookup` does not
// know fails as `lookup` does. Nothing of a failed parse is returned.
TlvList parseTLV(const std::uint8_t* data, std::size_t length, std::uint32_t depth, const TagLookup& lookup);

}  // namespace orvanta::tlv
