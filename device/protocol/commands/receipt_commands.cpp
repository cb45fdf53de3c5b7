/*
 * Serializes the receipt requests: item lines, adjustments and the two ways of closing a check.
 * Amounts given as 64-bit numbers are converted in the constructors, so one that is too large
 * fails before any byte is written. Each serialize lets the base class write first, then appends
 * its own fields in wire order and ends with the text.
 */
#include "device/protocol/commands/receipt_commands.hpp"

#include "device/protocol/commands/text_width.hpp"

namespace orvanta {

ItemRegistrationCommand::ItemRegistrationCommand(std::uint16_t code, std::uint32_t password, std::uint64_t quantity,
                                                 std::uint64_t price, std::uint8_t department, TaxGroups taxes,
                                                 std::string text)
    : PasswordCommand(code, password),
      quantity_(toWireNumber<5>(quantity)),
      price_(toWireNumber<5>(price)),
      department_(department),
      taxes_(taxes),
      text_(std::move(text)) {}

void ItemRegistrationCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(quantity_).writeValue(price_).writeValue(department_).writeValue(taxes_);
    // The width must be worked out after the fixed fields, because deviceTextMax subtracts what
    // the stream already holds. On a platform-flag register limited to 254 bytes, 60 bytes written
    // leave 194 for the text.
    writeTextField(stream, text_, kTextMin, deviceTextMax(stream, context, kTextMax));
}

ReceiptAdjustmentCommand::ReceiptAdjustmentCommand(std::uint16_t code, std::uint32_t password, std::uint64_t amount,
                                                   TaxGroups taxes, std::string text)
    : PasswordCommand(code, password), amount_(toWireNumber<5>(amount)), taxes_(taxes), text_(std::move(text)) {}

void ReceiptAdjustmentCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(amount_).writeValue(taxes_);
    // The upper bound stays 100 here whatever the register reports; the context only reaches the
    // base class.
    writeTextField(stream, text_, 40, 100);
}

CloseCheckCommand::CloseCheckCommand(std::uint32_t password, const std::array<std::uint64_t, 4>& sums,
                                     std::uint16_t discount, TaxGroups taxes, std::string text)
    : PasswordCommand(kCode, password), discount_(discount), taxes_(taxes), text_(std::move(text)) {
    // Sums are converted one by one, and a single sum that does not fit its 5 bytes makes the
    // whole construction fail.
    for (std::size_t i = 0; i < sums.size(); ++i) sums_[i] = toWireNumber<5>(sums[i]);
}

void CloseCheckCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    for (const Amount5& sum : sums_) stream.writeValue(sum);
    stream.writeValue(discount_).writeValue(taxes_);
    writeTextField(stream, text_, 40, deviceTextMax(stream, context, 100));
}

// The block is stored as given, with no conversion or range check, so the caller must already have
// encoded the sixteen sums at 5 bytes each.
CloseCheckExtendedCommand::CloseCheckExtendedCommand(std::uint32_t password, const Sums& sums, std::uint16_t discount,
                                                     TaxGroups taxes, std::string text)
    : PasswordCommand(kCode, password), sums_(sums), discount_(discount), taxes_(taxes), text_(std::move(text)) {}

void CloseCheckExtendedCommand::serialize(ByteStream& stream, const CommandContext* context) const {
    PasswordCommand::serialize(stream, context);
    stream.writeValue(sums_).writeValue(discount_).writeValue(taxes_);
    writeTextField(stream, text_, 40, 100);
}

}  // namespace orvanta
