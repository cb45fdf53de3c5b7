/*
 * Turns little-endian tag, length, value bytes into owned, typed values. parseTLV walks the
 * records and passes each value to valueOf, which picks the class from the TagInfo the caller's
 * lookup returns. For an STLV, valueOf calls parseTLV again on the value bytes one level deeper,
 * so the two functions recurse into each other with the same lookup.
 */
#include "device/services/tlv/tlv_parse.hpp"

#include "device/protocol/exceptions.hpp"

namespace orvanta::tlv {

namespace {

// Table width and received length must agree: one byte for a tag of maxLength 4 is refused, not
// widened.
std::unique_ptr<AbstractTLV> bitMask(std::uint16_t tag, const TagInfo& info, const std::uint8_t* value, std::size_t length) {
    if (info.maxLength == 1 && length == 1) return std::make_unique<UintTLV<std::uint8_t, 0>>(tag, value[0]);
    if (info.maxLength == 4 && length == 4) {
        return std::make_unique<UintTLV<std::uint32_t, 0>>(tag, static_cast<std::uint32_t>(readLittleEndian(value, 4)));
    }
    throw OutOfRangeException("TLV bitset may only be 1 or 4 bytes length");
}

std::unique_ptr<AbstractTLV> valueOf(std::uint16_t tag, const TagInfo& info, const std::uint8_t* value, std::size_t length,
                                     std::uint32_t depth, const TagLookup& lookup) {
    // An empty value counts as 0; value[0] may then lie past the buffer.
    const std::uint8_t first = length > 0 ? value[0] : 0;
    switch (info.type) {
        case TagType::Stlv: {
            // An STLV at depth 16 still passes and its plain children get level 17; an STLV among
            // them stops here, which bounds the recursion.
            if (depth > kMaxStlvDepth) throw OutOfRangeException("tlv nesting deeper than 16 levels");
            auto stlv = std::make_unique<Stlv>(tag);
            for (auto& child : parseTLV(value, length, depth + 1, lookup)) stlv->add(std::move(child));
            return stlv;
        }
        case TagType::Byte:
            return std::make_unique<UintTLV<std::uint8_t, 0>>(tag, first);
        case TagType::Uint16:
            // Extra bytes are dropped: 01 02 03 gives 0x0201.
            return std::make_unique<UintTLV<std::uint16_t, 0>>(tag, static_cast<std::uint16_t>(readLittleEndian(value, length)));
        case TagType::Uint32:
            return std::make_unique<UintTLV<std::uint32_t, 0>>(tag, static_cast<std::uint32_t>(readLittleEndian(value, length)));
        case TagType::BitMask:
            return bitMask(tag, info, value, length);
        case TagType::Vln:
            return std::make_unique<VlnTlv>(tag, readLittleEndian(value, length));
        // 02 39 30 is point 2 and mantissa 0x3039 = 12345, shown as 123.45.
        case TagType::Fvln:
            // Mantissa and point as read, so the value keeps the precision it was stored with.
            return std::make_unique<FvlnTLV>(tag, length < 2 ? 0 : readLittleEndian(value + 1, length - 1), first);
        case TagType::UnixTime:
            return std::make_unique<UnixTimeTLV>(tag, static_cast<std::int64_t>(readLittleEndian(value, length)));
        case TagType::Text:
            return std::make_unique<StringTLV>(tag, reinterpret_cast<const char*>(value), length);
        case TagType::Bytes:
            return std::make_unique<ByteArrayTLV>(tag, Bytes(value, value + length));
    }
    throw OutOfRangeException("tag table names an unknown value type");
}

}  // namespace

TlvList parseTLV(const std::uint8_t* data, std::size_t length, std::uint32_t depth, const TagLookup& lookup) {
    // Checked up front so that an empty lookup fails even for an empty buffer.
    if (!lookup) throw std::bad_function_call();
    TlvList values;
    std::size_t pos = 0;
    while (pos + 4 <= length) {
        const auto tag = static_cast<std::uint16_t>(readLittleEndian(data + pos, 2));
        const std::size_t size = readLittleEndian(data + pos + 2, 2);
        // Tested before the lookup, so no value is read past the end.
        if (pos + 4 + size > length) throw OutOfRangeException("tlv data less then expected");
        auto value = valueOf(tag, lookup(tag), data + pos + 4, size, depth, lookup);
        value->setLevel(depth);
        values.push_back(std::move(value));
        pos += 4 + size;
    }
    return values;
}

}  // namespace orvanta::tlv
