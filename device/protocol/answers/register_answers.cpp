/*
 * Decodes the answers of register, dump, exchange-setting and font queries. Each fillFields starts
 * with the base step that fits its wire form: BaseOperatorNumberResponse where an operator number
 * follows the head, BaseResponse where the data starts at once. Using the wrong one would misalign
 * the reads that follow. A refused head returns false and leaves the record's own fields alone.
 */
#include "device/protocol/answers/register_answers.hpp"

namespace orvanta {

bool CashRegisterRequestCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                  CashRegisterRequestCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The register is six bytes on the wire but the field has eight. Reading into the field
    // directly would take two bytes too many, so a Number6 receives the value and fromWireNumber
    // widens it.
    Number6 contents{};
    stream.readValue(contents);
    response.contents = fromWireNumber(contents);
    return true;
}

bool OperationRegisterRequestCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                       OperationRegisterRequestCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Unlike the cash register, this one is 16 bits wide and needs no conversion.
    stream.readValue(response.contents);
    return true;
}

bool DumpRequestCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          DumpRequestCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.blockCount);
    return true;
}

bool DumpNextDataCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           DumpNextDataCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.deviceCode).readValue(response.blockNumber);
    // The block has no length field: its size is whatever remains after the code and number. With
    // 35 bytes after the head, three go to those fields and data gets 32.
    stream.readRestAsBytes(response.data);
    return true;
}

bool GetExchangeOptionsCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                 GetExchangeOptionsCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Both are stored as the single bytes received, so callers must translate them before using
    // them as a speed or a time.
    stream.readValue(response.baudRate).readValue(response.timeout);
    return true;
}

bool ReadFontParametrsCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                ReadFontParametrsCommandFields& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // Only the print width takes two bytes; the other three values take one each.
    stream.readValue(response.printWidth)
        .readValue(response.charWidth)
        .readValue(response.charHeight)
        .readValue(response.fontCount);
    return true;
}

}  // namespace orvanta
