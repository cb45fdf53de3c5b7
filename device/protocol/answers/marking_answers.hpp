#pragma once
// Answers of the marking-code commands of the fiscal storage.
// Request records with a nested answer type name the type here (`CheckMarkingItemCommand::FFD_1_2_Answer`
// is `CheckMarkingItemCommandFFD_1_2_Answer`, the `Fields` of the others `<Command>Fields`).
#include <cstdint>
#include <vector>

#include "device/protocol/base_response.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

// The result of checking one marking code: the storage's own check, then what the checking
// server answered (its block is `serverAnswerLength` bytes long on the wire).
struct MarkingCheckResult {
    static void read(ByteStream& stream, MarkingCheckResult& result);

    std::uint8_t localResult = 0;
    std::uint8_t localError = 0;
    std::uint8_t markingType = 0;
    std::uint8_t serverAnswerLength = 0;
    std::uint8_t serverErrorCode = 0;
    std::uint8_t serverCheckingStatus = 0;
    std::vector<std::uint8_t> tlv;
};

// 0xFF61
struct CheckMarkingItemCommandFFD_1_2_Answer : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, CheckMarkingItemCommandFFD_1_2_Answer& response);

    MarkingCheckResult check;
};

// 0xFF67: the check result follows the marking types only when the storage sends it.
struct AssignMarkCommandFields : BaseResponse {
    static constexpr std::uint32_t kCheckHeadSize = 4;

    static bool fillFields(ByteStream& stream, std::uint16_t expected, AssignMarkCommandFields& response);

    std::uint16_t markingType = 0;
    std::uint8_t markingTypeEx = 0;
    bool hasCheckResult = false;
    MarkingCheckResult check;
};

// 0xFF69
struct AcceptOrDeclineMarkingCodeCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, AcceptOrDeclineMarkingCodeCommandFields& response);

    std::uint8_t status = 0;
};

// 0xFF70
struct GetMarkingCheckStateCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, GetMarkingCheckStateCommandFields& response);

    std::uint8_t checkStatus = 0;
    std::uint8_t notificationStatus = 0;
    std::uint8_t commandFlags = 0;
    std::uint8_t savedCheckResults = 0;
    std::uint8_t realizations = 0;
    std::uint8_t storageSize = 0;
    std::uint16_t messageCount = 0;
};

// 0xFF68
struct GetMarkingItemsNotificationsExchangeStateCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetMarkingItemsNotificationsExchangeStateCommandFields& response);

    std::uint8_t exchangeState = 0;
    std::uint16_t notificationCount = 0;
    std::uint32_t firstNotificationNumber = 0;
    FsDateTime firstNotificationDateTime{};
    std::uint8_t freeMemory = 0;
};

// 0xFF71
struct BeginMarkingCodeNotificationLoadingCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           BeginMarkingCodeNotificationLoadingCommandFields& response);

    std::uint16_t notificationCount = 0;
    std::uint32_t notificationNumber = 0;
    std::uint16_t notificationSize = 0;
};

// 0xFF72
struct ReadNotificationBlockCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected, ReadNotificationBlockCommandFields& response);

    std::uint32_t notificationNumber = 0;
    std::uint16_t notificationSize = 0;
    std::uint16_t dataOffset = 0;
    std::uint16_t blockSize = 0;
    std::vector<std::uint8_t> data;  // exactly `blockSize` bytes
};

}  // namespace orvanta
