#pragma once
// One requisite described by the tag properties of the classic model: TagNumber, TagType (0 to
// 9) and the value property the type names (TagValueInt, TagValueFVLN with TagValueLength,
// TagValueDateTime, TagValueStr, TagValueBin with BinaryConversion). A tag, type or value out of
// its field's range fails with -9 and the property's name; type 8 (a structured requisite,
// which is built step by step) gives none, with a warning.
#include <cstdint>
#include <memory>
#include <vector>

#include "classic/classic_interface.h"
#include "device/services/tlv/tlv_values.hpp"

std::unique_ptr<orvanta::tlv::AbstractTLV> makeTagFromProperties(const classic_interface::Impl& impl);
// Its encoding (tag, length, value), or no bytes when none was built.
std::vector<std::uint8_t> tagBytesFromProperties(const classic_interface::Impl& impl);
