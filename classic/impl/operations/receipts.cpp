// The operations of every sale: receipt lines, discounts and charges, the subtotal, cash in
// and out, opening, cancelling and closing a receipt, and cutting it.
//
// Each takes its property values into command fields through the range checks, in a fixed
// order, so the first bad value names the failure and nothing is sent; then it sends one
// command and writes the answer back. The register keeps the receipt's state; the driver
// does not check the order of the operations: a register that refuses one in its mode ends
// it with its own code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <string>

#include <spdlog/logger.h>

#include "catalogue/settings.hpp"
#include "classic/impl/impl.hpp"
#include "classic/impl/property_override.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

using orvanta::Amount5;
using orvanta::BaseOperatorNumberResponse;
using orvanta::NativeFiscalPrinter;
using Impl = classic_interface::Impl;

constexpr std::int32_t kDayClosed = 4;
constexpr std::uint8_t kModeMask = 0x0F;
constexpr std::int32_t kInvalidPassword = 79;
constexpr std::int32_t kUnknownError = -8;
// Users 1 to 30 of the register's table 2, whose field 1 holds each one's password.
constexpr std::uint8_t kUsersTable = 2;
constexpr std::uint8_t kPasswordField = 1;
constexpr std::uint16_t kUserCount = 30;

// Quantities travel in thousandths; the largest the line commands carry.
constexpr double kLargestQuantity = 9999999.999;
constexpr double kThousandths = 1000.0;
// DiscountOnCheck is a percentage with two decimals; it travels in hundredths.
constexpr double kHundredths = 100.0;
// Far beyond any discount the check lets through, and well inside what rounding to a long can
// hold: a NaN, an infinity or a huge value fails the check rather than reaching lround.
constexpr double kRoundable = 1e9;

Amount5 money(std::int64_t checked) { return orvanta::toWireNumber<5>(static_cast<std::uint64_t>(checked)); }

// The discount field of the closing commands: the percentage in hundredths, -9999 to 9999,
// sent in two's complement.
std::uint16_t discountField(double discountOnCheck) {
    const double scaled = discountOnCheck * kHundredths;
    if (!(std::fabs(scaled) <= kRoundable)) orvanta::throwInvalidProperty("discountOnCheck");
    const auto hundredths =
        orvanta::checkedRange9999(static_cast<std::int32_t>(std::lround(scaled)), "discountOnCheck");
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(hundredths));
}

// The four tax groups of a line, a discount or a closing, checked from the last to the first.
struct Taxes {
    explicit Taxes(const Impl& impl)
        : tax4(orvanta::checkedByteProperty(impl.Tax4, "Tax4")),
          tax3(orvanta::checkedByteProperty(impl.Tax3, "Tax3")),
          tax2(orvanta::checkedByteProperty(impl.Tax2, "Tax2")),
          tax1(orvanta::checkedByteProperty(impl.Tax1, "Tax1")) {}
    std::uint8_t tax4, tax3, tax2, tax1;
};

// The line operations: sale, buy, the two returns and the cancellation of a line.
using LineCommand = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(Amount5, Amount5, std::uint8_t, std::uint8_t,
                                                                          std::uint8_t, std::uint8_t, std::uint8_t,
                                                                          const std::string&);
struct LineRule {
    // A return of a purchase and a cancelled line belong to a receipt already under way, so
    // they never open the day.
    bool opensSession;
    LineCommand command;
};

namespace lines {
constexpr LineRule sale{true, &NativeFiscalPrinter::sale};
constexpr LineRule buy{true, &NativeFiscalPrinter::buy};
constexpr LineRule returnSale{true, &NativeFiscalPrinter::returnSale};
constexpr LineRule returnBuy{false, &NativeFiscalPrinter::returnBuy};
constexpr LineRule storno{false, &NativeFiscalPrinter::storno};
}  // namespace lines

void registerLine(Impl& impl, const LineRule& rule) {
    if (rule.opensSession) impl.autoOpenSession();
    auto& printer = impl.device->nativePrinter();
    const std::string& text = impl.StringForPrinting.get();
    const Taxes taxes(impl);
    const auto department = orvanta::checkedByteProperty(impl.Department, "Department");
    const auto price = orvanta::checkedFortyBits(impl.Price.get(), "Price");
    const double quantity = orvanta::checkedDouble(impl.Quantity.get(), 0.0, kLargestQuantity, "Quantity");
    const auto thousandths = static_cast<std::uint64_t>(std::llround(quantity * kThousandths));
    impl.updateOperatorNumber(((*printer).*rule.command)(orvanta::toWireNumber<5>(thousandths), money(price),
                                                          department, taxes.tax1, taxes.tax2, taxes.tax3,
                                                          taxes.tax4, text));
}

// Discounts and charges on the receipt and their cancellation.
using AdjustmentCommand = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(Amount5, std::uint8_t, std::uint8_t,
                                                                                std::uint8_t, std::uint8_t,
                                                                                const std::string&);
namespace adjustments {
constexpr AdjustmentCommand discount = &NativeFiscalPrinter::discount;
constexpr AdjustmentCommand charge = &NativeFiscalPrinter::extraCharge;
constexpr AdjustmentCommand stornoDiscount = &NativeFiscalPrinter::discountStorno;
constexpr AdjustmentCommand stornoCharge = &NativeFiscalPrinter::extraChargeStorno;
}  // namespace adjustments

void adjust(Impl& impl, AdjustmentCommand command) {
    auto& printer = impl.device->nativePrinter();
    const std::string& text = impl.StringForPrinting.get();
    const Taxes taxes(impl);
    const auto amount = orvanta::checkedFortyBits(impl.Summ1.get(), "Summ1");
    impl.updateOperatorNumber(
        ((*printer).*command)(money(amount), taxes.tax1, taxes.tax2, taxes.tax3, taxes.tax4, text));
}

using CashCommand = orvanta::BaseOperatorDocumentNumberResponse (NativeFiscalPrinter::*)(Amount5);

void moveCash(Impl& impl, CashCommand command) {
    auto& printer = impl.device->nativePrinter();
    const auto amount = orvanta::checkedFortyBits(impl.Summ1.get(), "Summ1");
    const auto answer = ((*printer).*command)(money(amount));
    impl.updateOperatorNumber(answer);
    impl.OpenDocumentNumber.set(answer.documentNumber);
}

void takeChange(Impl& impl, const orvanta::MoneyChangeResponse& answer) {
    impl.updateOperatorNumber(answer);
    impl.Change.set(static_cast<std::int64_t>(orvanta::fromWireNumber(answer.change)));
    impl.productCodeSent = false;
}

// The print-destination bits, one per flag; bits 4 and 5 are never set.
struct DestinationBit {
    Property<bool> Impl::*flag;
    std::uint8_t bit;
};
constexpr DestinationBit kDestinationBits[] = {
    {&Impl::UseJournalRibbon, 0x01}, {&Impl::UseReceiptRibbon, 0x02}, {&Impl::UseSlipDocument, 0x04},
    {&Impl::UseSlipCheck, 0x08},     {&Impl::CarryStrings, 0x40},     {&Impl::DelayedPrint, 0x80},
};

}  // namespace

void classic_interface::Impl::autoOpenSession() {
    if (!AutoOpenSession.get()) return;
    const auto state = device->nativePrinter()->readShortStatus();
    updateOperatorNumber(state);
    // Only a closed day is opened; a day older than 24 hours is the register's own concern.
    if ((state.mode & kModeMask) != kDayClosed) return;
    logger->debug("OpenSession because of AutoOpenSession is true");
    try {
        OpenSession();
    } catch (const orvanta::Exception& failure) {
        if (failure.code() != orvanta::kResultCommandNotSupported) {
            logger->error("auto OpenSession failed");
            throw;
        }
        logger->warn("OpenSession is not supported");
    }
    WaitForPrinting();
}

std::uint8_t classic_interface::Impl::printFlags() const {
    std::uint8_t flags = 0;
    for (const auto& [flag, bit] : kDestinationBits)
        if ((this->*flag).get()) flags |= bit;
    return flags;
}

void classic_interface::Impl::Sale() { registerLine(*this, lines::sale); }
void classic_interface::Impl::Buy() { registerLine(*this, lines::buy); }
void classic_interface::Impl::ReturnSale() { registerLine(*this, lines::returnSale); }
void classic_interface::Impl::ReturnBuy() { registerLine(*this, lines::returnBuy); }
void classic_interface::Impl::Storno() { registerLine(*this, lines::storno); }

void classic_interface::Impl::Discount() { adjust(*this, adjustments::discount); }
void classic_interface::Impl::Charge() { adjust(*this, adjustments::charge); }
void classic_interface::Impl::StornoDiscount() { adjust(*this, adjustments::stornoDiscount); }
void classic_interface::Impl::StornoCharge() { adjust(*this, adjustments::stornoCharge); }

void classic_interface::Impl::CashIncome() { moveCash(*this, &NativeFiscalPrinter::cashIn); }
void classic_interface::Impl::CashOutcome() { moveCash(*this, &NativeFiscalPrinter::cashOut); }

void classic_interface::Impl::CheckSubTotal() {
    const auto answer = device->nativePrinter()->subTotal();
    updateOperatorNumber(answer);
    Summ1.set(static_cast<std::int64_t>(orvanta::fromWireNumber(answer.subtotal)));
}

void classic_interface::Impl::OpenCheck() {
    autoOpenSession();
    auto& printer = device->nativePrinter();
    const auto answer = printer->openCheck(orvanta::checkedByteProperty(CheckType, "CheckType"));
    // A register without the opening command opens the receipt with its first line, so an
    // application that opens receipts explicitly works on it unchanged.
    if (answer.result == orvanta::kResultCommandNotSupported) return;
    updateOperatorNumber(answer);
}

void classic_interface::Impl::CancelCheck() {
    updateOperatorNumber(device->nativePrinter()->cancelCheck());
    productCodeSent = false;
}

void classic_interface::Impl::SysAdminCancelCheck() {
    for (std::uint16_t user = 1; user <= kUserCount; ++user) {
        try {
            const auto password = static_cast<std::uint32_t>(
                device->tables()->readUnsigned(kUsersTable, user, kPasswordField, orvanta::kSysAdmin));
            auto& printer = device->nativePrinter();
            orvanta::BaseOperatorNumberResponse answer;
            {
                // The lent password goes with this one command only: the guard holds the
                // protocol lock, so no other thread's command goes out under it.
                const orvanta::PasswordGuard lent(*printer, password);
                answer = printer->cancelCheck();
            }
            if (answer.result == 0) {
                productCodeSent = false;
                return;
            }
        } catch (const orvanta::BadCommandResultException& failure) {
            if (failure.code() != kInvalidPassword) throw;
        }
    }
    throw orvanta::BadCommandResultException(kUnknownError);
}

void classic_interface::Impl::CloseCheck() {
    const double discountOnCheck = DiscountOnCheck.get();
    auto& printer = device->nativePrinter();
    const std::string& text = StringForPrinting.get();
    const Taxes taxes(*this);
    const auto discount = discountField(discountOnCheck);
    const auto sum4 = orvanta::checkedFortyBits(Summ4.get(), "Summ4");
    const auto sum3 = orvanta::checkedFortyBits(Summ3.get(), "Summ3");
    const auto sum2 = orvanta::checkedFortyBits(Summ2.get(), "Summ2");
    const auto sum1 = orvanta::checkedFortyBits(Summ1.get(), "Summ1");
    takeChange(*this, printer->closeCheck(money(sum1), money(sum2), money(sum3), money(sum4), discount, taxes.tax1,
                                          taxes.tax2, taxes.tax3, taxes.tax4, text));
}

void classic_interface::Impl::CloseCheckEx() {
    const Property<std::int64_t>* const sums[] = {&Summ1,  &Summ2,  &Summ3,  &Summ4, &Summ5,  &Summ6,
                                                  &Summ7,  &Summ8,  &Summ9,  &Summ10, &Summ11, &Summ12,
                                                  &Summ13, &Summ14, &Summ15, &Summ16};
    // The sixteen amounts back to back, five bytes each.
    NativeFiscalPrinter::CloseSums amounts{};
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        const Amount5 amount = money(orvanta::checkedFortyBits(sums[i]->get(), sums[i]->name()));
        std::copy(amount.begin(), amount.end(), amounts.begin() + static_cast<std::ptrdiff_t>(i * amount.size()));
    }
    const double discountOnCheck = DiscountOnCheck.get();
    auto& printer = device->nativePrinter();
    const std::string& text = StringForPrinting.get();
    const Taxes taxes(*this);
    const auto discount = discountField(discountOnCheck);
    takeChange(*this, printer->closeCheckExtended(amounts, discount, taxes.tax1, taxes.tax2, taxes.tax3, taxes.tax4,
                                                  text));
}

void classic_interface::Impl::CutCheck() {
    updateOperatorNumber(device->nativePrinter()->cutCheck(CutType.get() ? 1 : 0));
    if (!FeedAfterCut.get()) return;
    // The feed command takes its line count from StringQuantity; FeedLineCount lends it its
    // value until the feed is done, whatever becomes of it.
    const PropertyOverride lent(StringQuantity, FeedLineCount);
    const auto flags = printFlags();
    auto& printer = device->nativePrinter();
    updateOperatorNumber(printer->feedDocument(flags, orvanta::checkedByteProperty(StringQuantity, "StringQuantity")));
}
