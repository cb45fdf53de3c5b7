/*
 * Reads the head shared by the answers, then the few fields of the common answer types. Each
 * derived fillFields calls its base first and passes a false straight up, so a field is read only
 * after the ones before it on the wire. The base settles both the received code and the result,
 * and a mismatch or a nonzero result stops the chain there.
 */
#include "device/protocol/base_response.hpp"

#include <memory>

#include <spdlog/logger.h>

#include "tools/log/log_flags.hpp"
#include "tools/log/logger.hpp"

namespace orvanta {
namespace {

void logCodeMismatch(std::uint16_t expected, std::uint16_t received) {
    // The logger is looked up at the first mismatch and kept for later ones, while the level is
    // applied again before every message.
    static const std::shared_ptr<spdlog::logger> logger = ventrix::getLogger("orvanta::BaseResponse::fillFields");
    ventrix::applyDiagnosticLevel(*logger);
    logger->error("expected command code {:02X}, got {:02X}", expected, received);
}

}  // namespace

BaseResponse::~BaseResponse() = default;

bool BaseResponse::fillFields(ByteStream& stream, std::uint16_t expected, BaseResponse& response) {
    std::uint8_t first = 0;
    stream.readValue(first);
    if (first == 0xFF) {
        std::uint8_t second = 0;
        stream.readValue(second);
        response.command = static_cast<std::uint16_t>(0xFF00 | second);
        // An extended code is compared before the result byte is read, so a mismatch here leaves
        // the stream just after the second code byte.
        if (response.command != expected) {
            logCodeMismatch(expected, response.command);
            response.result = kResultProtocolError;
            return false;
        }
    } else {
        response.command = first;
    }
    std::uint32_t result = 0;
    stream.readByteAsU32(result);
    response.result = static_cast<std::int32_t>(result);
    // For one-byte codes the result byte has been read by now; on a mismatch it is replaced,
    // because it belongs to another command's answer.
    if (response.command != expected) {
        logCodeMismatch(expected, response.command);
        response.result = kResultProtocolError;
        return false;
    }
    // A nonzero result stays in the record for the caller: a result byte of 0x45 is kept as 69 and
    // returns false.
    return response.result == 0;
}

bool BaseOperatorNumberResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                            BaseOperatorNumberResponse& response) {
    if (!BaseResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.operatorNumber);
    return true;
}

bool BaseOperatorDocumentNumberResponse::fillFields(ByteStream& stream, std::uint16_t expected,
                                                    BaseOperatorDocumentNumberResponse& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.documentNumber);
    return true;
}

bool MoneyChangeResponse::fillFields(ByteStream& stream, std::uint16_t expected, MoneyChangeResponse& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    // The sum stays as five wire bytes; fromWireNumber turns it into a number.
    stream.readValue(response.change);
    return true;
}

bool SubTotalCommandFields::fillFields(ByteStream& stream, std::uint16_t expected, SubTotalCommandFields& response) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) {
        return false;
    }
    stream.readValue(response.subtotal);
    return true;
}

}  // namespace orvanta
