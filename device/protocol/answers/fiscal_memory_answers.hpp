#pragma once
// Answers of the fiscal-memory commands: sums (0x62), last record (0x63), ranged reports
// (0x64, 0x66, 0x67), fiscalization (0x65) and its parameters (0x69).
#include <array>
#include <cstdint>

#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

struct GetFmRecordsSummCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFmRecordsSummCommandFields& response);

    std::array<std::uint64_t, 4> sums{};  // the first of 8 bytes, the others of 6
};

struct GetLastFmRecordDateCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetLastFmRecordDateCommandFields& response);

    std::uint8_t recordType = 0;
    DeviceDate date{};
};

struct RangedFiscalReportResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, RangedFiscalReportResponse& response);

    DeviceDate firstSessionDate{};
    DeviceDate lastSessionDate{};
    std::uint16_t firstSessionNumber = 0;
    std::uint16_t lastSessionNumber = 0;
};

struct FiscalizationResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FiscalizationResponse& response);

    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistrations = 0;
    std::uint16_t sessionNumber = 0;
    DeviceDate date{};
};

struct ReadFiscalizationParametrsCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadFiscalizationParametrsCommandFields& response);

    // The tax inspector's password, right after the code and the result: never logged.
    static constexpr ByteStream::SecretRange kSecretBytes{2, 4};

    std::uint32_t password = 0;
    std::uint64_t registrationNumber = 0;  // five bytes on the wire
    std::uint64_t inn = 0;                 // six bytes on the wire
    std::uint16_t sessionNumber = 0;
    DeviceDate date{};
};

}  // namespace orvanta
