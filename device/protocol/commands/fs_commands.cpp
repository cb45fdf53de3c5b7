/*
 * Turns fiscal storage requests into the bytes sent after the command head. Constructors take
 * plain 64-bit numbers and store them already narrowed to 5 or 6 wire bytes, so an unfit number
 * throws while the command is being built and serialize only copies fields out. Every serialize
 * here starts with the head from PasswordCommand, directly or through writeReportFields, and then
 * writes its fields in a fixed order. The two marking commands also override isValid, which has to
 * pass before their one-byte lengths can be relied on.
 */
#include "device/protocol/commands/fs_commands.hpp"

#include "device/protocol/commands/text_width.hpp"

namespace orvanta {
namespace {

// N is given by the caller and Count is deduced from the argument, so the result keeps the length
// and order of the input. One value that does not fit makes the whole conversion throw; five bytes
// hold at most 1099511627775.
template <std::size_t N, std::size_t Count>
std::array<std::array<std::uint8_t, N>, Count> toWireNumbers(const std::array<std::uint64_t, Count>& values) {
    std::array<std::array<std::uint8_t, N>, Count> wire{};
    for (std::size_t i = 0; i < Count; ++i) wire[i] = toWireNumber<N>(values[i]);
    return wire;
}

// No count goes before the values and nothing between them, so the reader has to know Count: 16
// sums of 5 bytes are simply 80 bytes in a row.
template <std::size_t N, std::size_t Count>
void writeAll(ByteStream& stream, const std::array<std::array<std::uint8_t, N>, Count>& values) {
    for (const auto& value : values) stream.writeValue(value);
}

// A text of exactly `width` bytes, cut or padded on the right with spaces.
void writeSpacePadded(ByteStream& stream, const std::string& text, std::size_t width) {
    // substr stops at the end of the text, so a short or empty one is fine here and resize
    // supplies the rest: a 10-byte text in a field of 12 gets two spaces.
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    stream.write(std::span(reinterpret_cast<const std::uint8_t*>(field.data()), field.size()));
}

}  // namespace

CloseFsCheckExCommand::CloseFsCheckExCommand(std::uint32_t password, const std::array<std::uint64_t, 16>& sums,
                                             std::uint8_t rounding, const std::array<std::uint64_t, 6>& taxValues,
                                             std::uint8_t taxSystem, std::string text)
    : PasswordCommand(kCode, password),
      sums_(toWireNumbers<5>(sums)),
      rounding_(rounding),
      taxValues_(toWireNumbers<5>(taxValues)),
      taxSystem_(taxSystem),
      text_(std::move(text)) {}

// After the head come 80 bytes of sums, 1 of rounding, 30 of tax values and 1 of tax system, so
// the text begins 112 bytes after the head. It can vary in length without a length field because
// it is last.
void CloseFsCheckExCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    writeAll(stream, sums_);
    stream.writeValue(rounding_);
    writeAll(stream, taxValues_);
    stream.writeValue(taxSystem_);
    writeTextField(stream, text_, 0, 64);
}

OperateV2Command::OperateV2Command(std::uint32_t password, Item item)
    : PasswordCommand(kCode, password),
      operationType_(item.operationType),
      quantity_(toWireNumber<6>(item.quantity)),
      price_(toWireNumber<5>(item.price)),
      sum_(toWireNumber<5>(item.sum)),
      taxValue_(toWireNumber<5>(item.taxValue)),
      taxRate_(item.taxRate),
      department_(item.department),
      paymentMethod_(item.paymentMethod),
      paymentItem_(item.paymentItem),
      text_(std::move(item.text)) {}

void OperateV2Command::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // The type byte and the four wire numbers take 1 + 6 + 5 + 5 + 5 = 22 bytes and the next line
    // adds four, so the text starts 26 bytes after the head.
    stream.writeValue(operationType_).writeValue(quantity_).writeValue(price_).writeValue(sum_).writeValue(taxValue_);
    stream.writeValue(taxRate_).writeValue(department_).writeValue(paymentMethod_).writeValue(paymentItem_);
    writeTextField(stream, text_, 0, 128);
}

GenerateFsCorrectionReceipt2Command::GenerateFsCorrectionReceipt2Command(std::uint32_t password,
                                                                         std::uint8_t correctionType,
                                                                         std::uint8_t calculationSign,
                                                                         const std::array<std::uint64_t, 12>& sums,
                                                                         std::uint8_t taxSystem)
    : PasswordCommand(kCode, password),
      correctionType_(correctionType),
      calculationSign_(calculationSign),
      sums_(toWireNumbers<5>(sums)),
      taxSystem_(taxSystem) {}

// The layout has no variable part: 1 + 1 + 12 * 5 + 1 = 63 bytes follow the head.
void GenerateFsCorrectionReceipt2Command::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(correctionType_).writeValue(calculationSign_);
    writeAll(stream, sums_);
    stream.writeValue(taxSystem_);
}

KktReportCommand::KktReportCommand(std::uint16_t code, std::uint32_t password, std::string inn, std::string rnm,
                                   std::uint8_t taxSystem, std::uint8_t workMode)
    : PasswordCommand(code, password),
      inn_(std::move(inn)),
      rnm_(std::move(rnm)),
      taxSystem_(taxSystem),
      workMode_(workMode) {}

// Writes the head too, so an override calls this in place of PasswordCommand::serialize, not after
// it; otherwise the head would go out twice. The fields are private to this class, so a derived
// report can only add its own around these 34 bytes.
void KktReportCommand::writeReportFields(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    writeSpacePadded(stream, inn_, 12);
    writeSpacePadded(stream, rnm_, 20);
    stream.writeValue(taxSystem_).writeValue(workMode_);
}

void KktReportCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    writeReportFields(stream, context);
}

void GenerateNewKktReportCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    writeReportFields(stream, context);
    // The reason goes last, which keeps the bytes before it laid out as in the plain registration
    // report.
    stream.writeValue(reason_);
}

CheckMarkingItemCommand::CheckMarkingItemCommand(std::uint32_t password, std::uint8_t itemStatus,
                                                 std::uint8_t checkMode, std::vector<std::uint8_t> markingCode,
                                                 std::vector<std::uint8_t> tlv)
    : PasswordCommand(kCode, password),
      itemStatus_(itemStatus),
      checkMode_(checkMode),
      markingCode_(std::move(markingCode)),
      tlv_(std::move(tlv)) {}

// Each size has its own length byte, so each is checked by itself and not their sum. serialize
// casts both down without looking again, and a size of 256 would be written as 0.
bool CheckMarkingItemCommand::isValid(const CommandContext*) const {
    return fitsOneByteLength(markingCode_.size()) && fitsOneByteLength(tlv_.size());
}

void CheckMarkingItemCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(itemStatus_).writeValue(checkMode_);
    // Both lengths go before both blocks, so the reader can split the joined bytes: lengths 30 and
    // 10 mean that the TLV data starts after the first 30 of the 40 bytes that follow.
    stream.writeValue(static_cast<std::uint8_t>(markingCode_.size()));
    stream.writeValue(static_cast<std::uint8_t>(tlv_.size()));
    stream.writeBytes(markingCode_).writeBytes(tlv_);
}

AssignMarkCommand::AssignMarkCommand(std::uint32_t password, std::vector<std::uint8_t> markingCode,
                                     bool withItemTag)
    : PasswordCommand(kCode, password), markingCode_(std::move(markingCode)), withItemTag_(withItemTag) {}

bool AssignMarkCommand::isValid(const CommandContext*) const { return fitsOneByteLength(markingCode_.size()); }

void AssignMarkCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(static_cast<std::uint8_t>(markingCode_.size())).writeBytes(markingCode_);
    // The length byte above counts the marking code alone, not this trailing value. The explicit
    // type fixes its width at four bytes.
    if (withItemTag_) stream.writeValue(std::uint32_t{255});
}

void AuthorizeToFnCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // The block goes through writeSecret rather than writeBytes to stay out of log lines. Its size
    // is fixed by its type, so no length is sent.
    stream.writeSecret(block_);
}

// The TLV data runs to the end of the command without a length byte, so the one-byte limit of the
// marking commands does not apply here. An empty vector leaves only the head.
void BaseFsWriteTlvCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeBytes(tlv_);
}

void WriteFsDataCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // The size byte comes from the constructor argument, not from data_.size(), and all of data_
    // follows whatever it says, so the caller has to keep the two in step.
    stream.writeValue(offset_).writeValue(blockSize_).writeBytes(data_);
}

void GenerateFsCorrectionReceiptCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    // The constructor has already narrowed the sum, so this adds 5 + 1 = 6 bytes to the head.
    stream.writeValue(sum_).writeValue(checkType_);
}

}  // namespace orvanta
