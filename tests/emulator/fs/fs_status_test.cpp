// The storage's status and identity queries, straight from a fresh register.
#include <gtest/gtest.h>

#include "tests/emulator/fs/register_bench.hpp"
#include "tests/support/case_name.hpp"
#include "tests/support/local_moment.hpp"

namespace emubench {
namespace {

using orvanta::emulator::FsPhase;

struct Query {
    std::string request;
    std::string answer;  // the whole answer, as hexadecimal text
};

// Holds no register of its own: each case builds a new one in the test body, so no query sees what
// another has changed.
class FsQueries : public testing::TestWithParam<Query> {};

TEST_P(FsQueries, AnswerTheirLayout) {
    RegisterBench fs;
    EXPECT_EQ(hexOf(fs.run(GetParam().request)), GetParam().answer);
}

const std::string SERIAL = "39 39 39 39 30 37 38 39 30 30 30 31 32 33 34 35";

// Case names come from the first eight characters of the answer, such as "FF 66 00" and "FF 66
// 7E". GoogleTest needs unique names, so two queries with the same command and the same result
// code cannot stand in this list together.
INSTANTIATE_TEST_SUITE_P(
    Fresh, FsQueries,
    testing::Values(
        Query{"FF 02 " + PW, "FF 02 00 " + SERIAL},
        Query{"FF 03 " + PW, "FF 03 00 1E 0C 1F 1D 01"},
        Query{"FF 04 " + PW, "FF 04 00 66 6E 2D 65 6D 75 20 31 2E 32 20 20 20 20 20 20 01"},
        Query{"FF 3F " + PW, "FF 3F 00 00 00"},
        Query{"FF 40 " + PW, "FF 40 00 00 00 00 00 00"},
        Query{"FF 63 " + PW, "FF 63 00 90 D0 03 00 E8 03 00 00"},
        Query{"FF 74 " + PW, "FF 74 00 46 4E 2D 45 4D 55 4C 41 54 4F 52"},
        Query{"FF 75 " + PW, "FF 75 00 00 00 00 00 00 00 00 00"},
        Query{"FF 66 " + PW + "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "FF 66 00"},
        // Short requests and unknown passwords are the register's own refusals.
        Query{"FF 66 " + PW + "00 01 02", "FF 66 7E"},
        Query{"FF 01 63 00 00 00", "FF 01 4F"},
        Query{"FF 4C " + PW + "02", "FF 4C 08"},
        Query{"FF 0E " + PW + "01 FA 03", "FF 0E 00 FA 03 0C 00 37 37 30 30 30 30 30 30 30 30 20 20"},
        Query{"FF 0E " + PW + "01 34 12", "FF 0E 08"}),
    // The command and its result code, from the head of the answer.
    [](const auto& info) { return testsupport::caseName(info.param.answer.substr(0, 8)); });

TEST(FsStatus, ReportsPhaseDocumentSessionSerialAndLastDocument) {
    RegisterBench fs;
    Bytes a = fs.run("FF 01 " + PW);
    // After the three head bytes come five with the phase first and the document second, five of
    // date and time, sixteen of serial number and four of the last document's number. The offsets
    // used below follow from this: the serial starts at 3 + 5 + 5 = 13.
    ASSERT_EQ(a.size(), 3u + 5 + 5 + 16 + 4);
    EXPECT_EQ(hexOf(Bytes(a.begin(), a.begin() + 8)), "FF 01 00 03 00 00 00 00");
    EXPECT_EQ(hexOf(Bytes(a.begin() + 13, a.begin() + 29)), SERIAL);
    // A fresh register already has document 1, the registration report that FF 09 reads in a later
    // test.
    EXPECT_EQ(hexOf(Bytes(a.end() - 4, a.end())), "01 00 00 00");

    // Only the beginning of an opening is sent. With openSession() the document would be completed
    // and byte 4 could not show it.
    ASSERT_EQ(fs.result("FF 41 " + PW), 0);
    a = fs.run("FF 01 " + PW);
    EXPECT_EQ(a[4], 0x02);  // a session opening is being built

    // The phase is written straight into the state, so the test depends on no command that would
    // lead there.
    fs.state([](RegisterState& s) { s.fs.phase = FsPhase::PostFiscal; });
    EXPECT_EQ(fs.run("FF 01 " + PW)[3], 0x07);
}

TEST(FsStatus, DateTimeFollowsTheRegisterClock) {
    RegisterBench fs;
    fs.state([](RegisterState& s) {
        // 2030-06-15 12:34 local time, whatever today is.
        auto target = testsupport::localMoment(2030, 6, 15, 12, 34, 0);
        // The cast drops the fraction of a second, so the register's clock may stand just before
        // 12:34:00 when it is read.
        s.clockOffset = std::chrono::duration_cast<std::chrono::seconds>(target - std::chrono::system_clock::now());
    });
    Bytes a = fs.run("FF 01 " + PW);
    // Year, month, day and hour: 30, 6, 15, 12. The minute at offset 12 is left out because the
    // truncated offset may still give 33.
    EXPECT_EQ(hexOf(Bytes(a.begin() + 8, a.begin() + 12)), "1E 06 0F 0C");
}

TEST(FsStatus, RegistrationResultsHaveTheShortForm) {
    RegisterBench fs;
    Bytes last = fs.run("FF 09 " + PW);
    ASSERT_EQ(last.size(), 3u + 48);
    EXPECT_EQ(hexOf(Bytes(last.begin() + 8, last.begin() + 20)), "37 37 30 30 30 30 30 30 30 30 20 20");
    // The document number, 1, sits at offsets 43 to 46. The four bytes after it are not compared
    // with a fixed value, only between the two answers below.
    EXPECT_EQ(hexOf(Bytes(last.begin() + 43, last.begin() + 47)), "01 00 00 00");
    Bytes first = fs.run("FF 4C " + PW + "01");
    // Compared from the result byte on, because the command codes before it differ, 09 against 4C.
    EXPECT_EQ(Bytes(first.begin() + 2, first.end()), Bytes(last.begin() + 2, last.end()));
}

TEST(FsStatus, RandomSequenceChangesFromCallToCall) {
    RegisterBench fs;
    Bytes a = fs.run("FF 65 " + PW), b = fs.run("FF 65 " + PW);
    ASSERT_EQ(a.size(), 3u + 16);
    EXPECT_NE(a, b);
}

TEST(FsStatus, SessionParametersFollowTheSession) {
    RegisterBench fs;
    fs.openSession();
    EXPECT_EQ(hexOf(fs.run("FF 40 " + PW)), "FF 40 00 01 01 00 00 00");
    fs.closeSession();
    fs.openSession();
    EXPECT_EQ(hexOf(fs.run("FF 40 " + PW)), "FF 40 00 01 02 00 00 00");
    // Both session documents wait for the operator's ticket.
    EXPECT_EQ(hexOf(fs.run("FF 3F " + PW)), "FF 3F 00 03 00");
    Bytes x = fs.run("FF 39 " + PW);
    ASSERT_EQ(x.size(), 3u + 1 + 1 + 2 + 4 + 5);
    // 03 00 is the count and 02 00 00 the start of the four-byte number of the first waiting
    // document, which is 2 because the registration report took 1. The range stops before the date
    // and time, which change from run to run.
    EXPECT_EQ(hexOf(Bytes(x.begin() + 3, x.begin() + 10)), "02 00 03 00 02 00 00");
}

}  // namespace
}  // namespace emubench
