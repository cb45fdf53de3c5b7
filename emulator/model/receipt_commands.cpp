// Receipts: item registration 0x80 to 0x84, discounts and charges 0x86, 0x87, 0x8A, 0x8B,
// opening 0x8D, subtotal 0x89, cancelling 0x88 and closing 0x85 and 0x8E; the non-fiscal
// document 0xE2, 0xE3, 0x53.
#include "emulator/model/command_table.hpp"
#include "emulator/model/fs_state.hpp"

namespace orvanta::emulator {

namespace {

constexpr std::uint64_t MAX_AMOUNT = (1ULL << 40) - 1;
constexpr std::uint64_t MAX_REGISTER = (1ULL << 48) - 1;

std::uint8_t kindIndex(ReceiptKind k) { return static_cast<std::uint8_t>(k); }

// The fiscal storage's operation type of each receipt kind.
constexpr std::uint8_t kFsOperationTypes[] = {1, 3, 2, 4};

std::array<std::uint8_t, 4> readTaxes(ByteReader& in) {
    std::array<std::uint8_t, 4> t{};
    for (auto& b : t) b = in.u8();
    return t;
}

// The text field: whatever follows, up to its first zero byte.
std::string readText(ByteReader& in) {
    Bytes rest = in.rest();
    std::string text(rest.begin(), rest.end());
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find('\0'));
}

void addCash(Registers& r, std::uint16_t n, std::uint64_t amount) {
    r.cash[n] = std::min(MAX_REGISTER, r.cashOf(n) + amount);
}

void countOperation(Registers& r, std::uint16_t n) {
    r.operations[n] = static_cast<std::uint16_t>(r.operationOf(n) + 1);
}

// The receipt block of the cash and operation registers starts afresh with every receipt.
void clearReceiptRegisters(Registers& r) {
    // Erasing is enough, since cashOf and operationOf read a missing number as zero. The 48 in the
    // second loop are payment types 5 to 16, four receipt kinds each.
    for (std::uint16_t n = reg::RECEIPT_BLOCK; n < reg::RECEIPT_BLOCK + reg::BLOCK_SIZE; ++n) r.cash.erase(n);
    for (std::uint16_t n = 0; n < 48; ++n) r.cash.erase(static_cast<std::uint16_t>(reg::RECEIPT_PAYMENT_TYPE_5 + n));
    for (std::uint16_t n = reg::OP_RECEIPT_BLOCK; n < reg::OP_RECEIPT_BLOCK + reg::OP_BLOCK_SIZE; ++n)
        r.operations.erase(n);
}

// A receipt may begin when the shift is open, younger than 24 hours, and no document is.
std::uint8_t canBeginReceipt(const RegisterState& s) {
    // The callers rule out an open receipt themselves. modeOf answers with a receipt's mode before
    // it comes to the shift's age, so the 24-hour test below works only while no receipt is open.
    if (s.books.nonFiscalOpen) return result::RECEIPT_OPEN;
    if (!s.books.shift.open) return result::SHIFT_CLOSED;
    if (modeOf(s) == 3) return result::SHIFT_OVER_24_HOURS;
    return result::OK;
}

// Replaces whatever receipt is there, so the callers check first. The receipt registers are
// cleared here and on cancelling but not on closing, so a closed receipt's figures stay in them
// until the next one begins.
void beginReceipt(RegisterState& s, ReceiptKind kind, std::uint8_t op, bool correction = false) {
    Receipt r;
    r.kind = kind;
    r.correction = correction;
    r.operatorNumber = op;
    s.books.receipt = std::move(r);
    clearReceiptRegisters(s.books.registers);
    syncMode(s);
}

// A non-fiscal document: begun by 0xE2, ended by 0xE3 or by 0x53 with its parameter.
std::uint8_t beginNonFiscal(CommandCall& c) {
    Books& b = c.reg.books;
    if (b.receipt || b.nonFiscalOpen) return result::RECEIPT_OPEN;
    b.nonFiscalOpen = true;
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t endNonFiscal(CommandCall& c, bool withParameter) {
    if (withParameter) c.args.u8();
    Books& b = c.reg.books;
    if (!b.nonFiscalOpen) return result::RECEIPT_CLOSED;
    b.nonFiscalOpen = false;
    // A non-fiscal document takes no number: the record holds zeros for number and amount, and the
    // document counter is not raised.
    b.documents.push_back({static_cast<std::uint8_t>(withParameter ? 0x53 : 0xE3), 0, 0});
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// Bit 7 of the receipt type opens a correction receipt of that kind.
std::uint8_t openReceipt(CommandCall& c) {
    constexpr std::uint8_t CORRECTION_BIT = 0x80;
    const std::uint8_t requested = c.args.u8();
    const bool correction = (requested & CORRECTION_BIT) != 0;
    // With 0x82 the correction flag is set and type is 2, a sale return. The limit of 3 also keeps
    // the index into kFsOperationTypes within its four entries.
    const std::uint8_t type = requested & static_cast<std::uint8_t>(~CORRECTION_BIT);
    if (type > 3) return result::BAD_PARAMETERS;
    if (c.reg.books.receipt) return result::RECEIPT_OPEN;
    if (auto r = canBeginReceipt(c.reg)) return r;
    beginReceipt(c.reg, static_cast<ReceiptKind>(type), c.operatorNumber, correction);
    fsOpenReceipt(c.reg, kFsOperationTypes[type], correction);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// 0x80 sale, 0x81 buy, 0x82 sale return, 0x83 buy return open a receipt of their kind when
// none is open; 0x84 storno takes a line back from the open receipt of any kind.
std::uint8_t registerItem(CommandCall& c, std::uint8_t code) {
    ReceiptLine line;
    line.code = code;
    line.quantity = c.args.unsignedOf(5);
    line.price = c.args.unsignedOf(5);
    line.department = c.args.u8();
    line.taxes = readTaxes(c.args);
    line.text = readText(c.args);
    // The last department's registers end at 4 * 15 + 3 = 63, right below the discounts at 64, so
    // a higher number would write into those.
    if (line.department < 1 || line.department > 16) return result::DEPARTMENT_OUT_OF_RANGE;
    // Two five-byte factors can give 80 bits, too many for 64. Quantity is in thousandths, and
    // adding 500 rounds halves up: 1500 times 333 is 499500, which becomes 500.
    unsigned __int128 product = static_cast<unsigned __int128>(line.quantity) * line.price;
    unsigned __int128 sum = (product + 500) / 1000;
    if (sum > MAX_AMOUNT) return result::MULTIPLICATION_OVERFLOW;
    line.sum = static_cast<std::uint64_t>(sum);

    Books& b = c.reg.books;
    bool storno = code == 0x84;
    auto kind = static_cast<ReceiptKind>(code - 0x80);
    if (!b.receipt) {
        if (storno) return result::RECEIPT_CLOSED;
        if (auto r = canBeginReceipt(c.reg)) return r;
        // The line's sum is already known to fit an empty receipt, so the limit check further down
        // cannot refuse it once the receipt has been begun.
        beginReceipt(c.reg, kind, c.operatorNumber);
    } else if (b.receipt->operatorNumber != c.operatorNumber) {
        return result::OTHER_OPERATOR;
    } else if (!storno && b.receipt->kind != kind) {
        return result::WRONG_RECEIPT_KIND;
    }
    Receipt& r = *b.receipt;
    auto departmentRegister =
        static_cast<std::uint16_t>(reg::RECEIPT_BLOCK + reg::DEPARTMENT + 4 * (line.department - 1) + kindIndex(r.kind));
    Registers& regs = b.registers;
    if (storno) {
        // Both values are unsigned and would wrap below zero, so both are tested before either
        // changes. The total can be the smaller one: after a sale of 500 and a discount of 200 it
        // is 300, and a storno of 500 is refused.
        if (regs.cashOf(departmentRegister) < line.sum || r.total < line.sum) return result::DEPARTMENT_VOID_TOO_BIG;
        regs.cash[departmentRegister] -= line.sum;
        r.total -= line.sum;
    } else {
        if (r.total + line.sum > MAX_AMOUNT) return result::MULTIPLICATION_OVERFLOW;
        addCash(regs, departmentRegister, line.sum);
        // The operation registers use the same offsets as the cash block, so the department's
        // count has the number of its sum. A storno leaves the count as it is.
        countOperation(regs, static_cast<std::uint16_t>(departmentRegister - reg::RECEIPT_BLOCK));
        r.total += line.sum;
    }
    r.lines.push_back(std::move(line));
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// 0x86 discount, 0x87 charge, 0x8A discount storno, 0x8B charge storno.
std::uint8_t adjust(CommandCall& c, std::uint8_t code) {
    ReceiptAdjustment a;
    a.code = code;
    a.amount = c.args.unsignedOf(5);
    a.taxes = readTaxes(c.args);
    a.text = readText(c.args);
    Books& b = c.reg.books;
    if (!b.receipt) return result::RECEIPT_CLOSED;
    Receipt& r = *b.receipt;
    if (r.operatorNumber != c.operatorNumber) return result::OTHER_OPERATOR;
    bool discount = code == 0x86 || code == 0x8A;
    bool storno = code == 0x8A || code == 0x8B;
    bool lowers = discount != storno;  // a discount, or taking back a charge
    auto base = static_cast<std::uint16_t>(reg::RECEIPT_BLOCK + (discount ? reg::DISCOUNT : reg::CHARGE) + kindIndex(r.kind));
    Registers& regs = b.registers;
    // A storno can take back no more than the receipt has gathered of that kind. All limits are
    // tested before the register and the total change, so a refusal leaves both as they were.
    if (storno && regs.cashOf(base) < a.amount) return result::DISCOUNT_TOO_BIG;
    if (lowers && a.amount > r.total) return result::DISCOUNT_TOO_BIG;
    if (!lowers && r.total + a.amount > MAX_AMOUNT) return result::MULTIPLICATION_OVERFLOW;
    if (storno) {
        regs.cash[base] -= a.amount;
    } else {
        addCash(regs, base, a.amount);
        countOperation(regs, base);
    }
    r.total = lowers ? r.total - a.amount : r.total + a.amount;
    r.adjustments.push_back(std::move(a));
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// The total here does not yet include the percentage discount, which comes only with the closing
// command.
std::uint8_t subTotal(CommandCall& c) {
    if (!c.reg.books.receipt) return result::RECEIPT_CLOSED;
    c.answer.u8(c.operatorNumber).unsignedOf(c.reg.books.receipt->total, 5);
    return result::OK;
}

std::uint8_t cancelReceipt(CommandCall& c) {
    Books& b = c.reg.books;
    if (!b.receipt) return result::RECEIPT_CLOSED;
    b.receipt.reset();
    fsDropReceipt(c.reg);
    // Nothing has to be taken out of the shift's registers, as a receipt's figures are added to
    // them only on closing. The count of cancelled receipts lies outside the cleared block.
    clearReceiptRegisters(b.registers);
    countOperation(b.registers, reg::OP_CANCELLED);
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// Money comes into the drawer for sales and buy returns and leaves it for buys and sale
// returns.
bool cashComesIn(ReceiptKind k) { return k == ReceiptKind::Sale || k == ReceiptKind::BuyReturn; }

// payments[p - 1] is payment type p, with cash first. Every refusal comes before the first
// register is written, so a refused closing leaves the receipt open and can be repeated with other
// sums.
std::uint8_t closeReceipt(CommandCall& c, const std::array<std::uint64_t, 16>& payments, std::uint16_t discount,
                          std::string text) {
    Books& b = c.reg.books;
    if (!b.receipt) return result::RECEIPT_CLOSED;
    Receipt& r = *b.receipt;
    if (r.operatorNumber != c.operatorNumber) return result::OTHER_OPERATOR;
    if (discount > 9999) return result::BAD_PARAMETERS;
    // The discount is cut down to a whole unit: 5 percent (500) of 1999 is 99.95, so 99 comes off
    // and 1900 is left to pay.
    std::uint64_t total = r.total - static_cast<std::uint64_t>(static_cast<unsigned __int128>(r.total) * discount / 10000);
    std::uint64_t paid = 0;
    for (auto p : payments) paid += p;  // each below 2^40: no overflow
    std::uint64_t cashless = paid - payments[0];
    if (paid < total) return result::PAYMENTS_TOO_SMALL;
    // Change is given from cash alone. With cashless no more than the total, change cannot exceed
    // payments[0], so the subtraction below cannot wrap: for a total of 1000, cash 700 and
    // cashless 500 give change 200 and cash 500.
    if (cashless > total) return result::CASHLESS_TOO_BIG;
    std::uint64_t change = paid - total;
    std::uint64_t cash = payments[0] - change;
    Registers& regs = b.registers;
    std::uint8_t k = kindIndex(r.kind);
    if (!cashComesIn(r.kind) && regs.cashOf(reg::CASH_IN_DRAWER) < cash) return result::NO_CASH;

    addCash(regs, static_cast<std::uint16_t>(reg::RECEIPT_BLOCK + reg::CASH_PAYMENT + k), cash);
    // Types 2 to 4 lie in the main block, the rest in a block of their own: type 3 on a buy is 76
    // + 4 + 1 = 81, type 5 on a buy is 4097.
    for (std::size_t p = 2; p <= 16; ++p) {
        std::uint64_t amount = payments[p - 1];
        if (amount == 0) continue;
        if (p <= 4) {
            addCash(regs, static_cast<std::uint16_t>(reg::RECEIPT_BLOCK + reg::PAYMENT_TYPE_2 + 4 * (p - 2) + k), amount);
        } else {
            addCash(regs, static_cast<std::uint16_t>(reg::RECEIPT_PAYMENT_TYPE_5 + 4 * (p - 5) + k), amount);
        }
    }
    // The receipt's registers add up into the shift's.
    for (std::uint16_t n = 0; n < reg::BLOCK_SIZE; ++n)
        if (auto v = regs.cashOf(static_cast<std::uint16_t>(reg::RECEIPT_BLOCK + n)))
            addCash(regs, static_cast<std::uint16_t>(reg::SHIFT_BLOCK + n), v);
    for (std::uint16_t n = 0; n < 48; ++n)
        if (auto v = regs.cashOf(static_cast<std::uint16_t>(reg::RECEIPT_PAYMENT_TYPE_5 + n)))
            addCash(regs, static_cast<std::uint16_t>(reg::SHIFT_PAYMENT_TYPE_5 + n), v);
    for (std::uint16_t n = 0; n < reg::OP_BLOCK_SIZE; ++n)
        if (auto v = regs.operationOf(static_cast<std::uint16_t>(reg::OP_RECEIPT_BLOCK + n)))
            regs.operations[static_cast<std::uint16_t>(reg::OP_SHIFT_BLOCK + n)] =
                static_cast<std::uint16_t>(regs.operationOf(static_cast<std::uint16_t>(reg::OP_SHIFT_BLOCK + n)) + v);
    if (cashComesIn(r.kind)) {
        addCash(regs, reg::CASH_IN_DRAWER, cash);
    } else {
        regs.cash[reg::CASH_IN_DRAWER] -= cash;
    }
    countOperation(regs, static_cast<std::uint16_t>(reg::OP_SHIFT_RECEIPTS + k));
    countOperation(regs, static_cast<std::uint16_t>(reg::OP_RECEIPT_NUMBER + k));
    countOperation(regs, reg::OP_DOCUMENT_NUMBER);

    ClosedReceipt closed;
    closed.receipt = std::move(r);
    closed.payments = payments;
    closed.discount = discount;
    closed.total = total;
    closed.change = change;
    closed.text = std::move(text);
    closed.documentNumber = regs.operationOf(reg::OP_DOCUMENT_NUMBER);
    // The storage's side of a receipt 0x8D opened is signed with what was written to it.
    if (fsReceiptOpenedByRegister(c.reg)) {
        // The storage gets the total after the discount. The operation type is read from the
        // storage's receipt, so that is dropped only afterwards.
        fsRecordReceipt(c.reg, c.reg.fs.receipt->operationType, total);
        c.reg.fs.receipt.reset();
    }
    b.closedReceipts.push_back(std::move(closed));
    b.receipt.reset();
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber).unsignedOf(change, 5);
    return result::OK;
}

// Sums is the number of payment sums the command carries; the remaining ones stay zero, so 0x85
// and 0x8E share closeReceipt.
template <std::size_t Sums>
std::uint8_t close(CommandCall& c) {
    std::array<std::uint64_t, 16> payments{};
    for (std::size_t i = 0; i < Sums; ++i) payments[i] = c.args.unsignedOf(5);
    std::uint16_t discount = c.args.u16();
    // The taxes are not used, but their four bytes must be read for the text to begin in the right
    // place.
    readTaxes(c.args);
    return closeReceipt(c, payments, discount, readText(c.args));
}

}  // namespace

// Makes these handlers reachable by command code. Handlers that serve several codes are wrapped in
// a lambda holding the code by value, since it must outlive the loop.
void addReceiptCommands(CommandTable& table) {
    const char* itemNames[] = {"sale", "buy", "sale return", "buy return", "storno"};
    for (std::uint8_t code = 0x80; code <= 0x84; ++code)
        table.add({code, itemNames[code - 0x80], Access::Operator,
                   [code](CommandCall& c) { return registerItem(c, code); }});
    const std::pair<std::uint8_t, const char*> adjustments[] = {
        {0x86, "discount"}, {0x87, "charge"}, {0x8A, "discount storno"}, {0x8B, "charge storno"}};
    for (auto [code, name] : adjustments)
        table.add({code, name, Access::Operator, [code = code](CommandCall& c) { return adjust(c, code); }});
    table.add({0x85, "close receipt", Access::Operator, close<4>});
    table.add({0x8E, "close receipt, 16 payments", Access::Operator, close<16>});
    table.add({0x88, "cancel receipt", Access::Operator, cancelReceipt});
    table.add({0x89, "subtotal", Access::Operator, subTotal});
    table.add({0x8D, "open receipt", Access::Operator, openReceipt});
    table.add({0xE2, "begin non-fiscal document", Access::Operator, beginNonFiscal});
    table.add({0xE3, "end non-fiscal document", Access::Operator, [](CommandCall& c) { return endNonFiscal(c, false); }});
    table.add({0x53, "finish document", Access::Operator, [](CommandCall& c) { return endNonFiscal(c, true); }});
}

}  // namespace orvanta::emulator
