#pragma once
// Answers of the model queries: 0xFC (type, protocol and description) and 0xF7 (the model
// parameters the device services cache).
#include <cstdint>
#include <string>

#include "device/protocol/base_response.hpp"

namespace orvanta {

struct GetDeviceModelCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetDeviceModelCommandFields& response);

    std::uint8_t majorType = 0;
    std::uint8_t minorType = 0;
    std::uint8_t majorProtocolVersion = 0;
    std::uint8_t minorProtocolVersion = 0;
    std::uint8_t model = 0;
    std::uint8_t codePage = 0;
    std::string description;  // in the code page above, up to the first zero byte
};

struct GetDeviceModelWideCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetDeviceModelWideCommandFields& response);

    // Model parameters 0 to 63 are the bits of `flags`.
    bool hasParameter(unsigned number) const noexcept { return number < 64 && ((flags >> number) & 1U) != 0; }

    // The default tax-inspector and administrator passwords (parameters 71 and 72), after the
    // code, the result, the flags and parameters 64 to 70: never logged.
    static constexpr ByteStream::SecretRange kSecretBytes{2 + 8 + 7, 4 + 4};

    std::uint64_t flags = 0;
    std::uint8_t font1PrintWidth = 0;          // 64
    std::uint8_t font2PrintWidth = 0;          // 65
    std::uint8_t firstDrawLineNumber = 0;      // 66
    std::uint8_t innDigits = 0;                // 67
    std::uint8_t rnmDigits = 0;                // 68
    std::uint8_t longRnmDigits = 0;            // 69
    std::uint8_t longSerialNumberDigits = 0;   // 70
    std::uint32_t defaultTaxPassword = 0;      // 71
    std::uint32_t defaultAdminPassword = 0;    // 72
    std::uint8_t bluetoothTableNumber = 0;     // 73
    std::uint8_t taxChargeFieldNumber = 0;     // 74
    std::uint16_t maxCommandLength = 0;        // 75
    std::uint8_t maxDrawLineWidth = 0;         // 76
    std::uint8_t buffer512LineWidth = 0;       // 77
    std::uint16_t buffer512LineCount = 0;      // 78
    // Optional: older registers stop before any of these, and they stay 0.
    std::uint8_t fsTableNumber = 0;            // 79
    std::uint8_t ofdTableNumber = 0;           // 80
    std::uint8_t embeddedTableNumber = 0;      // 81
    std::uint8_t ffdVersionTableNumber = 0;    // 82
    std::uint8_t ffdVersionFieldNumber = 0;    // 83
};

}  // namespace orvanta
