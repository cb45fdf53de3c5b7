/*
 * Decodes the answers to fiscal storage queries from a ByteStream into response records. Each
 * fillFields first lets BaseResponse::fillFields take the head of the answer and returns false
 * when that refuses it, before touching the record's own fields. The remaining reads follow the
 * wire layout: each starts where the last one stopped, and the type of the field passed to
 * readValue decides how much is taken. Reordering reads or changing a field's type in the header
 * therefore shifts everything behind it.
 */
#include "device/protocol/answers/fs_status_answers.hpp"

namespace orvanta {
namespace {

// Shared by the status and number answers, so both give the same text for the same storage and the
// two can be compared directly.
void readSerialNumber(ByteStream& stream, std::string& serialNumber) {
    // The serial number has no length on the wire; the limit of 16 set just before the read tells
    // the stream where the text ends.
    stream.setStringLimits(StringLimits(kFsSerialNumberWidth)).readString(serialNumber);
    // Padding is dropped here: ten digits followed by six spaces become a ten-character string. An
    // all-blank field becomes an empty string.
    trimRight(serialNumber);
}

}  // namespace

bool GetFsStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          GetFsStatusCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.lifePhase)
        .readValue(response.currentDocument)
        .readValue(response.documentData)
        .readValue(response.sessionState)
        .readValue(response.warningFlags)
        .readValue(response.dateTime);
    // The serial number sits between the date and the document number, so the chain is split here
    // to use the helper. It must stay before the documentNumber read, which starts where the text
    // field ends.
    readSerialNumber(stream, response.serialNumber);
    stream.readValue(response.documentNumber);
    return true;
}

bool GetFsNumberCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          GetFsNumberCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    readSerialNumber(stream, response.serialNumber);
    return true;
}

bool GetFsDurationCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                            GetFsDurationCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.validUntil).readValue(response.freeRegistrations).readValue(response.registrationsMade);
    return true;
}

bool GetFsVersionInfoCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               GetFsVersionInfoCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The text is limited to 16 like the serial number but keeps its padding, so callers comparing
    // versions must allow for trailing blanks. softType comes straight after the text field.
    stream.setStringLimits(StringLimits(16)).readString(response.softVersion).readValue(response.softType);
    return true;
}

bool GetInfoExchangeStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    GetInfoExchangeStatusCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The last two values describe the same document, number first and then its date and time.
    stream.readValue(response.exchangeStatus)
        .readValue(response.messageState)
        .readValue(response.messageCount)
        .readValue(response.firstDocumentNumber)
        .readValue(response.firstDocumentDateTime);
    return true;
}

bool GetFdWithoutTicketCountCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                      GetFdWithoutTicketCountCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.count);
    return true;
}

bool GetSessionParametrsCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetSessionParametrsCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.sessionState).readValue(response.sessionNumber).readValue(response.receiptNumber);
    return true;
}

bool FSCurrentDocumentSizeCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    FSCurrentDocumentSizeCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentSize).readValue(response.notificationSize);
    return true;
}

bool FSImplementationCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               FSImplementationCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The text has no length field and takes what is left of the answer, so a field added to this
    // answer would have to be read before it.
    stream.readRestAsString(response.implementation);
    return true;
}

bool GetFNFreeMemoryCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              GetFNFreeMemoryCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Two separate 32-bit reads, eight bytes in all; the first value received goes to index 0.
    stream.readValue(response.freeMemory[0]).readValue(response.freeMemory[1]);
    return true;
}

bool GetFNRandomSequenceCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetFNRandomSequenceCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The array is read as one value of 16 bytes, its size coming from the field's type.
    stream.readValue(response.sequence);
    return true;
}

bool GetFsBufferDataCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              GetFsBufferDataCommandFields& response) {
    // The record derives from BaseOperatorNumberResponse, yet the plain BaseResponse step is
    // called on purpose: this answer carries no operator number, and reading one would eat into
    // dataLength. The inherited operator number is not filled from the answer.
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.dataLength).readValue(response.blockSize);
    return true;
}

bool GetFsBufferBlockCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               GetFsBufferBlockCommandFields& response) {
    // response.blockSize is an input here: it must be set from the request before this call, since
    // the answer does not state its own length.
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Clears bytes left from an earlier block when the caller reuses one record in a loop.
    response.data.clear();
    // The limit comes from the preset size, so a preset of 64 asks for 64 bytes.
    stream.setStringLimits(StringLimits(response.blockSize)).readBytes(response.data);
    return true;
}

bool StartWriteFsDataCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                               StartWriteFsDataCommandFields& response) {
    // As with the buffer data answer, the operator number step of the direct base is skipped
    // because the wire has none; blockSize is the first byte after the head.
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.blockSize);
    return true;
}

}  // namespace orvanta
