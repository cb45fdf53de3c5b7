// Shifts, reports, cash in and out, the drawer, repeating a document, and reading the
// registers: 0xE0, 0x41, 0xC6, 0x40 to 0x44, 0x2C, 0xC7, 0x50, 0x51, 0x28, 0x8C, 0xB0, 0x1A, 0x1B.
#include "emulator/model/command_table.hpp"

namespace orvanta::emulator {

namespace {

// The largest value that fits the six bytes in which 0x1A sends a cash register.
constexpr std::uint64_t MAX_REGISTER = (1ULL << 48) - 1;

// Raises an operation register by one and returns the new value. The cast keeps it to 16 bits, so
// 65535 is followed by 0.
std::uint16_t countOperation(Registers& r, std::uint16_t n) {
    return r.operations[n] = static_cast<std::uint16_t>(r.operationOf(n) + 1);
}

// Takes the next document number and records the document under it: with the register at 41 the
// document gets 42. Call it only once nothing can fail any more, or a refused command would use up
// a number.
std::uint16_t nextDocument(Books& b, std::uint8_t code, std::uint64_t amount = 0) {
    std::uint16_t number = countOperation(b.registers, reg::OP_DOCUMENT_NUMBER);
    b.documents.push_back({code, number, amount});
    return number;
}

// Both refusals come before the books are changed here, so a session that the fiscal storage does
// not open leaves the shift closed and its number as it was.
std::uint8_t openShift(CommandCall& c) {
    Books& b = c.reg.books;
    if (b.shift.open) return result::SHIFT_OPENED;
    // The fiscal storage opens its session with the shift.
    if (auto r = fsCompleteOpenSession(c.reg)) return r;
    b.shift.open = true;
    ++b.shift.number;
    b.shift.openedAt = registerNow(c.reg);
    nextDocument(b, 0xE0);
    syncMode(c.reg);
    c.reg.printer.startPrinting();
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// The shift's registers start from zero in the next shift; the drawer keeps its cash.
void clearShiftRegisters(Registers& r) {
    for (std::uint16_t n = reg::SHIFT_BLOCK; n < reg::SHIFT_BLOCK + reg::BLOCK_SIZE; ++n) r.cash.erase(n);
    r.cash.erase(reg::SHIFT_CASH_IN);
    r.cash.erase(reg::SHIFT_CASH_OUT);
    for (std::uint16_t n = 0; n < 48; ++n) r.cash.erase(static_cast<std::uint16_t>(reg::SHIFT_PAYMENT_TYPE_5 + n));
    for (std::uint16_t n = reg::OP_SHIFT_BLOCK; n < reg::OP_SHIFT_RECEIPTS + 4; ++n) r.operations.erase(n);
    for (std::uint16_t n : {reg::OP_SHIFT_CASH_INS, reg::OP_SHIFT_CASH_OUTS, reg::OP_CANCELLED}) r.operations.erase(n);
}

// The fiscal storage closes its session before the books change here, so its refusal leaves the
// shift open with its registers intact. After that the order matters: the totals must be read
// before clearShiftRegisters wipes them.
std::uint8_t closeShift(CommandCall& c) {
    Books& b = c.reg.books;
    if (b.receipt || b.nonFiscalOpen) return result::RECEIPT_OPEN;
    if (!b.shift.open) return result::SHIFT_CLOSED;
    if (auto r = fsCompleteCloseSession(c.reg)) return r;
    ShiftRecord record;
    record.session = b.shift.number;
    record.date = registerDate(c.reg);
    // Each department has four neighbouring registers, one per kind, so d = 2 and kind = 1 reads
    // offset 4 * 2 + 1 = 9. Summing over the 16 departments gives the kind's total for the shift.
    for (std::uint16_t kind = 0; kind < 4; ++kind)
        for (std::uint16_t d = 0; d < 16; ++d)
            record.totals[kind] +=
                b.registers.cashOf(static_cast<std::uint16_t>(reg::SHIFT_BLOCK + reg::DEPARTMENT + 4 * d + kind));
    b.fiscalMemory.shifts.push_back(record);
    // The count stops at 0 instead of going below it, and a shift still closes with no records
    // left.
    if (c.reg.status.freeFmRecords) --c.reg.status.freeFmRecords;
    b.shift.open = false;
    clearShiftRegisters(b.registers);
    // 0xC6 comes through here as well, so a buffered closing is also recorded as 0x41.
    nextDocument(b, 0x41);
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// Reports that print and change nothing (the X report counts itself).
std::uint8_t report(CommandCall& c, std::uint8_t code) {
    Books& b = c.reg.books;
    if (b.receipt || b.nonFiscalOpen) return result::RECEIPT_OPEN;
    if (code == 0x40) countOperation(b.registers, reg::OP_X_REPORT_NUMBER);
    // A report takes no document number: it is recorded with 0, and the next numbered document
    // carries on from the last number.
    b.documents.push_back({code, 0, 0});
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t moveCash(CommandCall& c, bool in) {
    // Five bytes stay under 2^40, so adding the amount to a register within MAX_REGISTER cannot
    // wrap 64 bits before std::min caps the sum.
    std::uint64_t amount = c.args.unsignedOf(5);
    Books& b = c.reg.books;
    if (b.receipt || b.nonFiscalOpen) return result::RECEIPT_OPEN;
    if (!b.shift.open) return result::SHIFT_CLOSED;
    Registers& r = b.registers;
    std::uint64_t drawer = r.cashOf(reg::CASH_IN_DRAWER);
    if (in) {
        r.cash[reg::CASH_IN_DRAWER] = std::min(MAX_REGISTER, drawer + amount);
        r.cash[reg::SHIFT_CASH_IN] = std::min(MAX_REGISTER, r.cashOf(reg::SHIFT_CASH_IN) + amount);
        countOperation(r, reg::OP_SHIFT_CASH_INS);
        countOperation(r, reg::OP_CASH_IN_NUMBER);
    } else {
        // Tested before any register is written, so a refusal changes nothing and the unsigned
        // subtraction cannot wrap: a drawer of 500 refuses 700, while taking 500 leaves exactly 0.
        if (drawer < amount) return result::NOT_ENOUGH_CASH;
        r.cash[reg::CASH_IN_DRAWER] = drawer - amount;
        r.cash[reg::SHIFT_CASH_OUT] = std::min(MAX_REGISTER, r.cashOf(reg::SHIFT_CASH_OUT) + amount);
        countOperation(r, reg::OP_SHIFT_CASH_OUTS);
        countOperation(r, reg::OP_CASH_OUT_NUMBER);
    }
    std::uint16_t document = nextDocument(b, in ? 0x50 : 0x51, amount);
    c.answer.u8(c.operatorNumber).u16(document);
    return result::OK;
}

// General clearing: every register back to zero, allowed only between shifts. Its answer
// carries no operator number.
std::uint8_t resetSummary(CommandCall& c) {
    Books& b = c.reg.books;
    if (b.shift.open) return result::SHIFT_OPENED;
    // The document number is one of these registers, so the next document is number 1 again. The
    // shift number, the recorded documents and the closed shifts are held outside them and stay.
    b.registers = Registers{};
    return result::OK;
}

std::uint8_t openDrawer(CommandCall& c) {
    if (c.args.u8() > 1) return result::BAD_PARAMETERS;
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t repeatDocument(CommandCall& c) {
    Books& b = c.reg.books;
    if (b.receipt) return result::RECEIPT_OPEN;
    if (b.closedReceipts.empty()) return result::NOTHING_TO_REPEAT;
    // The record points back to the last closed receipt by its number and raises no counter, so
    // repeating twice adds two records with the same number.
    b.documents.push_back({0x8C, b.closedReceipts.back().documentNumber, 0});
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// Printing never stops for paper here, so there is never anything to continue.
std::uint8_t continuePrint(CommandCall& c) {
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// The register number takes one byte up to 255 and two above.
std::uint8_t cashRegister(CommandCall& c) {
    // A single remaining byte is the whole number; otherwise two are read. A two-byte number up to
    // 255 passes as well, 300 is refused, and above 255 only 4096 to 4225 are accepted.
    std::uint16_t n = c.args.remaining() == 1 ? c.args.u8() : c.args.u16();
    if (n > 255 && (n < 4096 || n > 4225)) return result::BAD_PARAMETERS;
    c.answer.u8(c.operatorNumber).unsignedOf(c.reg.books.registers.cashOf(n), 6);
    return result::OK;
}

std::uint8_t operationRegister(CommandCall& c) {
    std::uint8_t n = c.args.u8();
    c.answer.u8(c.operatorNumber).u16(c.reg.books.registers.operationOf(n));
    return result::OK;
}

}  // namespace

void addShiftCommands(CommandTable& table) {
    table.add({0xE0, "open shift", Access::Operator, openShift});
    table.add({0x41, "shift report with clearing", Access::Admin, closeShift});
    // The buffered shift closing closes the shift at once; printing it later is a report.
    table.add({0xC6, "shift report with clearing into the buffer", Access::Admin, closeShift});
    const std::pair<std::uint8_t, const char*> reports[] = {
        {0x40, "shift report"},     {0x42, "department report"},         {0x43, "tax report"},
        {0x44, "cashier report"},   {0x2C, "operation registers report"}, {0xC7, "buffered shift report"}};
    // The handlers run after this function's array is gone, so each one holds its own copy of the
    // code.
    for (auto [code, name] : reports)
        table.add({code, name, Access::Admin, [code = code](CommandCall& c) { return report(c, code); }});
    table.add({0x50, "cash in", Access::Operator, [](CommandCall& c) { return moveCash(c, true); }});
    table.add({0x51, "cash out", Access::Operator, [](CommandCall& c) { return moveCash(c, false); }});
    table.add({0x27, "general clearing", Access::SysAdmin, resetSummary});
    table.add({0x28, "open cash drawer", Access::Operator, openDrawer});
    table.add({0x8C, "repeat document", Access::Operator, repeatDocument});
    table.add({0xB0, "continue printing", Access::Operator, continuePrint});
    table.add({0x1A, "cash register", Access::Operator, cashRegister});
    table.add({0x1B, "operation register", Access::Operator, operationRegister});
}

}  // namespace orvanta::emulator
