#pragma once
// Requests of the register's own state: dumps, port settings, registers, date and time, the
// cash drawer, serial number and fiscalization, fiscal-memory reports, error texts, the wide
// model query and raw commands.
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/command_shapes.hpp"
#include "device/protocol/device_dates.hpp"

namespace orvanta {

struct FiscalizationResponse;
struct RangedFiscalReportResponse;
struct GetDeviceModelWideCommandFields;

// 0x1A: a register number of one byte up to 255, of two bytes from 256 on.
class CashRegisterRequestCommand final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0x1A;

    CashRegisterRequestCommand(std::uint32_t password, std::uint16_t registerNumber)
        : PasswordCommand(kCode, password), registerNumber_(registerNumber) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint16_t registerNumber_;
};

// 0x60: the serial number in exactly 8 bytes (cut or zero-padded).
class SetSerialNumberCommand final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0x60;

    SetSerialNumberCommand(std::uint32_t password, std::string serial)
        : PasswordCommand(kCode, password), serial_(std::move(serial)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::string serial_;
};

// 0x65: new password (4), registration number (5), taxpayer number (6). Numbers that do not
// fit their widths are refused with OutOfRangeException (-9).
class FiscalizationCommand final : public PasswordCommand {
public:
    using Response = FiscalizationResponse;
    static constexpr std::uint16_t kCode = 0x65;

    FiscalizationCommand(std::uint32_t password, std::uint32_t newPassword, std::uint64_t registrationNumber,
                         std::uint64_t taxpayerNumber)
        : PasswordCommand(kCode, password),
          newPassword_(newPassword),
          registrationNumber_(toWireNumber<5>(registrationNumber)),
          taxpayerNumber_(toWireNumber<6>(taxpayerNumber)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint32_t newPassword_;
    Amount5 registrationNumber_;
    Number6 taxpayerNumber_;
};

// A command carried as the caller's bytes, head included. Its code (to check the answer
// against) is the first byte, or 0xFF00 plus the second byte of an extended command. Up to
// four bytes after the code are marked secret, unless the command is one that takes no password.
class ProtocolRiderCommand final : public BaseCommand {
public:
    struct Fields;
    using Response = Fields;

    // No bytes, or 0xFF alone, is refused with BadCommandResultException (126).
    ProtocolRiderCommand(const std::uint8_t* data, std::size_t size);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    static std::uint16_t codeOf(const std::uint8_t* data, std::size_t size);

    std::vector<std::uint8_t> bytes_;
};

ORVANTA_COMMAND_WITH_FIELDS(DumpRequestCommand, NumbersPasswordCommand<0x01, std::uint8_t>);  // device code
// port, baud-rate code, exchange-timeout code (see encodeExchangeTimeout)
ORVANTA_COMMAND(SetExchangeOptionsCommand, BaseResponse,
                NumbersPasswordCommand<0x14, std::uint8_t, std::uint8_t, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(GetExchangeOptionsCommand, NumbersPasswordCommand<0x15, std::uint8_t>);
ORVANTA_COMMAND(TestCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x19, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(OperationRegisterRequestCommand, NumbersPasswordCommand<0x1B, std::uint8_t>);
ORVANTA_COMMAND(SetPointPositionCommand, BaseResponse, NumbersPasswordCommand<0x20, std::uint8_t>);
ORVANTA_COMMAND(TimeProgrammCommand, BaseResponse, NumbersPasswordCommand<0x21, DeviceTime>);
ORVANTA_COMMAND(DateProgrammCommand, BaseResponse, NumbersPasswordCommand<0x22, DeviceDate>);
ORVANTA_COMMAND(DateConfirmationCommand, BaseResponse, NumbersPasswordCommand<0x23, DeviceDate>);
ORVANTA_COMMAND(OpenCashDrawerCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x28, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(GetFmRecordsSummCommand, NumbersPasswordCommand<0x62, std::uint8_t>);
// report type, first date, last date
ORVANTA_COMMAND(FiscalReportOnDateRangeCommand, RangedFiscalReportResponse,
                NumbersPasswordCommand<0x66, std::uint8_t, DeviceDate, DeviceDate>);
// report type, first session, last session
ORVANTA_COMMAND(FiscalReportOnSessionRangeCommand, RangedFiscalReportResponse,
                NumbersPasswordCommand<0x67, std::uint8_t, std::uint16_t, std::uint16_t>);
// 0x69: the parameters of a fiscalization, the tax inspector's password among them.
class ReadFiscalizationParametrsCommand final : public NumbersPasswordCommand<0x69, std::uint8_t> {
public:
    struct Fields;
    using Response = Fields;
    using NumbersPasswordCommand::NumbersPasswordCommand;
    std::span<const ByteStream::SecretRange> secretAnswerBytes() const override;
};

// 0xF3: the new service-centre password, a secret of the request.
class SetNewSCPasswordCommand final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xF3;

    SetNewSCPasswordCommand(std::uint32_t password, std::uint32_t newPassword)
        : PasswordCommand(kCode, password), newPassword_(newPassword) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint32_t newPassword_;
};

// Without password.
ORVANTA_COMMAND_WITH_FIELDS(GetErrorDescriptionCommand, NumbersBaseCommand<0x6B, std::uint8_t>);  // error code
// The model parameters; the default passwords among them never reach a log line.
class GetDeviceModelWideCommand final : public NumbersBaseCommand<0xF7, std::uint8_t> {
public:
    using Response = GetDeviceModelWideCommandFields;
    using NumbersBaseCommand::NumbersBaseCommand;
    std::span<const ByteStream::SecretRange> secretAnswerBytes() const override;
};

}  // namespace orvanta
