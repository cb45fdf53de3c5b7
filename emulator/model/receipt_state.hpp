#pragma once
// What the register remembers about shifts, receipts, cash and its counters.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::emulator {

// The four kinds of a receipt, in the register's order.
enum class ReceiptKind : std::uint8_t { Sale = 0, Buy = 1, SaleReturn = 2, BuyReturn = 3 };

struct ReceiptLine {
    std::uint8_t code = 0;  // 0x80 to 0x84
    std::uint64_t quantity = 0;  // thousandths
    std::uint64_t price = 0;
    std::uint8_t department = 0;
    std::array<std::uint8_t, 4> taxes{};
    std::string text;  // Windows-1251, as it came
    std::uint64_t sum = 0;
};

// Discounts and extra charges on the receipt (0x86, 0x87) and their storno (0x8A, 0x8B).
struct ReceiptAdjustment {
    std::uint8_t code = 0;
    std::uint64_t amount = 0;
    std::array<std::uint8_t, 4> taxes{};
    std::string text;
};

struct Receipt {
    ReceiptKind kind = ReceiptKind::Sale;
    std::uint8_t operatorNumber = 0;
    std::vector<ReceiptLine> lines;
    std::vector<ReceiptAdjustment> adjustments;
    std::uint64_t total = 0;  // what the receipt comes to so far
    bool correction = false;  // opened by 0x8D with bit 7
};

struct ClosedReceipt {
    Receipt receipt;
    std::array<std::uint64_t, 16> payments{};
    std::uint16_t discount = 0;  // hundredths of a percent
    std::uint64_t total = 0;
    std::uint64_t change = 0;
    std::string text;
    // The register's document number; for a receipt the storage closed (0xFF45), the
    // storage's, the one its answer gave.
    std::uint32_t documentNumber = 0;
};

struct Shift {
    bool open = false;
    std::uint16_t number = 0;  // the open shift's number, else the last closed one's
    std::chrono::system_clock::time_point openedAt{};
};

// Documents that are not receipts: shift openings, reports, cash in and out.
struct DocumentRecord {
    std::uint8_t code = 0;
    std::uint32_t documentNumber = 0;
    std::uint64_t amount = 0;
};

// The register's cash registers (money, 6 bytes) and operation registers (counters, 2 bytes).
// Numbers 0 to 120 belong to the open receipt and move into the shift's (121 to 240) when it
// closes; the shift's are cleared by the shift closing.
struct Registers {
    std::map<std::uint16_t, std::uint64_t> cash;
    std::map<std::uint16_t, std::uint16_t> operations;

    std::uint64_t cashOf(std::uint16_t n) const;
    std::uint16_t operationOf(std::uint16_t n) const;
};

namespace reg {
inline constexpr std::uint16_t RECEIPT_BLOCK = 0;
inline constexpr std::uint16_t SHIFT_BLOCK = 121;
inline constexpr std::uint16_t BLOCK_SIZE = 120;
inline constexpr std::uint16_t DEPARTMENT = 0;        // + 4 (d - 1) + kind
inline constexpr std::uint16_t DISCOUNT = 64;         // + kind
inline constexpr std::uint16_t CHARGE = 68;           // + kind
inline constexpr std::uint16_t CASH_PAYMENT = 72;     // + kind
inline constexpr std::uint16_t PAYMENT_TYPE_2 = 76;   // + 4 (p - 2) + kind, p = 2..4
inline constexpr std::uint16_t CASH_IN_DRAWER = 241;
inline constexpr std::uint16_t SHIFT_CASH_IN = 242;
inline constexpr std::uint16_t SHIFT_CASH_OUT = 243;
inline constexpr std::uint16_t RECEIPT_PAYMENT_TYPE_5 = 4096;  // + 4 (p - 5) + kind, p = 5..16
inline constexpr std::uint16_t SHIFT_PAYMENT_TYPE_5 = 4144;

// Operation registers.
inline constexpr std::uint16_t OP_RECEIPT_BLOCK = 0;   // 0..71: the receipt's counts
inline constexpr std::uint16_t OP_SHIFT_BLOCK = 72;    // 72..143: the shift's counts
inline constexpr std::uint16_t OP_BLOCK_SIZE = 72;
inline constexpr std::uint16_t OP_SHIFT_RECEIPTS = 144;  // + kind
inline constexpr std::uint16_t OP_RECEIPT_NUMBER = 148;  // + kind
inline constexpr std::uint16_t OP_DOCUMENT_NUMBER = 152;
inline constexpr std::uint16_t OP_SHIFT_CASH_INS = 153;
inline constexpr std::uint16_t OP_SHIFT_CASH_OUTS = 154;
inline constexpr std::uint16_t OP_CASH_IN_NUMBER = 155;
inline constexpr std::uint16_t OP_CASH_OUT_NUMBER = 156;
inline constexpr std::uint16_t OP_CANCELLED = 157;
inline constexpr std::uint16_t OP_X_REPORT_NUMBER = 158;
}  // namespace reg

struct Dump {
    std::uint8_t device = 0;
    std::uint16_t nextBlock = 0;
    std::uint16_t blocks = 0;
};

// A closed shift as the fiscal memory keeps it.
struct ShiftRecord {
    std::uint16_t session = 0;
    std::array<std::uint8_t, 3> date{};  // day, month, year - 2000
    std::array<std::uint64_t, 4> totals{};  // by receipt kind
};

struct FiscalizationRecord {
    std::uint32_t password = 0;
    std::uint64_t rnm = 0;  // 5 bytes
    std::uint64_t inn = 0;  // 6 bytes
    std::uint16_t session = 0;  // the last closed shift when it was made
    std::array<std::uint8_t, 3> date{};
};

struct FiscalMemory {
    std::vector<FiscalizationRecord> fiscalizations{{0, 1234567890, 7700000000ULL, 0, {1, 1, 24}}};
    std::vector<ShiftRecord> shifts;
};

struct Books {
    Shift shift;
    std::optional<Receipt> receipt;
    Registers registers;
    std::vector<ClosedReceipt> closedReceipts;
    std::vector<DocumentRecord> documents;
    std::optional<Dump> dump;
    FiscalMemory fiscalMemory;
    // A non-fiscal document (0xE2) under way.
    bool nonFiscalOpen = false;
};

inline std::uint16_t lastClosedShift(const Books& b) {
    return b.shift.open ? static_cast<std::uint16_t>(b.shift.number - 1) : b.shift.number;
}

}  // namespace orvanta::emulator
