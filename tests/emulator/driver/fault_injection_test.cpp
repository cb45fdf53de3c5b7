// Cash-ins through the command facade to the emulated register while a share of the
// exchanges meets a fault, judged by the register's books (see cash_in_run.hpp). These runs
// are a few hundred to a thousand cash-ins each, to stay quick under the sanitizers; the
// benchmark row of the loss scenario runs ten thousand.
#include <gtest/gtest.h>

#include "tests/emulator/driver/cash_in_run.hpp"

namespace {

using namespace std::chrono_literals;
using orvanta::faultrun::Policy;
using orvanta::faultrun::RunSettings;
using orvanta::faultrun::Situation;
namespace emu = orvanta::emulator;

struct Case {
    const char* name;
    Situation situation;
    Policy policy;
    int operations;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PacketFraming : public testing::TestWithParam<Case> {};

// Repeating a failed call: every cash-in runs exactly once and is reported done with its own
// document number. Moving on: what is reported done ran exactly once, what is reported -1 at
// most once. Either way nothing else is reported, and no call outlasts its timeout by more
// than one transport timeout (the transport's timeout is the protocol's).
TEST_P(PacketFraming, EveryAnswerBelongsToItsCommand) {
    const auto& c = GetParam();
    RunSettings settings;
    settings.framing = emu::Framing::V2;
    settings.situation = c.situation;
    settings.policy = c.policy;
    settings.operations = c.operations;
    const auto counts = orvanta::faultrun::runCashIns(settings);
    SCOPED_TRACE(counts.summary());
    EXPECT_GT(counts.faults, 0);
    EXPECT_EQ(counts.duplicated, 0);
    EXPECT_EQ(counts.lost, 0);
    EXPECT_EQ(counts.wrongReports, 0);
    EXPECT_EQ(counts.otherResults, 0);
    if (c.policy == Policy::Repeat) {
        EXPECT_EQ(counts.reportedDone, c.operations);
    }
    EXPECT_LT(counts.longestCall, settings.timeout * 2);
    // Resends stay a few per fault: a stale answer never brings one of its own.
    EXPECT_LE(counts.repeats, static_cast<std::size_t>(counts.faults) * 4);
}

const Case PACKET_CASES[] = {
    {"withheld_repeat", Situation::AnswerWithheld, Policy::Repeat, 1000},
    {"withheld_move_on", Situation::AnswerWithheld, Policy::MoveOn, 1000},
    {"bad_crc_repeat", Situation::BadCrc, Policy::Repeat, 1000},
    {"bad_crc_move_on", Situation::BadCrc, Policy::MoveOn, 1000},
    {"stale_repeat", Situation::StaleSequence, Policy::Repeat, 1000},
    {"stale_move_on", Situation::StaleSequence, Policy::MoveOn, 1000},
    {"proxy_repeat", Situation::ProxyLoss, Policy::Repeat, 1000},
    {"proxy_move_on", Situation::ProxyLoss, Policy::MoveOn, 1000},
    {"cut_repeat", Situation::CutMidAnswer, Policy::Repeat, 1000},
    {"cut_move_on", Situation::CutMidAnswer, Policy::MoveOn, 1000},
    {"late_repeat", Situation::LateAnswer, Policy::Repeat, 200},
    {"late_move_on", Situation::LateAnswer, Policy::MoveOn, 200},
};

INSTANTIATE_TEST_SUITE_P(Faults, PacketFraming, testing::ValuesIn(PACKET_CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct ByteCase {
    const char* name;
    Policy policy;
    bool paced;
};

void PrintTo(const ByteCase& c, std::ostream* out) { *out << c.name; }

class ByteFraming : public testing::TestWithParam<ByteCase> {};

// ACKs that reach the register as ENQ (it sends its answer again) and damaged requests: no
// answer is taken for another command, whether the calls follow each other as fast as they
// come (a copy still on its way when the next request goes out) or leave the line time to
// settle. A failed call left alone ran at most once; a repeated one may have run twice, which
// this framing cannot tell. Nothing reported done is lost when the line settles between calls;
// back to back, a request whose start byte is lost right after an ACK taken for ENQ leaves the
// register holding the last answer, which no question can tell from an identical answer to the
// lost request: about one cash-in in ten thousand (the benchmark row counts them).
TEST_P(ByteFraming, NoAnswerIsTakenForAnotherCommand) {
    const auto& c = GetParam();
    RunSettings settings;
    settings.framing = emu::Framing::V1;
    settings.situation = Situation::AckAsEnq;
    settings.policy = c.policy;
    settings.operations = 1000;
    settings.faultShare = 0.05;
    settings.damagedRequests = 0.03;
    settings.paced = c.paced;
    const auto counts = orvanta::faultrun::runCashIns(settings);
    SCOPED_TRACE(counts.summary());
    EXPECT_GT(counts.faults, 0);
    EXPECT_LE(counts.lost, c.paced ? 0 : 1);
    EXPECT_EQ(counts.wrongReports, 0);
    EXPECT_EQ(counts.otherResults, 0);
    if (c.policy == Policy::MoveOn) {
        EXPECT_EQ(counts.duplicated, 0);
    } else {
        EXPECT_EQ(counts.reportedDone, settings.operations);
    }
}

const ByteCase BYTE_CASES[] = {
    {"repeat_paced", Policy::Repeat, true},
    {"move_on_paced", Policy::MoveOn, true},
    {"repeat_back_to_back", Policy::Repeat, false},
    {"move_on_back_to_back", Policy::MoveOn, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, ByteFraming, testing::ValuesIn(BYTE_CASES),
                         [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

}  // namespace
