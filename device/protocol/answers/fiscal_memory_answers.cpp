/*
 * Decodes the fiscal-memory answers from a byte stream into their records. Each fillFields first
 * lets its base record read its part and returns false if that fails, with its own fields
 * untouched; after that it reads field by field, so the order of the reads is the wire layout.
 * Numbers of five or six bytes match no integer type and pass through a wire buffer and
 * fromWireNumber.
 */
#include "device/protocol/answers/fiscal_memory_answers.hpp"

namespace orvanta {

bool GetFmRecordsSummCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               GetFmRecordsSummCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    Number6 sum{};
    stream.readValue(response.sums[0]);
    // Starts at 1 because the first sum fills a whole 64-bit integer directly. The four sums take
    // 8 + 3 * 6 = 26 bytes.
    for (std::size_t i = 1; i < response.sums.size(); ++i) {
        stream.readValue(sum);
        response.sums[i] = fromWireNumber(sum);
    }
    return true;
}

bool GetLastFmRecordDateCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetLastFmRecordDateCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.recordType).readValue(response.date);
    return true;
}

bool RangedFiscalReportResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                            RangedFiscalReportResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Both dates come before both session numbers; they are not sent in pairs.
    stream.readValue(response.firstSessionDate)
        .readValue(response.lastSessionDate)
        .readValue(response.firstSessionNumber)
        .readValue(response.lastSessionNumber);
    return true;
}

bool FiscalizationResponse::fillFields(ByteStream& stream, std::uint16_t expected, FiscalizationResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The registration number is a single byte here, unlike the five-byte one in
    // ReadFiscalizationParametrsCommandFields.
    stream.readValue(response.registrationNumber)
        .readValue(response.freeRegistrations)
        .readValue(response.sessionNumber)
        .readValue(response.date);
    return true;
}

bool ReadFiscalizationParametrsCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                         ReadFiscalizationParametrsCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    Amount5 registrationNumber{};
    Number6 inn{};
    // The password has to stay the first read: kSecretBytes names its place as four bytes at
    // offset 2, and moving it here alone would leave it outside the range kept from the log.
    stream.readValue(response.password)
        .readValue(registrationNumber)
        .readValue(inn)
        .readValue(response.sessionNumber)
        .readValue(response.date);
    response.registrationNumber = fromWireNumber(registrationNumber);
    response.inn = fromWireNumber(inn);
    return true;
}

}  // namespace orvanta
