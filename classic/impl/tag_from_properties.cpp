// One requisite described by the tag properties: TagNumber, TagType and the value property the
// type names. Every value is range-checked against its type's field before anything is built,
// so a value that does not fit fails with -9 and the property's name instead of being cut.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "classic/impl/tag_from_properties.hpp"

#include <limits>

#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "tools/codepage/hex_text.hpp"

namespace {

using Impl = classic_interface::Impl;
using orvanta::tlv::AbstractTLV;
using Built = std::unique_ptr<AbstractTLV>;

constexpr std::int32_t kHexText = 1;
constexpr double kFvlnUpper = 999999.999999;
constexpr double kFvlnScale = 1000000.0;
constexpr std::uint8_t kFvlnPoint = 6;

template <class T>
Built unsignedOf(const Impl& impl, std::uint16_t tag) {
    const auto value = static_cast<std::uint64_t>(impl.TagValueInt.get());
    if (value > std::numeric_limits<T>::max()) orvanta::throwInvalidProperty(impl.TagValueInt.name());
    return std::make_unique<orvanta::tlv::UintTLV<T, 0>>(tag, static_cast<T>(value));
}

Built vlnOf(const Impl& impl, std::uint16_t tag) {
    const std::int64_t value = orvanta::checkedInt64Property(impl.TagValueInt, impl.TagValueInt.name());
    return std::make_unique<orvanta::tlv::VlnTlv>(tag, static_cast<std::uint64_t>(value));
}

Built fvlnOf(const Impl& impl, std::uint16_t tag) {
    const double value = orvanta::checkedDouble(impl.TagValueFVLN.get(), 0, kFvlnUpper, impl.TagValueFVLN.name());
    return std::make_unique<orvanta::tlv::FvlnTLV>(tag, static_cast<std::uint64_t>(std::round(value * kFvlnScale)), kFvlnPoint);
}

// A bit mask of one or four bytes; the fraction of the value is cut off.
Built bitMaskOf(const Impl& impl, std::uint16_t tag) {
    const std::int32_t length = impl.TagValueLength.get();
    if (length != 1 && length != 4) orvanta::throwInvalidProperty("TagValueLength for ttBitMask must be 1 or 4");
    const double upper = length == 4 ? 4294967295.0 : 255.0;
    const double value = orvanta::checkedDouble(impl.TagValueFVLN.get(), 0, upper, impl.TagValueFVLN.name());
    if (length == 4) return std::make_unique<orvanta::tlv::UintTLV<std::uint32_t, 0>>(tag, static_cast<std::uint32_t>(value));
    return std::make_unique<orvanta::tlv::UintTLV<std::uint8_t, 0>>(tag, static_cast<std::uint8_t>(value));
}

Built unixTimeOf(const Impl& impl, std::uint16_t tag) {
    return std::make_unique<orvanta::tlv::UnixTimeTLV>(tag, impl.TagValueDateTime.get());
}

Built textOf(const Impl& impl, std::uint16_t tag) { return orvanta::tlv::StringTLV::make_taginfo_tlv(tag, impl.TagValueStr.get()); }

// A structured requisite is built step by step, never from one property.
Built nothingOf(const Impl& impl, std::uint16_t) {
    impl.logger->warn("unknown tag type...");
    return nullptr;
}

Built bytesOf(const Impl& impl, std::uint16_t tag) {
    const std::string& text = impl.TagValueBin.get();
    auto bytes = impl.BinaryConversion.get() == kHexText ? ventrix::hexToBytes(text) : std::vector<std::uint8_t>(text.begin(), text.end());
    return std::make_unique<orvanta::tlv::ByteArrayTLV>(tag, std::move(bytes));
}

// By TagType, 0 to 9.
constexpr std::array<Built (*)(const Impl&, std::uint16_t), 10> kBuilders{
    unsignedOf<std::uint8_t>, unsignedOf<std::uint16_t>, unsignedOf<std::uint32_t>, vlnOf, fvlnOf,
    bitMaskOf,                unixTimeOf,                textOf,                    nothingOf, bytesOf,
};

}  // namespace

std::unique_ptr<orvanta::tlv::AbstractTLV> makeTagFromProperties(const classic_interface::Impl& impl) {
    const std::uint16_t tag = orvanta::checkedWordProperty(impl.TagNumber, impl.TagNumber.name());
    const std::int32_t type = orvanta::checkedDigit(impl.TagType.get(), impl.TagType.name());
    return kBuilders[static_cast<std::size_t>(type)](impl, tag);
}

std::vector<std::uint8_t> tagBytesFromProperties(const classic_interface::Impl& impl) {
    const auto tag = makeTagFromProperties(impl);
    return tag ? orvanta::tlv::toBytes(*tag) : std::vector<std::uint8_t>();
}
