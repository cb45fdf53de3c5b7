#pragma once
// Answers of the settings-table commands: table structure (0x2D), field structure (0x2E)
// and a field's value (0x1F). `TableStructureCommand::Fields`, `TableFieldStructureCommand::Fields`
// and `ReadTableCommand::Fields` of the request records are these.
#include <cstdint>
#include <string>

#include "device/protocol/base_response.hpp"

namespace orvanta {

inline constexpr std::uint32_t kTableNameWidth = 40;

struct TableStructureCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, TableStructureCommandFields& response);

    std::string name;
    std::uint16_t rowCount = 0;
    std::uint8_t fieldCount = 0;
};

struct TableFieldStructureCommandFields : BaseResponse {
    static constexpr std::uint8_t kNumberField = 0;
    static constexpr std::uint8_t kTextField = 1;

    static bool fillFields(ByteStream& stream, std::uint16_t expected, TableFieldStructureCommandFields& response);

    std::string name;
    std::uint8_t type = kNumberField;
    std::uint8_t size = 0;
    // Only number fields of 1, 2 or 4 bytes carry their limits.
    std::uint64_t minValue = 0;
    std::uint64_t maxValue = 0;
};

// The reader presets `textFlag` and `size` from the request: the answer itself does not say
// what kind of field it holds.
struct ReadTableCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadTableCommandFields& response);

    bool isString() const noexcept { return textFlag != 0; }

    std::string text;
    std::uint64_t number = 0;  // up to 8 bytes, least significant first
    std::uint8_t textFlag = 0;
    std::uint32_t size = 0;
};

}  // namespace orvanta
