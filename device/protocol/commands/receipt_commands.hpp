#pragma once
// Requests that build a receipt and move cash. Amounts and quantities are taken as 64-bit
// numbers and refused with OutOfRangeException (-9) when they do not fit their 5 wire bytes.
// Texts arrive already in the register's code page.
#include <array>
#include <cstdint>
#include <string>

#include "device/protocol/base_command.hpp"
#include "device/protocol/commands/command_shapes.hpp"

namespace orvanta {

using TaxGroups = std::array<std::uint8_t, 4>;

// Sale, buy, their returns and the storno share one layout: quantity (5), price (5),
// department, four tax groups, then a text of 40 bytes up to the device's width.
class ItemRegistrationCommand : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;
    static constexpr std::uint32_t kTextMin = 40;
    static constexpr std::uint32_t kTextMax = 100;

    ItemRegistrationCommand(std::uint16_t code, std::uint32_t password, std::uint64_t quantity, std::uint64_t price,
                            std::uint8_t department, TaxGroups taxes, std::string text);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    Amount5 quantity_;
    Amount5 price_;
    std::uint8_t department_;
    TaxGroups taxes_;
    std::string text_;
};

template <std::uint16_t Code>
class ItemCommand final : public ItemRegistrationCommand {
public:
    ItemCommand(std::uint32_t password, std::uint64_t quantity, std::uint64_t price, std::uint8_t department,
                TaxGroups taxes, std::string text)
        : ItemRegistrationCommand(Code, password, quantity, price, department, taxes, std::move(text)) {}
};
using SaleCommand = ItemCommand<0x80>;
using BuyCommand = ItemCommand<0x81>;
using ReturnSaleCommand = ItemCommand<0x82>;
using ReturnBuyCommand = ItemCommand<0x83>;
using StornoCommand = ItemCommand<0x84>;

// Discounts and extra charges on the receipt: amount (5), four tax groups, a 40..100 text.
class ReceiptAdjustmentCommand : public PasswordCommand {
public:
    using Response = BaseOperatorNumberResponse;

    ReceiptAdjustmentCommand(std::uint16_t code, std::uint32_t password, std::uint64_t amount, TaxGroups taxes,
                             std::string text);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    Amount5 amount_;
    TaxGroups taxes_;
    std::string text_;
};

template <std::uint16_t Code>
class AdjustmentCommand final : public ReceiptAdjustmentCommand {
public:
    AdjustmentCommand(std::uint32_t password, std::uint64_t amount, TaxGroups taxes, std::string text)
        : ReceiptAdjustmentCommand(Code, password, amount, taxes, std::move(text)) {}
};
using DiscountCommand = AdjustmentCommand<0x86>;
using ExtraChargeCommand = AdjustmentCommand<0x87>;
using DiscountStornoCommand = AdjustmentCommand<0x8A>;
using ExtraChargeStornoCommand = AdjustmentCommand<0x8B>;

// 0x85: four payment sums, the receipt discount, four tax groups, a text to the device's width.
class CloseCheckCommand final : public PasswordCommand {
public:
    using Response = MoneyChangeResponse;
    static constexpr std::uint16_t kCode = 0x85;

    CloseCheckCommand(std::uint32_t password, const std::array<std::uint64_t, 4>& sums, std::uint16_t discount,
                      TaxGroups taxes, std::string text);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    std::array<Amount5, 4> sums_;
    std::uint16_t discount_;
    TaxGroups taxes_;
    std::string text_;
};

// 0x8E: sixteen payment sums given as one 80-byte block, discount, tax groups, a 40..100 text.
class CloseCheckExtendedCommand final : public PasswordCommand {
public:
    using Response = MoneyChangeResponse;
    static constexpr std::uint16_t kCode = 0x8E;
    using Sums = std::array<std::uint8_t, 80>;

    CloseCheckExtendedCommand(std::uint32_t password, const Sums& sums, std::uint16_t discount, TaxGroups taxes,
                              std::string text);
    void serialize(ByteStream& stream, const CommandContext* context) const override;

private:
    Sums sums_;
    std::uint16_t discount_;
    TaxGroups taxes_;
    std::string text_;
};

ORVANTA_COMMAND(OpenCheckCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x8D, std::uint8_t>);  // receipt type
ORVANTA_COMMAND(FinishDocumentCommand, BaseOperatorNumberResponse, NumbersPasswordCommand<0x53, std::uint8_t>);
ORVANTA_COMMAND(CashInCommand, BaseOperatorDocumentNumberResponse, AmountPasswordCommand<0x50>);
ORVANTA_COMMAND(CashOutCommand, BaseOperatorDocumentNumberResponse, AmountPasswordCommand<0x51>);


}  // namespace orvanta
