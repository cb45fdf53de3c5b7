// Fiscal-storage settings as the control channel takes them.
#include <gtest/gtest.h>

#include "emulator/control/control_server.hpp"
#include "emulator/emulator.hpp"
#include "emulator/model/fs_knobs.hpp"
#include "tests/support/case_name.hpp"

namespace {

namespace emu = orvanta::emulator;

// Checks how a line of KEY=VALUE settings is parsed into the fiscal-storage model. applyFsKnobs
// returns nothing on success and the error text otherwise, and a line is taken whole or not at
// all. The first test applies several lines in turn to one storage, the parameterized one gives
// each bad line a fresh storage and expects the defaults to survive, and the last sends the same
// lines through the control channel, where the outcome becomes an OK or ERROR answer.
TEST(FsKnobs, SettingsOfALineAreAppliedTogether) {
    emu::FiscalStorage fs;
    ASSERT_EQ(applyFsKnobs(fs, "marking=error:0x11 read-block=100  write-block=16 message-length=300"), std::nullopt);
    EXPECT_EQ(fs.marking.serverAnswer, emu::MarkingServerAnswer::OtherError);
    EXPECT_EQ(fs.marking.otherError, 0x11);
    EXPECT_EQ(fs.buffer.readBlockSize, 100);
    EXPECT_EQ(fs.buffer.writeBlockSize, 16);
    EXPECT_EQ(fs.buffer.messageLength, 300u);
    ASSERT_EQ(applyFsKnobs(fs, "marking=20 notification-block=8 marking-storage=2 phase=7"), std::nullopt);
    EXPECT_EQ(fs.marking.serverAnswer, emu::MarkingServerAnswer::Code20);
    EXPECT_EQ(fs.notifications.blockSize, 8);
    EXPECT_EQ(fs.marking.storageSize, 2u);
    EXPECT_EQ(fs.phase, emu::FsPhase::PostFiscal);
    ASSERT_EQ(applyFsKnobs(fs, "tlv-block=128 tlv-surplus=3 tlv-end=empty tlv-refuse-block=2"), std::nullopt);
    EXPECT_EQ(fs.tlvReading.blockSize, 128u);
    EXPECT_EQ(fs.tlvReading.surplus, 3u);
    EXPECT_TRUE(fs.tlvReading.emptyAtEnd);
    EXPECT_EQ(fs.tlvReading.refuseBlock, 2u);
    ASSERT_EQ(applyFsKnobs(fs, "tlv-end=refuse tlv-block=0"), std::nullopt);
    EXPECT_FALSE(fs.tlvReading.emptyAtEnd);
    EXPECT_EQ(fs.tlvReading.blockSize, 0u);
    ASSERT_EQ(applyFsKnobs(fs, "registration-results=long osu-support=none"), std::nullopt);
    EXPECT_TRUE(fs.longRegistrationResults);
    EXPECT_FALSE(fs.osuSupport);
    ASSERT_EQ(applyFsKnobs(fs, "registration-results=short osu-support=7"), std::nullopt);
    EXPECT_FALSE(fs.longRegistrationResults);
    EXPECT_EQ(fs.osuSupport, 7);
    ASSERT_EQ(applyFsKnobs(fs, "assign-answer=extended"), std::nullopt);
    EXPECT_EQ(fs.marking.assignAnswer, emu::AssignAnswer::Extended);
    ASSERT_EQ(applyFsKnobs(fs, "assign-answer=short"), std::nullopt);
    EXPECT_EQ(fs.marking.assignAnswer, emu::AssignAnswer::Short);
    EXPECT_NE(applyFsKnobs(fs, "assign-answer=sometimes"), std::nullopt);
}

// A line to apply and the exact error text expected for it.
struct Refused {
    std::string line;
    std::string error;
};

class FsKnobRefusals : public testing::TestWithParam<Refused> {};

// 128 and Ok are the values of a new storage. The case that proves the rule is "read-block=64
// marking=maybe": the 64 is valid and comes first, yet must not be kept once the second setting
// fails.
TEST_P(FsKnobRefusals, LeaveTheStorageAsItWas) {
    emu::FiscalStorage fs;
    auto error = applyFsKnobs(fs, GetParam().line);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, GetParam().error);
    EXPECT_EQ(fs.buffer.readBlockSize, 128);  // even when a setting before the bad one was good
    EXPECT_EQ(fs.marking.serverAnswer, emu::MarkingServerAnswer::Ok);
}

// The numeric cases sit just outside what is accepted: read-block refuses 0 and 256, osu-support
// 256 and tlv-block 65536. A bad value is reported with its whole KEY=VALUE, an unknown setting by
// its key alone, and a word without an equals sign has its own message. Test names are made from
// the lines, so two lines that give the same name would clash.
INSTANTIATE_TEST_SUITE_P(Lines, FsKnobRefusals,
                         testing::Values(Refused{"", "nothing to set"},
                                         Refused{"read-block=64 marking=maybe", "bad value: marking=maybe"},
                                         Refused{"read-block=0", "bad value: read-block=0"},
                                         Refused{"read-block=256", "bad value: read-block=256"},
                                         Refused{"phase=2", "bad value: phase=2"},
                                         Refused{"marking=error:300", "bad value: marking=error:300"},
                                         Refused{"read-block", "expected KEY=VALUE: read-block"},
                                         Refused{"tlv-end=never", "bad value: tlv-end=never"},
                                         Refused{"registration-results=medium", "bad value: registration-results=medium"},
                                         Refused{"osu-support=256", "bad value: osu-support=256"},
                                         Refused{"tlv-block=65536", "bad value: tlv-block=65536"},
                                         Refused{"colour=red", "unknown setting: colour"}),
                         [](const auto& info) { return testsupport::caseName(info.param.line); });

TEST(FsKnobs, ReachTheRunningEmulatorThroughTheControlChannel) {
    emu::Emulator emulator;
    emu::ControlCommands control(emulator);
    // The word fs selects the storage settings and the rest of the line goes to the parser. An
    // answer ends with a line feed, and a refusal puts ERROR before the parser's text.
    EXPECT_EQ(control.execute("fs marking=none read-block=32"), "OK\n");
    EXPECT_EQ(control.execute("fs marking=sometimes"), "ERROR bad value: marking=sometimes\n");
    // Both values are copied out in one call, so they are read from the same state of the running
    // model. They must be those of the first command, since the refused one changes nothing.
    auto [answer, block] = emulator.model().with(
        [](emu::RegisterState& s) { return std::pair{s.fs.marking.serverAnswer, s.fs.buffer.readBlockSize}; });
    EXPECT_EQ(answer, emu::MarkingServerAnswer::NoBlock);
    EXPECT_EQ(block, 32);
}

}  // namespace
