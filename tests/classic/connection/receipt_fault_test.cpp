// Receipts sold through the classic model while calls meet cut links, late and lost answers
// and a lossy line, the till getting the link back with Connect and repeating the call (see
// receipt_run.hpp). A modest run, to stay quick under the sanitizers; the loss benchmark has a
// row of thousands of receipts.
#include <gtest/gtest.h>

#include "tests/classic/connection/receipt_run.hpp"

namespace {

TEST(ReceiptFaultRun, TheRegisterHoldsEveryReceiptOnceAsTheTillSoldIt) {
    orvanta::faultrun::ReceiptRunSettings settings;
    settings.receipts = 120;
    const auto counts = orvanta::faultrun::runReceipts(settings);
    SCOPED_TRACE(counts.summary());
    RecordProperty("summary", counts.summary());
    EXPECT_GT(counts.faults, 0);
    EXPECT_GT(counts.repeats, 0);
    EXPECT_EQ(counts.otherResults, 0);
    EXPECT_EQ(counts.extraLines, 0);
    EXPECT_EQ(counts.missingLines, 0);
    EXPECT_EQ(counts.extraReceipts, 0);
    EXPECT_EQ(counts.missingReceipts, 0);
    EXPECT_EQ(counts.totalsDiffering, 0);
    EXPECT_EQ(counts.cashInsDiffering, 0);
}

}  // namespace
