#pragma once
// Answers of error texts (0x6B), document and barcode printing (0x18, 0xDE) and the raw
// command. The request records name them as their nested `Fields`.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_response.hpp"

namespace orvanta {

struct GetErrorDescriptionCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetErrorDescriptionCommandFields& response);

    std::string description;  // the rest of the answer, up to its first zero byte
};

struct PrintDocumentHeaderCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, PrintDocumentHeaderCommandFields& response);

    std::uint16_t documentNumber = 0;
};

struct Print2DBarcodeCommandFields : BaseOperatorNumberResponse {
    static constexpr std::uint32_t kBlockSize = 9;

    static bool fillFields(ByteStream& stream, std::uint16_t expected, Print2DBarcodeCommandFields& response);

    // The block after the operator number, read only when all of it is there.
    bool hasBlock = false;
    std::array<std::uint8_t, 5> blockBytes{};
    std::array<std::uint16_t, 2> blockValues{};
};

struct ProtocolRiderCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ProtocolRiderCommandFields& response);

    std::vector<std::uint8_t> data;  // every byte after the head
};

}  // namespace orvanta
