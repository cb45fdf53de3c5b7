/*
 * Decodes the answers of the marking-code commands into response records. Every fillFields hands
 * the head to BaseResponse::fillFields first and stops with false if it is refused, then reads its
 * own fields in wire order. Two answers, the item check and the mark assignment, share
 * MarkingCheckResult::read, which handles a server part whose length and content vary. Fields the
 * answer does not carry are left as they were, so a fresh record shows them as zero or empty.
 */
#include "device/protocol/answers/marking_answers.hpp"

namespace orvanta {
namespace {

// Server codes after which a checking status may follow. Only kServerOk also allows TLV data.
constexpr std::uint8_t kServerOk = 0x00;
constexpr std::uint8_t kServerCheckedOffline = 0x20;

}  // namespace

void MarkingCheckResult::read(ByteStream& stream, MarkingCheckResult& result) {
    stream.readValue(result.localResult)
        .readValue(result.localError)
        .readValue(result.markingType)
        .readValue(result.serverAnswerLength);
    // Zero means there is no server part at all, so not even the error code may be read; the
    // server fields keep their earlier values.
    if (result.serverAnswerLength == 0) {
        return;
    }
    stream.readValue(result.serverErrorCode);
    // With any other server code the answer is taken to end at the error code, whatever its length
    // says.
    const bool statusFollows = result.serverErrorCode == kServerOk || result.serverErrorCode == kServerCheckedOffline;
    // The length counts the error code as its first byte, so a status needs at least 2. Length 1
    // with code 0x00 gives the code alone.
    if (result.serverAnswerLength >= 2 && statusFollows) {
        stream.readValue(result.serverCheckingStatus);
    }
    // Code and status use two bytes, so TLV data needs a length of 3 or more. Length 10 with code
    // 0x00 reads code, status and TLV; length 10 with 0x20 stops after the status. The TLV read
    // runs to the end of the stream, so this block must be the last part of an answer.
    if (result.serverAnswerLength >= 3 && result.serverErrorCode == kServerOk) {
        stream.readRestAsBytes(result.tlv);
    }
}

bool CheckMarkingItemCommandFFD_1_2_Answer::fillFields(ByteStream& stream, std::uint16_t expected,
                                                       CheckMarkingItemCommandFFD_1_2_Answer& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    MarkingCheckResult::read(stream, response.check);
    return true;
}

bool AssignMarkCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                         AssignMarkCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.markingType).readValue(response.markingTypeEx);
    // The four bytes are the three local values and the server length, which
    // MarkingCheckResult::read takes unconditionally. With 0 to 3 bytes left the check is skipped
    // and hasCheckResult is not set, so callers must test that flag before using check.
    if (stream.remaining() >= kCheckHeadSize) {
        response.hasCheckResult = true;
        MarkingCheckResult::read(stream, response.check);
    }
    return true;
}

bool AcceptOrDeclineMarkingCodeCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                         AcceptOrDeclineMarkingCodeCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.status);
    return true;
}

bool GetMarkingCheckStateCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                   GetMarkingCheckStateCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Six single bytes come before the 16-bit message count, eight bytes in total.
    stream.readValue(response.checkStatus)
        .readValue(response.notificationStatus)
        .readValue(response.commandFlags)
        .readValue(response.savedCheckResults)
        .readValue(response.realizations)
        .readValue(response.storageSize)
        .readValue(response.messageCount);
    return true;
}

bool GetMarkingItemsNotificationsExchangeStateCommandFields::fillFields(
    ByteStream& stream, std::uint16_t expected, GetMarkingItemsNotificationsExchangeStateCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.exchangeState)
        .readValue(response.notificationCount)
        .readValue(response.firstNotificationNumber)
        .readValue(response.firstNotificationDateTime)
        .readValue(response.freeMemory);
    return true;
}

bool BeginMarkingCodeNotificationLoadingCommandFields::fillFields(
    ByteStream& stream, std::uint16_t expected, BeginMarkingCodeNotificationLoadingCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The sizes differ here: two bytes for the count, four for the number, two for the size.
    stream.readValue(response.notificationCount)
        .readValue(response.notificationNumber)
        .readValue(response.notificationSize);
    return true;
}

bool ReadNotificationBlockCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    ReadNotificationBlockCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.notificationNumber)
        .readValue(response.notificationSize)
        .readValue(response.dataOffset)
        .readValue(response.blockSize);
    response.data.clear();
    // blockSize was read from this same answer just above, so the header reads must come first.
    // The limit is the block's size, not notificationSize: a 300-byte notification sent in a block
    // of 128 yields 128 bytes here.
    stream.setStringLimits(StringLimits(response.blockSize)).readBytes(response.data);
    return true;
}

}  // namespace orvanta
