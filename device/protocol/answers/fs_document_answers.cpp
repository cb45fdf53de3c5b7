/*
 * Decodes the answers of the fiscal storage's document commands. Each fillFields lets a base
 * record read first, stops with false if that fails, and then takes its fields in wire order,
 * texts by fixed width. Most layouts are fixed, but the fiscalization results and the document
 * found by number come in several forms, told apart by the document type or by how many bytes
 * remain. Those counts hold only at the point where they are taken, so reads must not be moved
 * across them.
 */
#include "device/protocol/answers/fs_document_answers.hpp"

#include <span>

namespace orvanta {
namespace {

// Sets the limit anew for each text, so a width used for an earlier one does not carry over.
void readText(ByteStream& stream, std::uint32_t width, std::string& text) {
    stream.setStringLimits(StringLimits(width)).readString(text);
}

// Trims only the stored text once it has been read, so the stream stands where readText would
// leave it.
void readTrimmedText(ByteStream& stream, std::uint32_t width, std::string& text) {
    readText(stream, width, text);
    trimLeft(text);
    trimRight(text);
}

// The parts of a registration report that every form of it starts with.
template <class Record>
void readRegistration(ByteStream& stream, Record& record) {
    readText(stream, kInnWidth, record.inn);
    readText(stream, kRegistrationNumberWidth, record.registrationNumber);
    stream.readValue(record.taxSystems).readValue(record.workMode);
}

constexpr std::uint32_t kRegistrationExtensionSize = 1 + kInnWidth;            // type 1
// One byte of extended work mode, 12 of INN and 4 of reason code make 17 bytes; the type 1
// extension lacks the reason code and has 13.
constexpr std::uint32_t kReRegistrationExtensionSize = 1 + kInnWidth + 4;      // type 11

}  // namespace

bool FdNumberFiscalMarkResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                            FdNumberFiscalMarkResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentNumber).readValue(response.fiscalSign);
    return true;
}

bool GenerateFsCalculationReportCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                          GenerateFsCalculationReportCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentNumber)
        .readValue(response.fiscalSign)
        .readValue(response.unconfirmedCount)
        .readValue(response.firstUnconfirmedDate);
    return true;
}

bool GenerateFsCorrectionReceiptCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                          GenerateFsCorrectionReceiptCommandFields& response) {
    // Calls BaseResponse, not the direct base BaseOperatorNumberResponse: that one would try to
    // take an operator number from the stream and shift the three fields below.
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.receiptNumber).readValue(response.documentNumber).readValue(response.fiscalSign);
    return true;
}

bool CloseFsCheckExCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             CloseFsCheckExCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The change is kept in its five-byte wire form; a caller that needs a number has to convert
    // it.
    stream.readValue(response.change).readValue(response.documentNumber).readValue(response.fiscalSign);
    return true;
}

bool CloseFsFiscalModeCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                CloseFsFiscalModeCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.numbers[0]).readValue(response.numbers[1]);
    return true;
}

bool FsDocTLVRequestCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              FsDocTLVRequestCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentType).readValue(response.dataLength);
    return true;
}

bool FsDocTLVReadCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           FsDocTLVReadCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Takes all that is left, so no field can be read after it.
    stream.readRestAsBytes(response.tlv);
    return true;
}

bool FsTicketRequestCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              FsTicketRequestCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.dateTime).readValue(response.ofdFiscalSign).readValue(response.documentNumber);
    return true;
}

bool FsFiscalResultsResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                         FsFiscalResultsResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Measured before the first field is taken, because the limit counts the whole body: 5 + 12 +
    // 20 + 1 + 1 + 1 + 4 + 4 = 48 bytes in the short form. Taken after the date-time, the count
    // would be 5 too low.
    response.longForm = stream.remaining() > kShortFormSize;
    stream.readValue(response.dateTime);
    readTrimmedText(stream, kInnWidth, response.inn);
    readTrimmedText(stream, kRegistrationNumberWidth, response.registrationNumber);
    stream.readValue(response.taxSystems).readValue(response.workMode);
    // The long form has 1 + 12 + 4 = 17 bytes where the short one has a single reason byte, which
    // makes up the difference between 64 and 48. Each branch must consume exactly its part, since
    // the document number and fiscal sign follow in both.
    if (response.longForm) {
        stream.readValue(response.workModeEx);
        readTrimmedText(stream, kInnWidth, response.ofdInn);
        stream.readValue(response.registrationReasonCodeEx);
    } else {
        stream.readValue(response.registrationReasonCode);
    }
    stream.readValue(response.documentNumber).readValue(response.fiscalSign);
    return true;
}

bool FindFiscalDocOnNumberCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    FindFiscalDocOnNumberCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // These 15 bytes are common to all types, and the type read first selects the rest.
    stream.readValue(response.documentType)
        .readValue(response.ofdTicketReceived)
        .readValue(response.dateTime)
        .readValue(response.documentNumber)
        .readValue(response.fiscalSign);
    // Optional parts are read when wholly present and whatever follows them is left alone;
    // only the lone reason code of a re-registration is told apart by its exact length.
    switch (response.documentType) {
    case 1:
        readRegistration(stream, response);
        if (stream.remaining() >= kRegistrationExtensionSize) {
            stream.readValue(response.workModeEx);
            readText(stream, kInnWidth, response.ofdInn);
        } else {
            // Resets both fields so that a record used before does not keep the extension of an
            // earlier document. With 12 bytes left, one short of the extension, this branch is
            // taken too.
            response.workModeEx = 0;
            response.ofdInn.clear();
        }
        break;
    case 11:
        readRegistration(stream, response);
        // Has to be tested before the single byte: 17 or more bytes left mean the extended form
        // with a four-byte reason, exactly 1 means the old one-byte reason. Each form clears the
        // reason field of the other, so only one of them carries a value.
        if (stream.remaining() >= kReRegistrationExtensionSize) {
            stream.readValue(response.workModeEx);
            readText(stream, kInnWidth, response.ofdInn);
            stream.readValue(response.registrationReasonCodeEx);
            response.registrationReasonCode = 0;
        } else if (stream.remaining() == 1) {
            stream.readValue(response.registrationReasonCode);
            response.workModeEx = 0;
            response.ofdInn.clear();
            response.registrationReasonCodeEx = 0;
        }
        break;
    case 2:
    case 5:
        stream.readValue(response.sessionNumber);
        break;
    case 3:
    case 4:
    case 31:
        stream.readValue(response.operationType).readValue(response.amount);
        break;
    // Has the two texts but no tax systems or work mode, so readRegistration would read two bytes
    // too many here.
    case 6:
        readText(stream, kInnWidth, response.inn);
        readText(stream, kRegistrationNumberWidth, response.registrationNumber);
        break;
    case 21: {
        stream.readValue(response.unconfirmedCount);
        // Fills the five-byte date-time in two steps, since hour and minute may be missing: three
        // bytes set year, month and day, and two more, if present, go to indexes 3 and 4.
        stream.read(std::span<std::uint8_t>(response.firstUnconfirmedDateTime.data(), 3));
        if (stream.remaining() >= 2) {
            stream.read(std::span<std::uint8_t>(response.firstUnconfirmedDateTime.data() + 3, 2));
        }
        break;
    }
    // A type without a case still counts as decoded: the common part is filled and the result is
    // true.
    default:
        break;
    }
    return true;
}

}  // namespace orvanta
