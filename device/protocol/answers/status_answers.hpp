#pragma once
// Answers of the status queries: short (0x10), long (0x11) and the printer status (0xD1).
#include <array>
#include <cstdint>
#include <string>

#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

struct ReadShortStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadShortStatusCommandFields& response);

    // Submodes (`advancedMode`): the paper and what the printer is doing.
    static constexpr std::uint8_t kPaperPresent = 0;
    static constexpr std::uint8_t kPassivePaperAbsence = 1;
    static constexpr std::uint8_t kActivePaperAbsence = 2;
    static constexpr std::uint8_t kPaperBack = 3;
    static constexpr std::uint8_t kPrintingLongReport = 4;
    static constexpr std::uint8_t kPrintingOperation = 5;

    std::uint16_t flags = 0;
    std::uint8_t mode = 0;
    std::uint8_t advancedMode = 0;
    std::uint16_t operationCount = 0;   // low byte early in the answer, high byte later
    float batteryVoltage = 0;           // volts
    float powerSourceVoltage = 0;       // volts
    std::uint8_t fmResultCode = 0;
    std::uint8_t eklzResultCode = 0;
    std::array<std::uint8_t, 3> reserved{};
    std::uint8_t lastByte = 0;          // only when exactly one byte follows the reserved ones
};

struct ReadLongStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadLongStatusCommandFields& response);

    std::string softVersion;            // "A.B" from the two version characters
    std::uint16_t softBuild = 0;
    DeviceDate softDate{};
    std::uint8_t logicalNumber = 0;
    std::uint16_t openDocumentNumber = 0;
    std::uint16_t flags = 0;
    std::uint8_t mode = 0;
    std::uint8_t advancedMode = 0;
    std::uint8_t portNumber = 0;
    std::string fmSoftVersion;
    std::uint16_t fmSoftBuild = 0;
    DeviceDate fmSoftDate{};
    DeviceDate date{};
    DeviceTime time{};
    std::uint8_t fmFlags = 0;
    std::uint64_t serialNumber = 0;     // bits 0 to 31, and 32 to 47 when the register sends them
    std::uint16_t sessionNumber = 0;
    std::uint16_t freeFmRecords = 0;
    std::uint8_t registrationNumber = 0;
    std::uint8_t freeRegistrations = 0;
    Number6 inn{};
    // The trailer after the taxpayer number; each part only when wholly present.
    std::uint8_t extraByte1 = 0;
    std::uint8_t extraByte2 = 0;
};

struct ReadShortIBMPrinterStatusCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadShortIBMPrinterStatusCommandFields& response);

    std::uint64_t status = 0;
    std::uint8_t extra = 0;
};

}  // namespace orvanta
