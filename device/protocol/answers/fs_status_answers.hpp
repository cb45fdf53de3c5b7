#pragma once
// Answers about the fiscal storage itself and its buffer towards the fiscal data operator.
// Request records with a nested `Fields` name the `<Command>Fields` type here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

inline constexpr std::uint32_t kFsSerialNumberWidth = 16;

// 0xFF01
struct GetFsStatusCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsStatusCommandFields& response);

    std::uint8_t lifePhase = 0;
    std::uint8_t currentDocument = 0;
    std::uint8_t documentData = 0;
    std::uint8_t sessionState = 0;
    std::uint8_t warningFlags = 0;
    FsDateTime dateTime{};
    std::string serialNumber;  // trailing white space removed
    std::uint32_t documentNumber = 0;
};

// 0xFF02
struct GetFsNumberCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsNumberCommandFields& response);

    std::string serialNumber;  // trailing white space removed
};

// 0xFF03
struct GetFsDurationCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsDurationCommandFields& response);

    FsDate validUntil{};
    std::uint8_t freeRegistrations = 0;
    std::uint8_t registrationsMade = 0;
};

// 0xFF04
struct GetFsVersionInfoCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsVersionInfoCommandFields& response);

    std::string softVersion;  // as sent, not trimmed
    std::uint8_t softType = 0;
};

// 0xFF39
struct GetInfoExchangeStatusCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetInfoExchangeStatusCommandFields& response);

    std::uint8_t exchangeStatus = 0;
    std::uint8_t messageState = 0;
    std::uint16_t messageCount = 0;
    std::uint32_t firstDocumentNumber = 0;
    FsDateTime firstDocumentDateTime{};
};

// 0xFF3F
struct GetFdWithoutTicketCountCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFdWithoutTicketCountCommandFields& response);

    std::uint16_t count = 0;
};

// 0xFF40
struct GetSessionParametrsCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetSessionParametrsCommandFields& response);

    std::uint8_t sessionState = 0;
    std::uint16_t sessionNumber = 0;
    std::uint16_t receiptNumber = 0;
};

// 0xFF75
struct FSCurrentDocumentSizeCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FSCurrentDocumentSizeCommandFields& response);

    std::uint32_t documentSize = 0;
    std::uint32_t notificationSize = 0;
};

// 0xFF74
struct FSImplementationCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, FSImplementationCommandFields& response);

    std::string implementation;  // code page 866, not 1251
};

// 0xFF63
struct GetFNFreeMemoryCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFNFreeMemoryCommandFields& response);

    std::array<std::uint32_t, 2> freeMemory{};  // in the order received
};

// 0xFF65
struct GetFNRandomSequenceCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFNRandomSequenceCommandFields& response);

    std::array<std::uint8_t, 16> sequence{};
};

// 0xFF30: the operator number is not on the wire.
struct GetFsBufferDataCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsBufferDataCommandFields& response);

    std::uint16_t dataLength = 0;
    std::uint8_t blockSize = 0;
};

// 0xFF31: the reader presets `blockSize` from the request; the answer holds that many bytes.
struct GetFsBufferBlockCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetFsBufferBlockCommandFields& response);

    std::uint32_t blockSize = 0;
    std::vector<std::uint8_t> data;
};

// 0xFF32: the operator number is not on the wire.
struct StartWriteFsDataCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, StartWriteFsDataCommandFields& response);

    std::uint8_t blockSize = 0;
};

}  // namespace orvanta
