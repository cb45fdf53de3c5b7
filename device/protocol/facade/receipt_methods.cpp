// Receipts and cash.
#include "device/protocol/facade/facade_body.hpp"

namespace orvanta {

using facade::number;
using facade::taxGroups;
using facade::Utf8Text;

// This and the next four methods share one shape and differ only in the command they send.
// Quantity and price have the same type, Amount5, so swapping them compiles; the order is
// quantity, then price.
BaseOperatorNumberResponse NativeFiscalPrinter::sale(Amount5 quantity, Amount5 price, std::uint8_t department,
                                                     std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                     std::uint8_t tax4, const std::string& text) {
    // Both numbers are decoded before execute runs, while the text is only wrapped and gets
    // converted under the lock. taxGroups packs the four tax bytes into one argument in the order
    // given, so tax1 stays first.
    return execute<SaleCommand>(number(quantity), number(price), department, taxGroups(tax1, tax2, tax3, tax4),
                                Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::buy(Amount5 quantity, Amount5 price, std::uint8_t department,
                                                    std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                    std::uint8_t tax4, const std::string& text) {
    return execute<BuyCommand>(number(quantity), number(price), department, taxGroups(tax1, tax2, tax3, tax4),
                               Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnSale(Amount5 quantity, Amount5 price, std::uint8_t department,
                                                           std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                           std::uint8_t tax4, const std::string& text) {
    return execute<ReturnSaleCommand>(number(quantity), number(price), department, taxGroups(tax1, tax2, tax3, tax4),
                                      Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnBuy(Amount5 quantity, Amount5 price, std::uint8_t department,
                                                          std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                          std::uint8_t tax4, const std::string& text) {
    return execute<ReturnBuyCommand>(number(quantity), number(price), department, taxGroups(tax1, tax2, tax3, tax4),
                                     Utf8Text{text});
}

// number yields an unsigned value, so a reversal cannot be sent as a sale with a negative amount.
// It has a command of its own, and the quantity and price are passed just as they are to sale.
BaseOperatorNumberResponse NativeFiscalPrinter::storno(Amount5 quantity, Amount5 price, std::uint8_t department,
                                                       std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                       std::uint8_t tax4, const std::string& text) {
    return execute<StornoCommand>(number(quantity), number(price), department, taxGroups(tax1, tax2, tax3, tax4),
                                  Utf8Text{text});
}

// The parameter named discount hides the member function discount inside this body. It is a plain
// uint16_t and not an Amount5, so it goes to the command without being decoded.
MoneyChangeResponse NativeFiscalPrinter::closeCheck(Amount5 sum1, Amount5 sum2, Amount5 sum3, Amount5 sum4,
                                                    std::uint16_t discount, std::uint8_t tax1, std::uint8_t tax2,
                                                    std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    // The command takes the four sums as one array, and the position in it tells which payment a
    // sum belongs to. Unused sums still have to be passed.
    const std::array<std::uint64_t, 4> sums{number(sum1), number(sum2), number(sum3), number(sum4)};
    return execute<CloseCheckCommand>(sums, discount, taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

// Sends the amount as a command of its own, apart from the discount argument that closeCheck and
// closeCheckExtended carry.
BaseOperatorNumberResponse NativeFiscalPrinter::discount(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2,
                                                         std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    return execute<DiscountCommand>(number(amount), taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::extraCharge(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2,
                                                            std::uint8_t tax3, std::uint8_t tax4,
                                                            const std::string& text) {
    return execute<ExtraChargeCommand>(number(amount), taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::cancelCheck() {
    return execute<TemplatePasswordCommand<0x88, BaseOperatorNumberResponse>>();
}

// When execute catches a failure it fills in only result and command, so the sum in the answer
// means nothing until result has been checked.
SubTotalCommandFields NativeFiscalPrinter::subTotal() {
    return execute<TemplatePasswordCommand<0x89, SubTotalCommandFields>>();
}

// Takes back a discount with a separate command; the amount is stated again by the caller, because
// nothing here remembers what discount sent.
BaseOperatorNumberResponse NativeFiscalPrinter::discountStorno(Amount5 amount, std::uint8_t tax1, std::uint8_t tax2,
                                                               std::uint8_t tax3, std::uint8_t tax4,
                                                               const std::string& text) {
    return execute<DiscountStornoCommand>(number(amount), taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::extraChargeStorno(Amount5 amount, std::uint8_t tax1,
                                                                  std::uint8_t tax2, std::uint8_t tax3,
                                                                  std::uint8_t tax4, const std::string& text) {
    return execute<ExtraChargeStornoCommand>(number(amount), taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::repeatDocument() {
    return execute<TemplatePasswordCommand<0x8C, BaseOperatorNumberResponse>>();
}

// The receipt type is forwarded unchecked and no open state is recorded in this method, so calling
// it twice sends the command twice and leaves the refusal to the device.
BaseOperatorNumberResponse NativeFiscalPrinter::openCheck(std::uint8_t receiptType) {
    return execute<OpenCheckCommand>(receiptType);
}

// Unlike closeCheck, the sums come in a single CloseSums object that is handed to the command as
// it is, with no call to number. Code that moves from one method to the other has to prepare its
// sums differently.
MoneyChangeResponse NativeFiscalPrinter::closeCheckExtended(const CloseSums& sums, std::uint16_t discount,
                                                            std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3,
                                                            std::uint8_t tax4, const std::string& text) {
    return execute<CloseCheckExtendedCommand>(sums, discount, taxGroups(tax1, tax2, tax3, tax4), Utf8Text{text});
}

BaseOperatorNumberResponse NativeFiscalPrinter::continuePrint() {
    return execute<TemplatePasswordCommand<0xB0, BaseOperatorNumberResponse>>();
}

// Cash in and cash out are told apart by the command alone, since the decoded amount is unsigned.
// Their answer type also differs from the one most receipt methods return.
BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashIn(Amount5 amount) {
    return execute<CashInCommand>(number(amount));
}

BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashOut(Amount5 amount) {
    return execute<CashOutCommand>(number(amount));
}

BaseOperatorNumberResponse NativeFiscalPrinter::openCashDrawer(std::uint8_t drawer) {
    return execute<OpenCashDrawerCommand>(drawer);
}

// Nothing ties this call to endDocument: no guard object sends the closing command when the caller
// leaves early, so each path after a successful start has to reach endDocument by itself.
BaseOperatorNumberResponse NativeFiscalPrinter::beginDocument() {
    return execute<TemplatePasswordCommand<0xE2, BaseOperatorNumberResponse>>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::endDocument() {
    return execute<TemplatePasswordCommand<0xE3, BaseOperatorNumberResponse>>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::finishDocument(std::uint8_t parameter) {
    return execute<FinishDocumentCommand>(parameter);
}

}  // namespace orvanta
