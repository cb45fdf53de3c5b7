/*
 * Writes the bodies of the service commands and reads the answers that carry extra fields. Each
 * body starts with the same head, followed by four zero bytes or by the command's own data. The
 * answer readers let the base response go first and read their own fields only when it succeeds.
 */
#include "device/protocol/service_commands.hpp"

#include <algorithm>

namespace orvanta {

void ServiceCommand::writeServiceHead(ByteStream& stream) const {
    writeCode(stream);
    stream.writeValue(subCode_);
}

void ServiceCommand::serialize(ByteStream& stream, const CommandContext*) const {
    writeServiceHead(stream);
    stream.writeValue(std::uint32_t{0});
}

bool ReadBootloaderVersionCommand::Fields::fillFields(ByteStream& stream, std::uint16_t expected, Fields& response) {
    // The base part must be read first because the stream is consumed in order; on failure
    // `version` keeps its old value.
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.version);
    return true;
}

bool ReadNonResettableAmountsCommand::Fields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                         Fields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    for (std::uint64_t& amount : response.amounts) {
        stream.readValue(amount);
    }
    return true;
}

bool ProgramFactorySerial::isValid(const CommandContext*) const {
    // The empty check is needed because `all_of` is true for an empty string.
    return !serialNumber_.empty() && serialNumber_.size() <= kWidth &&
           std::all_of(serialNumber_.begin(), serialNumber_.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void ProgramFactorySerial::serialize(ByteStream& stream, const CommandContext*) const {
    writeServiceHead(stream);
    // Cutting to 16 characters keeps the subtraction below from wrapping around for a longer
    // number.
    const std::string digits = serialNumber_.substr(0, kWidth);
    // "123" gets 13 zeros in front, which makes 16 characters.
    std::string field(kWidth - digits.size(), '0');
    field += digits;
    stream.setStringLimits(StringLimits(kWidth)).writeString(field);
}

bool PutCustomFontGlyphCommand::isValid(const CommandContext*) const {
    // Rounds up to whole bytes: a width of 12 dots takes 2 bytes per row, so a height of 24 needs
    // exactly 48 bytes.
    const std::size_t bytesPerRow = (std::size_t{width_} + 7) / 8;
    return bitmap_.size() == bytesPerRow * height_;
}

void PutCustomFontGlyphCommand::serialize(ByteStream& stream, const CommandContext*) const {
    writeServiceHead(stream);
    stream.writeValue(symbol_).writeValue(width_).writeValue(height_).writeBytes(bitmap_);
}

}  // namespace orvanta
