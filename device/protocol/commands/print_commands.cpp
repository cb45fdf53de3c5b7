/*
 * Writes print, graphics and table requests as bytes and decides which table values must stay out
 * of the logs. Each serialize writes the PasswordCommand head first and then its own fields; where
 * the layout depends on the register, it consults the device properties in the context and has a
 * default for when no device is named. Table commands settle secrecy once, in the constructor,
 * from the caller's flag and the known password fields. The check by field name is separate: its
 * result can reach a command only through that flag.
 */
#include "device/protocol/commands/print_commands.hpp"

#include <algorithm>

#include "device/protocol/commands/text_width.hpp"
#include "device/protocol/device_context.hpp"

namespace orvanta {
namespace {

// The device's properties when the context names a device, else null.
const DeviceProperties* deviceOf(const CommandContext* context) {
    // Either pointer may be null. The result points at properties held elsewhere, so use it within
    // the serialize call and do not store it.
    if (context == nullptr || context->device == nullptr) return nullptr;
    return &context->device->getDeviceProperties();
}

}  // namespace

PrintLineCommand::PrintLineCommand(std::uint16_t code, std::uint32_t password, std::string text, std::uint8_t flags,
                                   std::uint32_t textMin, bool withFont, std::uint8_t font)
    : PasswordCommand(code, password),
      text_(std::move(text)),
      flags_(flags),
      textMin_(textMin),
      withFont_(withFont),
      font_(font) {}

void PrintLineCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(flags_);
    // Without the font layout the text directly follows the flags, and the font value of 0 that
    // those subclasses pass is never sent.
    if (withFont_) stream.writeValue(font_);
    writeTextField(stream, text_, textMin_, deviceTextMax(stream, context, kTextMax));
}

void PrintDocumentHeaderCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // Minimum and maximum are equal, so the document number sits at a fixed place: a 12-byte title
    // gets 18 zero bytes, a longer one is cut to 30.
    writeTextField(stream, title_, 30, 30);
    stream.writeValue(documentNumber_);
}

void PrintBarcodeLineCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(repeatCount_);
    const DeviceProperties* device = deviceOf(context);
    // With no device known the byte is sent, as for a register with advanced graphics. The choice
    // matters because this byte shifts the whole line after it by one.
    if (device == nullptr || device->hasAdvancedGraphicsFlags()) stream.writeValue(alignment_);
    stream.writeBytes(line_);
    // The comparison also keeps the subtraction below from going under zero. A 40-byte line on a
    // 48-byte width gets 8 zero bytes; a longer line, or any line when no device is known, goes
    // out as it is.
    if (device != nullptr && line_.size() < device->getMaxDrawLineWidth()) {
        stream.writeBytes(std::vector<std::uint8_t>(device->getMaxDrawLineWidth() - line_.size(), 0));
    }
}

// serialize does not look at these limits again. An empty block passes, and block numbers run from
// 0 to 127.
bool UploadDataCommand::isValid(const CommandContext*) const {
    return data_.size() <= kMaxData && blockNumber_ < kBlockLimit;
}

void UploadDataCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(dataType_).writeValue(blockNumber_).writeBytes(data_);
}

void LoadGraphics512Command::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // These fields take 1 + 2 + 2 + 1 = 6 bytes. The data after them has no length of its own, so
    // the caller must pass line length and count that describe it.
    stream.writeValue(lineLength_).writeValue(firstLine_).writeValue(lineCount_).writeValue(bufferType_);
    stream.writeBytes(data_);
}

void LoadGraphicsExCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(lineNumber_).writeBytes(data_);
}

void PrintGraphicsExCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(firstLine_).writeValue(lastLine_);
    const DeviceProperties* device = deviceOf(context);
    // The flags come last, so leaving them out only shortens the command and moves no other field.
    if (device == nullptr || device->hasAdvancedGraphicsFlags()) stream.writeValue(flags_);
}

// The row is not asked for, so a listed field is secret in every row of its table. Both numbers
// must match: field 1 is secret in table 2 but not in table 1.
bool isSecretTableField(std::uint8_t table, std::uint8_t field) {
    struct TableField {
        std::uint8_t table;
        std::uint8_t field;
    };
    static constexpr TableField passwordFields[] = {{1, 6}, {2, 1}};
    return std::any_of(std::begin(passwordFields), std::end(passwordFields),
                       [&](const TableField& f) { return f.table == table && f.field == field; });
}

namespace {

// ASCII and Cyrillic capitals (U+0410 to U+042F) in lower case; every other byte as it is.
std::string lowerCased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // At the last byte this is 0, which fails the range test below, so a text ending in a lone
        // D0 is copied unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0U;
        if (c == 0xD0 && next >= 0x90 && next <= 0xAF) {
            // А..П become а..п (still D0), Р..Я become р..я (D1 80..8F).
            out += static_cast<char>(next <= 0x9F ? 0xD0 : 0xD1);
            // П (D0 9F) becomes D0 BF, while Р (D0 A0) becomes D1 80, which is why the second half
            // subtracts. A letter keeps its two bytes, so the output is as long as the input.
            out += static_cast<char>(next <= 0x9F ? next + 0x20 : next - 0x20);
            // The second byte is already converted; without this step it would be copied again on
            // its own.
            ++i;
        } else {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    return out;
}

}  // namespace

bool isPasswordFieldName(std::string_view name) {
    static constexpr std::string_view passwordWords[] = {"пароль", "password"};
    const std::string lower = lowerCased(name);
    // Only the name is lowered, so the words in the list must be in lower case themselves. A word
    // may stand anywhere in the name, and an empty name matches none.
    return std::any_of(std::begin(passwordWords), std::end(passwordWords),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

WriteTableCommand::WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                     std::uint8_t field, std::string text, std::uint32_t size, bool secretValue)
    : PasswordCommand(kCode, password),
      kind_(0),
      table_(table),
      row_(row),
      field_(field),
      text_(std::move(text)),
      number_(0),
      size_(size),
      secret_(secretValue || isSecretTableField(table, field)) {}

WriteTableCommand::WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                     std::uint8_t field, std::uint32_t number, std::uint32_t size, bool secretValue)
    : WriteTableCommand(password, table, row, field, std::uint64_t{number}, size, secretValue) {}

WriteTableCommand::WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                     std::uint8_t field, std::uint64_t number, std::uint32_t size, bool secretValue)
    : PasswordCommand(kCode, password),
      kind_(1),
      table_(table),
      row_(row),
      field_(field),
      number_(number),
      size_(size),
      secret_(secretValue || isSecretTableField(table, field)) {}

// serialize allocates size_ bytes, so this bound has to hold before it runs. A size of 0 passes
// and sends no value bytes.
bool WriteTableCommand::isValid(const CommandContext*) const { return size_ <= kMaxFieldSize; }

void WriteTableCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(table_).writeValue(row_).writeValue(field_);
    // Exactly `size` bytes: the number least significant first, or the text cut or padded.
    std::vector<std::uint8_t> value(size_, 0);
    if (kind_ == 1) {
        // Stopping at 8 keeps the shift below the 64 bits of number_. 0x1234 in a field of 4 goes
        // out as 34 12 00 00, the last zeros being what is left of the initial fill.
        for (std::uint32_t i = 0; i < size_ && i < 8; ++i) value[i] = static_cast<std::uint8_t>(number_ >> (8 * i));
    } else {
        // The smaller of the two sizes keeps the copy inside both buffers, and a short text leaves
        // the zeros after it.
        std::copy_n(text_.begin(), std::min<std::size_t>(text_.size(), size_), value.begin());
    }
    if (secret_) {
        stream.writeSecret(value);
    } else {
        stream.write(value);
    }
}

std::span<const ByteStream::SecretRange> ReadTableCommand::secretAnswerBytes() const {
    // The constructor leaves the size at 0 for a field that is not secret. For a password field of
    // 4 bytes the range covers bytes 2 to 5 of the answer. The span points at a member, so it is
    // valid only while this command lives.
    if (secretValue_.size == 0) return {};
    return {&secretValue_, 1};
}

}  // namespace orvanta
