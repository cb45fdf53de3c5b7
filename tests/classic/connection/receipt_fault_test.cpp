// Receipts sold through the classic model while calls meet cut links, late and lost answers
// and a lossy line, the till getting the link back with Connect and repeating the call (see
// receipt_run.hpp). Modest runs, to stay quick under the sanitizers; the loss benchmark has
// rows of thousands of receipts.
#include <gtest/gtest.h>

#include "tests/classic/connection/receipt_run.hpp"

namespace {

namespace emu = orvanta::emulator;
using orvanta::faultrun::ReceiptRunSettings;

struct Run {
    const char* name;
    emu::Framing framing;
    bool connectAfterEveryFailure;
    bool autoEoD;
};

// The packet framing: every receipt, line and cash-in once, every total and change the till's.
TEST(ReceiptFaultRun, TheRegisterHoldsEveryReceiptOnceAsTheTillSoldIt) {
    ReceiptRunSettings settings;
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

ReceiptRunSettings settingsOf(const Run& run) {
    ReceiptRunSettings settings;
    settings.receipts = 120;
    settings.framing = run.framing;
    settings.connectAfterEveryFailure = run.connectAfterEveryFailure;
    settings.autoEoD = run.autoEoD;
    return settings;
}

class ExactlyOnce : public ::testing::TestWithParam<Run> {};

// The till repeats on the link that stayed up, the OFD sender exchanging between its calls.
TEST_P(ExactlyOnce, TheRegisterHoldsEveryReceiptOnceAsTheTillSoldIt) {
    const auto counts = orvanta::faultrun::runReceipts(settingsOf(GetParam()));
    SCOPED_TRACE(counts.summary());
    RecordProperty("summary", counts.summary());
    EXPECT_GT(counts.repeats, 0);
    EXPECT_EQ(counts.otherResults, 0);
    EXPECT_EQ(counts.extraLines, 0);
    EXPECT_EQ(counts.missingLines, 0);
    EXPECT_EQ(counts.extraReceipts, 0);
    EXPECT_EQ(counts.missingReceipts, 0);
    EXPECT_EQ(counts.totalsDiffering, 0);
    EXPECT_EQ(counts.cashInsDiffering, 0);
}

INSTANTIATE_TEST_SUITE_P(PacketFraming, ExactlyOnce,
                         ::testing::Values(Run{"LiveLinkOfdSender", emu::Framing::V2, false, true},
                                           Run{"ConnectOfdSender", emu::Framing::V2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class AtLeastOnce : public ::testing::TestWithParam<Run> {};

// The byte framing promises no more than this: a repeated call may run twice, none is lost.
TEST_P(AtLeastOnce, NoLineOrReceiptTheTillSoldIsMissing) {
    const auto counts = orvanta::faultrun::runReceipts(settingsOf(GetParam()));
    SCOPED_TRACE(counts.summary());
    RecordProperty("summary", counts.summary());
    EXPECT_GT(counts.repeats, 0);
    EXPECT_EQ(counts.missingLines, 0);
    EXPECT_EQ(counts.missingReceipts, 0);
}

INSTANTIATE_TEST_SUITE_P(ByteFraming, AtLeastOnce,
                         ::testing::Values(Run{"LiveLinkOfdSender", emu::Framing::V1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
