#pragma once
// Requests that print lines, barcodes and graphics, move the paper, and read or write the
// register's settings tables. Texts and data arrive in the register's code page, unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/command_shapes.hpp"

namespace orvanta {

// A printed text line: flags (and a font for 0x2F) before the text, which is padded with
// zero bytes to its minimum and cut at the device's width (64 bytes without the platform flag).
class PrintLineCommand : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint32_t kTextMax = 64;

    void serialize(ByteStream& stream, const CommandContext* context) const override;

protected:
    PrintLineCommand(std::uint16_t code, std::uint32_t password, std::string text, std::uint8_t flags,
                     std::uint32_t textMin, bool withFont, std::uint8_t font);

private:
    std::string text_;
    std::uint8_t flags_;
    std::uint32_t textMin_;
    bool withFont_;
    std::uint8_t font_;
};

class PrintBoldLineCommand final : public PrintLineCommand {
public:
    static constexpr std::uint16_t kCode = 0x12;
    PrintBoldLineCommand(std::uint32_t password, std::string text, std::uint8_t flags)
        : PrintLineCommand(kCode, password, std::move(text), flags, 20, false, 0) {}
};

class PrintBasicLineCommand final : public PrintLineCommand {
public:
    static constexpr std::uint16_t kCode = 0x17;
    PrintBasicLineCommand(std::uint32_t password, std::string text, std::uint8_t flags)
        : PrintLineCommand(kCode, password, std::move(text), flags, 40, false, 0) {}
};

class PrintBasicLineWithFontCommand final : public PrintLineCommand {
public:
    static constexpr std::uint16_t kCode = 0x2F;
    PrintBasicLineWithFontCommand(std::uint32_t password, std::string text, std::uint8_t flags, std::uint8_t font)
        : PrintLineCommand(kCode, password, std::move(text), flags, 40, true, font) {}
};

// 0x18: a document title of exactly 30 bytes and the document number.
class PrintDocumentHeaderCommand final : public PasswordCommand {
public:
    struct Fields;
    using Response = Fields;
    static constexpr std::uint16_t kCode = 0x18;

    PrintDocumentHeaderCommand(std::uint32_t password, std::string title, std::uint16_t documentNumber)
        : PasswordCommand(kCode, password), title_(std::move(title)), documentNumber_(documentNumber) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::string title_;
    std::uint16_t documentNumber_;
};

// 0xC5: one graphics line repeated; the alignment byte goes only to registers with advanced
// graphics, and the line is padded to the register's line width.
class PrintBarcodeLineCommand final : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0xC5;

    PrintBarcodeLineCommand(std::uint32_t password, std::uint16_t repeatCount, std::uint8_t alignment,
                            std::vector<std::uint8_t> line)
        : PasswordCommand(kCode, password), repeatCount_(repeatCount), alignment_(alignment), line_(std::move(line)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint16_t repeatCount_;
    std::uint8_t alignment_;
    std::vector<std::uint8_t> line_;
};

// 0xDD: a block of data (a 2D barcode's payload) of at most 64 bytes, block number below 128.
class UploadDataCommand final : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0xDD;
    static constexpr std::size_t kMaxData = 64;
    static constexpr std::uint8_t kBlockLimit = 128;

    UploadDataCommand(std::uint32_t password, std::uint8_t dataType, std::uint8_t blockNumber,
                      std::vector<std::uint8_t> data)
        : PasswordCommand(kCode, password), dataType_(dataType), blockNumber_(blockNumber), data_(std::move(data)) {}
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t dataType_;
    std::uint8_t blockNumber_;
    std::vector<std::uint8_t> data_;
};

// 0x4E and 0xC4: graphics lines loaded into the register's buffer.
class LoadGraphics512Command final : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0x4E;

    LoadGraphics512Command(std::uint32_t password, std::uint8_t lineLength, std::uint16_t firstLine,
                           std::uint16_t lineCount, std::uint8_t bufferType, std::vector<std::uint8_t> data)
        : PasswordCommand(kCode, password),
          lineLength_(lineLength),
          firstLine_(firstLine),
          lineCount_(lineCount),
          bufferType_(bufferType),
          data_(std::move(data)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t lineLength_;
    std::uint16_t firstLine_;
    std::uint16_t lineCount_;
    std::uint8_t bufferType_;
    std::vector<std::uint8_t> data_;
};

class LoadGraphicsExCommand final : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0xC4;

    LoadGraphicsExCommand(std::uint32_t password, std::uint16_t lineNumber, std::vector<std::uint8_t> data)
        : PasswordCommand(kCode, password), lineNumber_(lineNumber), data_(std::move(data)) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint16_t lineNumber_;
    std::vector<std::uint8_t> data_;
};

// 0xC3: prints loaded lines; the flags byte goes only to registers with advanced graphics.
class PrintGraphicsExCommand final : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint16_t kCode = 0xC3;

    PrintGraphicsExCommand(std::uint32_t password, std::uint16_t firstLine, std::uint16_t lastLine, std::uint8_t flags)
        : PasswordCommand(kCode, password), firstLine_(firstLine), lastLine_(lastLine), flags_(flags) {}
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint16_t firstLine_;
    std::uint16_t lastLine_;
    std::uint8_t flags_;
};

// Table fields that hold passwords: what is written into them or read back never reaches a
// log line in the clear. A field the register's description names a password is one
// (`isPasswordFieldName`); for registers whose descriptions do not say so, these are known to
// be: the users' passwords of table 2 and the service-centre password of table 1.
bool isSecretTableField(std::uint8_t table, std::uint8_t field);
// A field name (UTF-8) that says "password", in Russian or English, in either case.
bool isPasswordFieldName(std::string_view name);

// 0x1E: a table value, a number in `size` bytes least significant first (bytes past the
// eighth are zero; a 32-bit number has zeros past the fourth) or a text in exactly `size`
// bytes (cut or zero-padded). Number fields are up to 8 bytes wide, so a wide field's whole
// value goes in the 64-bit form. The register
// describes a field's size in one byte, so a larger size is no field of it: the command is
// invalid (result 51) rather than a padding of gigabytes. The value is secret when the caller
// says so (it knows the field's name) or the field is one of the known password fields.
class WriteTableCommand final : public PasswordCommand {
public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0x1E;
    static constexpr std::uint32_t kMaxFieldSize = 255;

    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                      std::string text, std::uint32_t size, bool secretValue = false);
    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                      std::uint32_t number, std::uint32_t size, bool secretValue = false);
    WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                      std::uint64_t number, std::uint32_t size, bool secretValue = false);
    bool isValid(const CommandContext* context) const override;
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::uint8_t kind_;  // 1 number, 0 text
    std::uint8_t table_;
    std::uint16_t row_;
    std::uint8_t field_;
    std::string text_;
    std::uint64_t number_;
    std::uint32_t size_;
    bool secret_;
};

// 0x1F: reads a table value; the kind and size of the field stay with the record to decode
// the answer and are not sent. The value read back is secret as a written one is.
class ReadTableCommand final : public NumbersPasswordCommand<0x1F, std::uint8_t, std::uint16_t, std::uint8_t> {
public:
    struct Fields;
    using Response = Fields;

    ReadTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row, std::uint8_t field,
                     std::uint8_t numberFlag, std::uint32_t fieldSize, bool secretValue = false)
        : NumbersPasswordCommand(password, table, row, field),
          numberFlag_(numberFlag),
          fieldSize_(fieldSize),
          secretValue_{2, secretValue || isSecretTableField(table, field) ? fieldSize : 0} {}
    std::uint8_t numberFlag() const noexcept { return numberFlag_; }
    std::uint32_t fieldSize() const noexcept { return fieldSize_; }
    // The value of a password field, after the code and the result.
    std::span<const ByteStream::SecretRange> secretAnswerBytes() const override;

private:
    std::uint8_t numberFlag_;
    std::uint32_t fieldSize_;
    ByteStream::SecretRange secretValue_;
};

// 0xC2: a barcode value of 5 bytes.
ORVANTA_COMMAND(PrintBarcodeCommand, BaseOperatorNumberResponse, AmountPasswordCommand<0xC2>);

ORVANTA_COMMAND(CutCheckCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x25, std::uint8_t>);
// flags, number of lines
ORVANTA_COMMAND(FeedDocumentCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x29, std::uint8_t, std::uint8_t>);
// barcode type, data length, start block, parameters 1 to 5, alignment
ORVANTA_COMMAND_WITH_FIELDS(Print2DBarcodeCommand,
                            NumbersPasswordCommand<0xDE, std::uint8_t, std::uint16_t, std::uint8_t, std::uint8_t,
                                                   std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>);
// first line, last line, vertical scale, horizontal scale, print flags
ORVANTA_COMMAND(PrintGraphics512Command, BaseOperatorNumberResponse,
                NumbersPasswordCommand<0x4D, std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(ReadFontParametrsCommand, NumbersPasswordCommand<0x26, std::uint8_t>);
ORVANTA_COMMAND_WITH_FIELDS(TableStructureCommand, NumbersPasswordCommand<0x2D, std::uint8_t>);
// table, field
ORVANTA_COMMAND_WITH_FIELDS(TableFieldStructureCommand, NumbersPasswordCommand<0x2E, std::uint8_t, std::uint8_t>);

}  // namespace orvanta
