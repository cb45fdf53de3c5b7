#pragma once
// The calls the repeat tests make fail and repeat, as data: the receipt before each, its
// inputs, and what the register must hold of it afterwards, once, with the outputs the till
// read from the register's own answer.
#include <vector>

#include <gtest/gtest.h>

#include "emulator/model/register_state.hpp"
#include "tests/classic/connection/tills.hpp"

namespace orvanta::test::repeated {

namespace emu = orvanta::emulator;

inline void tea(Till& till) { till.line(1.5, 10000, "Чай"); }
inline void nothingBefore(Till&) {}
inline void teaSold(Till& till) {
    tea(till);
    ASSERT_EQ(till.call(Call::Sale), 0);
}
inline void paidWithChange(Till& till) { till.payment(20000, "Спасибо"); }
inline void cashIn(Till& till) { till.payment(12345, ""); }

// One line of tea in the open receipt, the operator's number from the answer.
inline void holdsTheSale(const emu::RegisterState& s, Till& till) {
    ASSERT_TRUE(s.books.receipt.has_value());
    EXPECT_EQ(s.books.receipt->lines.size(), 1u);
    EXPECT_EQ(s.books.receipt->total, 15000u);
    EXPECT_EQ(till.operatorNumber(), 30);
}

// The receipt closed once, with the change the answer gave.
inline void holdsTheClosedReceipt(const emu::RegisterState& s, Till& till) {
    ASSERT_EQ(s.books.closedReceipts.size(), 1u);
    EXPECT_FALSE(s.books.receipt.has_value());
    EXPECT_EQ(s.books.closedReceipts[0].total, 15000u);
    EXPECT_EQ(s.books.closedReceipts[0].change, 5000u);
    EXPECT_EQ(till.change(), 5000);
}

// One cash-in, its document number the one the answer gave.
inline void holdsTheCashIn(const emu::RegisterState& s, Till& till) {
    std::vector<emu::DocumentRecord> cashIns;
    for (const auto& d : s.books.documents)
        if (d.code == 0x50) cashIns.push_back(d);
    ASSERT_EQ(cashIns.size(), 1u);
    EXPECT_EQ(cashIns[0].amount, 12345u);
    EXPECT_EQ(till.openDocumentNumber(), cashIns[0].documentNumber);
}

// One position in the storage's open receipt.
inline void holdsOnePosition(const emu::RegisterState& s, Till&) {
    ASSERT_TRUE(s.fs.receipt.has_value());
    EXPECT_EQ(s.fs.receipt->items.size(), 1u);
}

}  // namespace orvanta::test::repeated
