// The receipt in the fiscal storage's own format: one position at a time (FNOperation, with
// its measure unit and fractional quantity as operation tags) and the closing with its sixteen
// payment sums (FNCloseCheckEx).
//
// FNOperation takes every value through its range check before it opens the day or sends a
// tag: a refused position then leaves nothing behind, neither tags waiting in the storage for
// a position that never came nor a position that a retry would register a second time.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "classic/impl/impl.hpp"
#include "classic/impl/property_override.hpp"
#include "device/protocol/answers/command_fields.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using Impl = classic_interface::Impl;
using orvanta::Amount5;

// Quantities of a position travel in millionths; the largest the item command carries.
constexpr double kLargestQuantity = 999999.999999;
constexpr double kMillionths = 1000000.0;
// An amount not given: the register works it out itself.
constexpr std::uint64_t kNotGiven = 0xFFFFFFFFFFULL;

constexpr std::int32_t kFirstReceiptKind = 1;
constexpr std::int32_t kLastReceiptKind = 4;

// The operation tags of a position's measure and fraction.
constexpr std::int32_t kMeasureUnitTag = 2108;
constexpr std::int32_t kNumeratorTag = 1293;
constexpr std::int32_t kDenominatorTag = 1294;
constexpr std::int32_t kOneByteTag = 0;
constexpr std::int32_t kVariableLengthTag = 3;

// "[М] " in UTF-8: the text mark of a marked item on registers that speak the platform
// protocol.
constexpr std::string_view kMarkedGoodsPrefix = "[\xD0\x9C] ";

Amount5 money(std::int64_t checked) { return orvanta::toWireNumber<5>(static_cast<std::uint64_t>(checked)); }

// Tax groups 1 to 6 travel as one bit each; 0 is no tax group.
std::int32_t taxBitOf(std::int32_t taxGroup) { return taxGroup == 0 ? 0 : 1 << (taxGroup - 1); }

// An optional amount: its value when enabled, else the all-FF field.
Amount5 optionalAmount(const Property<bool>& enabled, const Property<std::int64_t>& amount) {
    if (!enabled.get()) return orvanta::toWireNumber<5>(kNotGiven);
    return money(orvanta::checkedFortyBits(amount.get(), amount.name()));
}

// A text never carries the prefix twice.
std::string withMarkedGoodsPrefix(const std::string& text) {
    if (text.starts_with(kMarkedGoodsPrefix)) return text;
    return std::string(kMarkedGoodsPrefix) + text;
}

// One operation tag from the tag properties, which keep what was sent.
void sendTag(Impl& impl, std::int32_t number, std::int32_t type, std::int64_t value) {
    impl.TagNumber.set(number);
    impl.TagType.set(type);
    impl.TagValueInt.set(value);
    impl.FNSendTagOperation();
}

// The position's measure unit and fractional quantity as operation tags.
void sendQuantityTags(Impl& impl) {
    const std::int32_t measureUnit = impl.MeasureUnit.get();
    if (measureUnit != 0) sendTag(impl, kMeasureUnitTag, kOneByteTag, measureUnit);
    if (!impl.DivisionalQuantity.get()) return;
    sendTag(impl, kNumeratorTag, kVariableLengthTag, impl.Numerator.storedValue());
    sendTag(impl, kDenominatorTag, kVariableLengthTag, impl.Denominator.storedValue());
}

// The fields of one position, each through its check, in the order that names the first bad
// value.
struct Position {
    explicit Position(const Impl& impl)
        : taxBit(taxBitOf(orvanta::checkedRange0To6(impl.Tax1.get(), "Tax1"))),
          quantity(millionthsOf(impl)),
          paymentItem(orvanta::checkedByteProperty(impl.PaymentItemSign, "PaymentItemSign")),
          paymentType(orvanta::checkedByteProperty(impl.PaymentTypeSign, "PaymentTypeSign")),
          department(orvanta::checkedByteProperty(impl.Department, "Department")),
          taxValue(optionalAmount(impl.TaxValueEnabled, impl.TaxValue)),
          total(optionalAmount(impl.Summ1Enabled, impl.Summ1)),
          kind(receiptKindOf(impl)),
          price(money(orvanta::checkedFortyBits(impl.Price.get(), "Price"))) {
        // The measure tag carries one byte: a wider unit is refused here, under its own name,
        // rather than by the tag after the day was opened.
        if (impl.MeasureUnit.get() != 0) orvanta::checkedByteProperty(impl.MeasureUnit, "MeasureUnit");
    }

    // A fractional quantity is one whole of the fraction the tags carry.
    static orvanta::Number6 millionthsOf(const Impl& impl) {
        const double quantity = impl.DivisionalQuantity.get() ? 1.0 : impl.Quantity.get();
        const double checked = orvanta::checkedDouble(quantity, 0.0, kLargestQuantity, "Quantity");
        return orvanta::toWireNumber<6>(static_cast<std::uint64_t>(std::llround(checked * kMillionths)));
    }

    static std::uint8_t receiptKindOf(const Impl& impl) {
        const std::int32_t kind = impl.CheckType.get();
        if (kind < kFirstReceiptKind || kind > kLastReceiptKind) orvanta::throwInvalidProperty("CheckType");
        return static_cast<std::uint8_t>(kind);
    }

    std::int32_t taxBit;
    orvanta::Number6 quantity;
    std::uint8_t paymentItem, paymentType, department;
    Amount5 taxValue, total;
    std::uint8_t kind;
    Amount5 price;
};

}  // namespace

void classic_interface::Impl::FNOperation() {
    const Position position(*this);
    // Tax1 shows the bit that goes while the position is registered, and its own value again
    // afterwards, whatever the outcome.
    const Property<std::int32_t> taxBit("Tax1", nullptr, position.taxBit);
    const PropertyOverride lent(Tax1, taxBit);
    const bool platform = device->getDeviceProperties().hasPlatformFlag();
    const bool prefixed = EnableVantoriMarkCompatibility.get() && productCodeSent && platform;
    autoOpenSession();
    // The platform storage takes a position's tags before the position, the others after it.
    if (platform) sendQuantityTags(*this);
    auto& printer = device->nativePrinter();
    const std::string& text = StringForPrinting.get();
    processResult(printer->operateV2(position.kind, position.quantity, position.price, position.total,
                                     position.taxValue, static_cast<std::uint8_t>(position.taxBit),
                                     position.department, position.paymentType, position.paymentItem,
                                     prefixed ? withMarkedGoodsPrefix(text) : text));
    productCodeSent = false;
    if (!platform) sendQuantityTags(*this);
}

void classic_interface::Impl::FNCloseCheckEx() {
    auto& printer = device->nativePrinter();
    const std::string& text = StringForPrinting.get();
    const auto taxType = orvanta::checkedByteProperty(TaxType, "TaxType");
    const auto rounding = orvanta::checkedByteProperty(RoundingSumm, "RoundingSumm");
    // Checked from the last to the first, so the highest bad one names the failure.
    const Property<std::int64_t>* const taxValues[] = {&TaxValue1, &TaxValue2, &TaxValue3,
                                                       &TaxValue4, &TaxValue5, &TaxValue6};
    const Property<std::int64_t>* const sums[] = {&Summ1,  &Summ2,  &Summ3,  &Summ4,  &Summ5,  &Summ6,
                                                  &Summ7,  &Summ8,  &Summ9,  &Summ10, &Summ11, &Summ12,
                                                  &Summ13, &Summ14, &Summ15, &Summ16};
    std::array<Amount5, std::size(taxValues)> taxes{};
    for (std::size_t i = std::size(taxValues); i-- > 0;)
        taxes[i] = money(orvanta::checkedFortyBits(taxValues[i]->get(), taxValues[i]->name()));
    std::array<Amount5, std::size(sums)> payments{};
    for (std::size_t i = std::size(sums); i-- > 0;)
        payments[i] = money(orvanta::checkedFortyBits(sums[i]->get(), sums[i]->name()));
    const auto answer = printer->closeFsCheckEx(payments, rounding, taxes, taxType, text);
    processResult(answer);
    Change.set(static_cast<std::int64_t>(orvanta::fromWireNumber(answer.change)));
    DocumentNumber.set(static_cast<std::int32_t>(answer.documentNumber));
    writeFiscalSign(answer.fiscalSign);
    productCodeSent = false;
}
