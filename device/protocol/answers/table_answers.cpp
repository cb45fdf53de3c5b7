#include "device/protocol/answers/table_answers.hpp"

#include <array>
#include <span>

namespace orvanta {
namespace {

// A number of `size` bytes (at most 8), least significant first, zero-extended.
std::uint64_t readNumber(ByteStream& stream, std::uint8_t size) {
    std::array<std::uint8_t, 8> bytes{};
    stream.read(std::span<std::uint8_t>(bytes.data(), size));
    return fromWireNumber(bytes);
}

}  // namespace

bool TableStructureCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             TableStructureCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.setStringLimits(StringLimits(kTableNameWidth))
        .readString(response.name)
        .readValue(response.rowCount)
        .readValue(response.fieldCount);
    return true;
}

bool TableFieldStructureCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  TableFieldStructureCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.setStringLimits(StringLimits(kTableNameWidth))
        .readString(response.name)
        .readValue(response.type)
        .readValue(response.size);
    if (response.type != kNumberField) {
        return true;
    }
    if (response.size == 1 || response.size == 2 || response.size == 4) {
        response.minValue = readNumber(stream, response.size);
        response.maxValue = readNumber(stream, response.size);
    }
    return true;
}

bool ReadTableCommandFields::fillFields(ByteStream& stream, std::uint16_t expected, ReadTableCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    if (response.isString()) {
        // The text ends at its first zero byte, which stays unread, or at the field's size.
        const std::vector<std::uint8_t>& data = stream.buffer();
        std::uint32_t position = stream.position();
        std::string text;
        while (text.size() < response.size && position < stream.size() && data[position] != 0) {
            text += static_cast<char>(data[position]);
            ++position;
        }
        stream.setPosition(ByteStream::Position(position));
        response.text = std::move(text);
        return true;
    }
    // Fields wider than 4 bytes exist (6-byte sums); up to 8 bytes are kept whole, bytes past
    // the eighth cannot be held and are read and dropped.
    std::uint64_t number = 0;
    for (std::uint32_t i = 0; i < response.size; ++i) {
        std::uint8_t byte = 0;
        stream.readValue(byte);
        if (i < 8) {
            number |= std::uint64_t{byte} << (8 * i);
        }
    }
    response.number = number;
    return true;
}

}  // namespace orvanta
