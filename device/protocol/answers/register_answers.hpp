#pragma once
// Answers of the register, dump, exchange-setting and font queries.
//
// The request records name them as their nested answer types (`CashRegisterRequestCommand::Fields`
// is `CashRegisterRequestCommandFields`, and so on).
#include <cstdint>
#include <vector>

#include "device/protocol/base_response.hpp"

namespace orvanta {

// 0x1A
struct CashRegisterRequestCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, CashRegisterRequestCommandFields& response);

    std::uint64_t contents = 0;  // six bytes on the wire
};

// 0x1B
struct OperationRegisterRequestCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, OperationRegisterRequestCommandFields& response);

    std::uint16_t contents = 0;
};

// 0x01
struct DumpRequestCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, DumpRequestCommandFields& response);

    std::uint16_t blockCount = 0;
};

// 0x02
struct DumpNextDataCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, DumpNextDataCommandFields& response);

    std::uint8_t deviceCode = 0;
    std::uint16_t blockNumber = 0;
    std::vector<std::uint8_t> data;  // the rest of the answer
};

// 0x15
struct GetExchangeOptionsCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetExchangeOptionsCommandFields& response);

    std::uint8_t baudRate = 0;
    std::uint8_t timeout = 0;  // the raw timeout code
};

// 0x26
struct ReadFontParametrsCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadFontParametrsCommandFields& response);

    std::uint16_t printWidth = 0;  // dots
    std::uint8_t charWidth = 0;
    std::uint8_t charHeight = 0;
    std::uint8_t fontCount = 0;
};

}  // namespace orvanta
