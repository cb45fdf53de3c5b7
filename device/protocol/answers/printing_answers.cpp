/*
 * Decodes answers to error text, printing and raw commands. The printing answers go through
 * BaseOperatorNumberResponse::fillFields, which takes the operator number besides the head, while
 * the others use BaseResponse::fillFields; a refusal by either returns false before any own field
 * is read.
 */
#include "device/protocol/answers/printing_answers.hpp"

namespace orvanta {

bool GetErrorDescriptionCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  GetErrorDescriptionCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readRestAsString(response.description);
    return true;
}

bool PrintDocumentHeaderCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  PrintDocumentHeaderCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentNumber);
    return true;
}

bool Print2DBarcodeCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             Print2DBarcodeCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The block is five bytes plus two 16-bit values, 9 in total, and is taken whole or not at
    // all. With 8 bytes left nothing is read, yet the answer still succeeds.
    if (stream.remaining() >= kBlockSize) {
        stream.readValue(response.blockBytes).readValue(response.blockValues[0]).readValue(response.blockValues[1]);
        // The flag is only ever raised here, so a reused record must have it reset first.
        response.hasBlock = true;
    }
    return true;
}

bool ProtocolRiderCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                            ProtocolRiderCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The bytes are passed on undecoded; their layout depends on the raw command sent.
    stream.readRestAsBytes(response.data);
    return true;
}

}  // namespace orvanta
