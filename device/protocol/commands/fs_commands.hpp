#pragma once
// Requests of the fiscal storage (the extended commands 0xFF01 to 0xFF75). Numbers that travel
// in 5 or 6 bytes are refused with OutOfRangeException (-9) when they do not fit; a marking
// code or TLV block whose one-byte length field cannot hold its size makes its command
// invalid (result 51), so it is never sent with a wrapped length.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/command_shapes.hpp"

namespace orvanta {

struct FdNumberFiscalMarkResponse;
struct FsDocTLVReadCommandFields;
struct FsFiscalResultsResponse;

// 0xFF45: closes the receipt with 16 payment sums, the rounding, 6 tax sums, the tax system
// and a text of up to 64 bytes (not padded).
class CloseFsCheckExCommand final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF45;

    CloseFsCheckExCommand(std::uint32_t password, const std::array<std::uint64_t, 16>& sums, std::uint8_t rounding,
                          const std::array<std::uint64_t, 6>& taxValues, std::uint8_t taxSystem, std::string text);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::array<Amount5, 16> sums_;
    std::uint8_t rounding_;
    std::array<Amount5, 6> taxValues_;
    std::uint8_t taxSystem_;
    std::string text_;
};

// 0xFF46: one item of a fiscal-storage receipt.
class OperateV2Command final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF46;

    // Every member has an initializer, so an item may be written with its leading fields only.
    struct Item {
        std::uint8_t operationType = 0;
        std::uint64_t quantity = 0;  // 6 bytes on the wire
        std::uint64_t price = 0;
        std::uint64_t sum = 0;
        std::uint64_t taxValue = 0;
        std::uint8_t taxRate = 0;
        std::uint8_t department = 0;
        std::uint8_t paymentMethod = 0;
        std::uint8_t paymentItem = 0;
        std::string text{};
    };

    OperateV2Command(std::uint32_t password, Item item);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t operationType_;
    Number6 quantity_;
    Amount5 price_;
    Amount5 sum_;
    Amount5 taxValue_;
    std::uint8_t taxRate_, department_, paymentMethod_, paymentItem_;
    std::string text_;
};

// 0xFF4A: correction receipt with 12 sums.
class GenerateFsCorrectionReceipt2Command final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF4A;

    GenerateFsCorrectionReceipt2Command(std::uint32_t password, std::uint8_t correctionType,
                                        std::uint8_t calculationSign, const std::array<std::uint64_t, 12>& sums,
                                        std::uint8_t taxSystem);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t correctionType_;
    std::uint8_t calculationSign_;
    std::array<Amount5, 12> sums_;
    std::uint8_t taxSystem_;
};

// Registration (0xFF06) and re-registration (0xFF34, with its reason) reports: taxpayer number
// in 12 and registration number in 20 bytes, both padded with spaces.
class KktReportCommand : public PasswordCommand {
public:
    using Response = FdNumberFiscalMarkResponse;

    void serialize(ByteStream& stream, const CommandContext* context) const override;

protected:
    KktReportCommand(std::uint16_t code, std::uint32_t password, std::string inn, std::string rnm,
                     std::uint8_t taxSystem, std::uint8_t workMode);
    void writeReportFields(ByteStream& stream, const CommandContext* context) const;

private:
    std::string inn_;
    std::string rnm_;
    std::uint8_t taxSystem_;
    std::uint8_t workMode_;
};

class GenerateKktReportCommand final : public KktReportCommand {
public:
    static constexpr std::uint16_t kCode = 0xFF06;
    GenerateKktReportCommand(std::uint32_t password, std::string inn, std::string rnm, std::uint8_t taxSystem,
                             std::uint8_t workMode)
        : KktReportCommand(kCode, password, std::move(inn), std::move(rnm), taxSystem, workMode) {}
};

class GenerateNewKktReportCommand final : public KktReportCommand {
public:
    static constexpr std::uint16_t kCode = 0xFF34;
    GenerateNewKktReportCommand(std::uint32_t password, std::string inn, std::string rnm, std::uint8_t taxSystem,
                                std::uint8_t workMode, std::uint8_t reason)
        : KktReportCommand(kCode, password, std::move(inn), std::move(rnm), taxSystem, workMode), reason_(reason) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t reason_;
};

// 0xFF61: asks the fiscal storage to check a marking code.
class CheckMarkingItemCommand final : public PasswordCommand {
public:
    struct FFD_1_2_Answer;
    using Response = FFD_1_2_Answer;
    static constexpr std::uint16_t kCode = 0xFF61;

    CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus, std::uint8_t checkMode,
                            std::vector<std::uint8_t> markingCode, std::vector<std::uint8_t> tlv);
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t itemStatus_;
    std::uint8_t checkMode_;
    std::vector<std::uint8_t> markingCode_;
    std::vector<std::uint8_t> tlv_;
};

// 0xFF67: binds a checked marking code to the item being registered.
class AssignMarkCommand final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF67;

    AssignMarkCommand(std::uint32_t password, std::vector<std::uint8_t> markingCode, bool withItemTag);
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::vector<std::uint8_t> markingCode_;
    bool withItemTag_;
};

// 0xFF66: a 16-byte authorization block, sent as it is and never shown in a log line.
class AuthorizeToFnCommand final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF66;
    using Block = std::array<std::uint8_t, 16>;

    AuthorizeToFnCommand(std::uint32_t password, const Block& block) : PasswordCommand(kCode, password), block_(block) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    Block block_;
};

// TLV data written to the current document (0xFF0C) or to the current operation (0xFF4D).
class BaseFsWriteTlvCommand : public PasswordCommand {
public:
    using Response = BaseResponse;

    BaseFsWriteTlvCommand(std::uint16_t code, std::uint32_t password, std::vector<std::uint8_t> tlv)
        : PasswordCommand(code, password), tlv_(std::move(tlv)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::vector<std::uint8_t> tlv_;
};

class FsDocTLVWriteCommand final : public BaseFsWriteTlvCommand {
public:
    static constexpr std::uint16_t kCode = 0xFF0C;
    FsDocTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlv)
        : BaseFsWriteTlvCommand(kCode, password, std::move(tlv)) {}
};

class FsOperationTLVWriteCommand final : public BaseFsWriteTlvCommand {
public:
    static constexpr std::uint16_t kCode = 0xFF4D;
    FsOperationTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlv)
        : BaseFsWriteTlvCommand(kCode, password, std::move(tlv)) {}
};

// 0xFF33: a block of the data written to the storage's buffer; the block-size byte is the
// caller's and is sent as given.
class WriteFsDataCommand final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF33;

    WriteFsDataCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t blockSize,
                       std::vector<std::uint8_t> data)
        : PasswordCommand(kCode, password), offset_(offset), blockSize_(blockSize), data_(std::move(data)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint16_t offset_;
    std::uint8_t blockSize_;
    std::vector<std::uint8_t> data_;
};

// 0xFF31: a block of the storage's buffer towards the data operator; the answer is as long as
// the block asked for.
class GetFsBufferBlockCommand final : public NumbersPasswordCommand<0xFF31, std::uint16_t, std::uint8_t> {
public:
    struct Fields;
    using Response = Fields;

    GetFsBufferBlockCommand(std::uint32_t password, std::uint16_t offset, std::uint8_t blockSize)
        : NumbersPasswordCommand(password, offset, blockSize), blockSize_(blockSize) {}
    std::uint8_t blockSize() const noexcept { return blockSize_; }

private:
    std::uint8_t blockSize_;
};

// 0xFF36: correction receipt of one sum (5 bytes) and a receipt type.
class GenerateFsCorrectionReceiptCommand final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0xFF36;

    GenerateFsCorrectionReceiptCommand(std::uint32_t password, std::uint64_t sum, std::uint8_t checkType)
        : PasswordCommand(kCode, password), sum_(toWireNumber<5>(sum)), checkType_(checkType) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    Amount5 sum_;
    std::uint8_t checkType_;
};

// Fixed-width requests.
ORVANTA_COMMAND_WITH_FIELDS(AcceptOrDeclineMarkingCodeCommand, NumbersPasswordCommand<0xFF69, std::uint8_t>);
ORVANTA_COMMAND(ConfirmNotificationReadCommand, BaseResponse, NumbersPasswordCommand<0xFF73, std::uint32_t, std::uint16_t>);
ORVANTA_COMMAND(StartKktReportCommand, BaseResponse, NumbersPasswordCommand<0xFF05, std::uint8_t>);
ORVANTA_COMMAND(ResetFsStateCommand, BaseResponse, NumbersPasswordCommand<0xFF07, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(FindFiscalDocOnNumberCommand, NumbersPasswordCommand<0xFF0A, std::uint32_t>);
ORVANTA_COMMAND(FsGetRegTagCommand, FsDocTLVReadCommandFields, NumbersPasswordCommand<0xFF0E, std::uint8_t, std::uint16_t>);
ORVANTA_COMMAND_WITH_FIELDS(FsDocTLVRequestCommand, NumbersPasswordCommand<0xFF3A, std::uint32_t>);
ORVANTA_COMMAND_WITH_FIELDS(FsTicketRequestCommand, NumbersPasswordCommand<0xFF3C, std::uint32_t>);
ORVANTA_COMMAND(GetFsFiscalResults2Command, FsFiscalResultsResponse, NumbersPasswordCommand<0xFF4C, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(StartWriteFsDataCommand, NumbersPasswordCommand<0xFF32, std::uint16_t>);

// Requests of nothing but the head, named to bind their answer.
ORVANTA_COMMAND_WITH_FIELDS(GetMarkingItemsNotificationsExchangeStateCommand, NumbersPasswordCommand<0xFF68>);
ORVANTA_COMMAND_WITH_FIELDS(GetMarkingCheckStateCommand, NumbersPasswordCommand<0xFF70>);
ORVANTA_COMMAND_WITH_FIELDS(BeginMarkingCodeNotificationLoadingCommand, NumbersPasswordCommand<0xFF71>);
ORVANTA_COMMAND_WITH_FIELDS(ReadNotificationBlockCommand, NumbersPasswordCommand<0xFF72>);
ORVANTA_COMMAND_WITH_FIELDS(GenerateFsCalculationReportCommand, NumbersPasswordCommand<0xFF38>);
ORVANTA_COMMAND_WITH_FIELDS(GetFNFreeMemoryCommand, NumbersPasswordCommand<0xFF63>);
ORVANTA_COMMAND_WITH_FIELDS(GetFNRandomSequenceCommand, NumbersPasswordCommand<0xFF65>);
ORVANTA_COMMAND_WITH_FIELDS(FSImplementationCommand, NumbersPasswordCommand<0xFF74>);
ORVANTA_COMMAND_WITH_FIELDS(FSCurrentDocumentSizeCommand, NumbersPasswordCommand<0xFF75>);

}  // namespace orvanta
