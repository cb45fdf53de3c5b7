/*
 * Decodes the two model queries: a short identity with a description, and a long list of model
 * parameters. Both check the head through BaseResponse::fillFields before reading their own fields
 * in wire order. The long answer has a fixed part and a tail that may end early.
 */
#include "device/protocol/answers/model_answers.hpp"

#include <array>

namespace orvanta {

bool GetDeviceModelCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             GetDeviceModelCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The description takes the rest of the answer, so it must stay last. codePage tells the
    // caller how to interpret its bytes.
    stream.readValue(response.majorType)
        .readValue(response.minorType)
        .readValue(response.majorProtocolVersion)
        .readValue(response.minorProtocolVersion)
        .readValue(response.model)
        .readValue(response.codePage)
        .readRestAsString(response.description);
    return true;
}

bool GetDeviceModelWideCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                 GetDeviceModelWideCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // This order also fixes where the passwords lie: two head bytes, eight of flags and seven
    // single bytes put them at offset 17, eight bytes long, which kSecretBytes relies on.
    // Inserting or widening a field before them means changing that range too.
    stream.readValue(response.flags)
        .readValue(response.font1PrintWidth)
        .readValue(response.font2PrintWidth)
        .readValue(response.firstDrawLineNumber)
        .readValue(response.innDigits)
        .readValue(response.rnmDigits)
        .readValue(response.longRnmDigits)
        .readValue(response.longSerialNumberDigits)
        .readValue(response.defaultTaxPassword)
        .readValue(response.defaultAdminPassword)
        .readValue(response.bluetoothTableNumber)
        .readValue(response.taxChargeFieldNumber)
        .readValue(response.maxCommandLength)
        .readValue(response.maxDrawLineWidth)
        .readValue(response.buffer512LineWidth)
        .readValue(response.buffer512LineCount);
    // Pointers in wire order let one loop fill the tail; a new optional byte goes at the end.
    const std::array<std::uint8_t*, 5> optional = {&response.fsTableNumber, &response.ofdTableNumber,
                                                   &response.embeddedTableNumber, &response.ffdVersionTableNumber,
                                                   &response.ffdVersionFieldNumber};
    for (std::uint8_t* parameter : optional) {
        // Running out of data is normal here, not a failure. With two bytes left, fsTableNumber
        // and ofdTableNumber are filled and the other three keep their values.
        if (stream.remaining() == 0) {
            break;
        }
        stream.readValue(*parameter);
    }
    return true;
}

}  // namespace orvanta
