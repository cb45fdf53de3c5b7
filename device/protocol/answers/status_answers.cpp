/*
 * Decodes the payloads of three status answers from the stream into their records. Each fillFields
 * first lets the base class read the command code, the result and the operator number, and goes on
 * only when the code matched and the result was 0; otherwise the record's own fields keep their
 * earlier values. The fields are then read strictly in wire order, because the stream offers
 * nothing but a moving position. An answer that ends inside the fixed part makes readValue throw,
 * with the fields before that point already filled.
 */
#include "device/protocol/answers/status_answers.hpp"

namespace orvanta {
namespace {

// Each byte becomes a character as it stands, with no check that it is a digit: 0x33 and 0x31 give
// "3.1".
std::string versionText(const std::array<std::uint8_t, 2>& characters) {
    return std::string{static_cast<char>(characters[0]), '.', static_cast<char>(characters[1])};
}

}  // namespace

bool ReadShortStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              ReadShortStatusCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    std::uint8_t countLow = 0;
    std::uint8_t battery = 0;
    std::uint8_t supply = 0;
    std::uint8_t countHigh = 0;
    stream.readValue(response.flags)
        .readValue(response.mode)
        .readValue(response.advancedMode)
        .readValue(countLow)
        .readValue(battery)
        .readValue(supply)
        .readValue(response.fmResultCode)
        .readValue(response.eklzResultCode)
        .readValue(countHigh)
        .readValue(response.reserved);
    // Four other bytes lie between the two halves, so they are joined only here: low 0x2C and high
    // 0x01 give 0x012C, which is 300.
    response.operationCount = static_cast<std::uint16_t>(countLow | (countHigh << 8));
    // The full byte range maps to 0 to 5 volts, so 204 gives 4.0. The floating-point constants
    // keep the division from truncating.
    response.batteryVoltage = static_cast<float>(battery * 5.0 / 255.0);
    // This scale reaches 24 volts at 216, not at 255, so higher readings remain possible: 255
    // gives about 28.3.
    response.powerSourceVoltage = static_cast<float>(supply * 24.0 / 216.0);
    if (stream.remaining() == 1) {
        stream.readValue(response.lastByte);
    }
    return true;
}

bool ReadLongStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             ReadLongStatusCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    std::array<std::uint8_t, 2> version{};
    std::array<std::uint8_t, 2> fmVersion{};
    std::uint32_t serialLow = 0;
    stream.readValue(version)
        .readValue(response.softBuild)
        .readValue(response.softDate)
        .readValue(response.logicalNumber)
        .readValue(response.openDocumentNumber)
        .readValue(response.flags)
        .readValue(response.mode)
        .readValue(response.advancedMode)
        .readValue(response.portNumber)
        .readValue(fmVersion)
        .readValue(response.fmSoftBuild)
        .readValue(response.fmSoftDate)
        .readValue(response.date)
        .readValue(response.time)
        .readValue(response.fmFlags)
        .readValue(serialLow)
        .readValue(response.sessionNumber)
        .readValue(response.freeFmRecords)
        .readValue(response.registrationNumber)
        .readValue(response.freeRegistrations)
        .readValue(response.inn);
    response.softVersion = versionText(version);
    response.fmSoftVersion = versionText(fmVersion);
    response.serialNumber = serialLow;
    // Registers add to the trailer over the years: what is wholly there is read, the low
    // bits of the serial number stand in any case, and whatever follows is left alone.
    if (stream.remaining() >= 1) {
        stream.readValue(response.extraByte1);
    }
    if (stream.remaining() >= 1) {
        stream.readValue(response.extraByte2);
    }
    // Each check counts what the reads before it left: a three-byte trailer fills both extra bytes
    // and leaves its last byte unread.
    if (stream.remaining() >= 2) {
        std::uint16_t serialHigh = 0;
        stream.readValue(serialHigh);
        // Widening comes before the shift, since a 16-bit value promotes to an int too narrow to
        // shift by 32. High 1 and low 5 give 4294967301.
        response.serialNumber |= std::uint64_t{serialHigh} << 32;
    }
    return true;
}

bool ReadShortIBMPrinterStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                        ReadShortIBMPrinterStatusCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.status).readValue(response.extra);
    return true;
}

}  // namespace orvanta
