#pragma once
// Answers of the fiscal storage's document commands: closing documents and reports, reading
// documents back (TLV, tickets, fiscalization results, a document by its number).
// Request records with a nested `Fields` name the `<Command>Fields` type here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

inline constexpr std::uint32_t kInnWidth = 12;
inline constexpr std::uint32_t kRegistrationNumberWidth = 20;

// 0xFF06, 0xFF34
struct FdNumberFiscalMarkResponse : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FdNumberFiscalMarkResponse& response);

    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
};

// 0xFF38
struct GenerateFsCalculationReportCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GenerateFsCalculationReportCommandFields& response);

    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
    std::uint32_t unconfirmedCount = 0;
    FsDate firstUnconfirmedDate{};
};

// 0xFF36 and 0xFF4A: the operator number is not on the wire.
struct GenerateFsCorrectionReceiptCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GenerateFsCorrectionReceiptCommandFields& response);

    std::uint16_t receiptNumber = 0;
    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
};
using GenerateFsCorrectionReceipt2CommandFields = GenerateFsCorrectionReceiptCommandFields;

// 0xFF45
struct CloseFsCheckExCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, CloseFsCheckExCommandFields& response);

    Amount5 change{};
    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
};

// 0xFF3E
struct CloseFsFiscalModeCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, CloseFsFiscalModeCommandFields& response);

    std::array<std::uint32_t, 2> numbers{};  // in the order received
};

// 0xFF3A
struct FsDocTLVRequestCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FsDocTLVRequestCommandFields& response);

    std::uint16_t documentType = 0;
    std::uint16_t dataLength = 0;
};

// 0xFF3B, 0xFF0E
struct FsDocTLVReadCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FsDocTLVReadCommandFields& response);

    std::vector<std::uint8_t> tlv;  // the rest of the answer
};

// 0xFF3C
struct FsTicketRequestCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FsTicketRequestCommandFields& response);

    FsDateTime dateTime{};
    std::array<std::uint8_t, 18> ofdFiscalSign{};
    std::uint32_t documentNumber = 0;
};

// 0xFF09 (last fiscalization) and 0xFF4C (fiscalization by number). Answers of more than
// 48 bytes after the head take the long form of 64 bytes. Texts are trimmed on both sides.
struct FsFiscalResultsResponse : BaseResponse {
    static constexpr std::uint32_t kShortFormSize = 48;

    static bool fillFields(ByteStream& stream, std::uint16_t expected, FsFiscalResultsResponse& response);

    bool longForm = false;
    FsDateTime dateTime{};
    std::string inn;
    std::string registrationNumber;
    std::uint8_t taxSystems = 0;
    std::uint8_t workMode = 0;
    std::uint8_t registrationReasonCode = 0;   // short form only
    std::uint8_t workModeEx = 0;               // long form only
    std::string ofdInn;                        // long form only
    std::uint32_t registrationReasonCodeEx = 0;// long form only
    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
};

// 0xFF0A: a common part, then what the document's type carries. Texts are not trimmed.
struct FindFiscalDocOnNumberCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FindFiscalDocOnNumberCommandFields& response);

    std::uint8_t documentType = 0;
    std::uint8_t ofdTicketReceived = 0;
    FsDateTime dateTime{};
    std::uint32_t documentNumber = 0;
    std::uint32_t fiscalSign = 0;
    // Registration (1), re-registration (11) and closing of the storage (6).
    std::string inn;
    std::string registrationNumber;
    std::uint8_t taxSystems = 0;
    std::uint8_t workMode = 0;
    std::uint8_t workModeEx = 0;
    std::string ofdInn;
    std::uint8_t registrationReasonCode = 0;
    std::uint32_t registrationReasonCodeEx = 0;
    // Shift opening and closing (2, 5).
    std::uint16_t sessionNumber = 0;
    // Receipts (3, 4, 31).
    std::uint8_t operationType = 0;
    Amount5 amount{};
    // Calculation report (21): hour and minute stay 0 when the storage does not send them.
    std::uint32_t unconfirmedCount = 0;
    FsDateTime firstUnconfirmedDateTime{};
};

}  // namespace orvanta
