#pragma once
// Answer records: the result of a command, the code it answers and the command's own fields.
//
// A record starts as result -1 (input/output failure) and code 0xFFFF, so an answer that
// never arrived reads as a failure. Each answer type has a static
// `fillFields(stream, expected code, record)` that reads the head and, only when the code
// matched and the result is 0, the type's own fields; it returns whether they were read.
#include <cstdint>

#include "device/protocol/byte_stream.hpp"

namespace orvanta {

struct BaseResponse {
    BaseResponse() = default;
    BaseResponse(const BaseResponse&) = default;
    BaseResponse(BaseResponse&&) = default;
    BaseResponse& operator=(const BaseResponse&) = default;
    BaseResponse& operator=(BaseResponse&&) = default;
    virtual ~BaseResponse();

    std::uint16_t commandCode() const noexcept { return command; }

    // Reads the echoed command code (one byte, or 0xFF and a second byte) and the result.
    // An answer to another command gives result -11 and false; the code received is kept.
    static bool fillFields(ByteStream& stream, std::uint16_t expected, BaseResponse& response);

    std::int32_t result = kResultIoError;
    std::uint16_t command = 0xFFFF;
};

struct BaseOperatorNumberResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, BaseOperatorNumberResponse& response);

    std::uint8_t operatorNumber = 0;
};

// Cash in (0x50) and cash out (0x51).
struct BaseOperatorDocumentNumberResponse : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, BaseOperatorDocumentNumberResponse& response);

    std::uint16_t documentNumber = 0;
};

// Close receipt (0x85, 0x8E): the change.
struct MoneyChangeResponse : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, MoneyChangeResponse& response);

    Amount5 change{};
};

// Subtotal of the open receipt (0x89).
struct SubTotalCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, SubTotalCommandFields& response);

    Amount5 subtotal{};
};

// An answer decoded from the stream for the command with `code`: a fresh record, filled by
// the type's own `fillFields`.
template <class Response>
Response decodeAnswer(ByteStream& stream, std::uint16_t code) {
    static_assert(!requires { &Response::presetFrom; },
                  "this answer takes values of its request: decode it with decodeAnswer(stream, command)");
    Response response;
    Response::fillFields(stream, code, response);
    return response;
}

}  // namespace orvanta
