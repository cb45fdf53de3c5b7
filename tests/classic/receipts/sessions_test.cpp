// Opening the day with the driver's stamp, the report family and the fiscal storage's steps,
// and the automatic opening before a receipt, against the emulated register in both framings.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "emulator/model/table_schema.hpp"
#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

// Drives the day-opening, report and receipt operations against an emulated register and judges
// them from three sides: the command codes in the journal, the register's own state and the log
// lines. The stamp's time is checked apart from the rest, by a parent test that starts a child
// process in another time zone. The other tests share a fixture that builds a new register for
// each test and framing. Faults are planted before the operation they are meant to hit. The
// captured log lines are shared between tests, so the fixture clears them first.
static const bool caught = testsupport::LogLines::catchAll();

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;

// The fault commands below spell the same codes as hexadecimal text, so a change here has to be
// made in those strings too.
constexpr std::uint16_t kWriteTable = 0x1E;
constexpr std::uint16_t kOpenSession = 0xE0;
constexpr std::uint16_t kShortState = 0x10;
// table 25, row 1, field 1
const Bytes kStampCell{25, 1, 0, 1};

// Built in the process's current language, so the log checks compare against the same wording
// whatever language the tests run in.
std::string textOf(std::int32_t code) { return errorText(code, currentLanguage()); }

// The codes of `all` that are among `wanted`, in order.
std::vector<std::uint16_t> only(const std::vector<std::uint16_t>& all, std::initializer_list<std::uint16_t> wanted) {
    // Repeats are kept, because the tests count polls and compare whole sequences: 10, 1E, 10, E0
    // filtered by 1E and E0 gives 1E, E0, and filtered by 10 gives 10, 10.
    std::vector<std::uint16_t> kept;
    for (auto code : all)
        if (std::find(wanted.begin(), wanted.end(), code) != wanted.end()) kept.push_back(code);
    return kept;
}

class Sessions : public ::testing::TestWithParam<emu::Framing> {
protected:
    // Without this, a warning logged by an earlier test could satisfy a contains() check here.
    void SetUp() override { testsupport::LogLines::clear(); }
    Impl& impl() { return classic.impl(); }
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    std::vector<std::uint16_t> codes() { return classic.device().codes(); }
    // Reads the cell straight from the register's model, so looking at the stamp adds no request
    // to the journal that the tests count.
    std::string stamp() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.settings.tables.text(25, 1, 1); });
    }
    bool dayOpen() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.books.shift.open; });
    }

    EmulatedClassic classic{GetParam()};
    CallbackRecorder recorder;
};

// The stamp's text and time are checked in a fresh process whose local time is far from UTC.
TEST(DriverStamp, DISABLED_ChildOpensTheDayUnderAForeignTimeZone) {
    const std::time_t before = std::time(nullptr);
    std::tm local{};
    localtime_r(&before, &local);
    // The test means something only when local time differs from UTC. If the zone were ignored, a
    // stamp written in local time would look the same as one in UTC and pass.
    ASSERT_EQ(local.tm_gmtoff, 10 * 3600) << "TZ is in force";

    // The parent test passes the framing through the environment, since a child process takes no
    // test parameter; any value other than v2 selects V1.
    EmulatedClassic classic(std::string(std::getenv("FRAMING")) == "v2" ? emu::Framing::V2 : emu::Framing::V1);
    ASSERT_EQ(classic.run("OpenSession", &Impl::OpenSession), 0);
    const auto codes = only(classic.device().codes(), {kWriteTable, kOpenSession});
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{kWriteTable, kOpenSession}));
    const auto writes = classic.device().requestsOf(kWriteTable);
    ASSERT_EQ(writes.size(), 1u);
    // Behind one code byte and four password bytes come the table, the row as two bytes with the
    // low one first, and the field: 25, then 1 and 0, then 1.
    EXPECT_EQ(requestSlice(writes[0].request, 5, 4), kStampCell);

    const std::string text = classic.emulator().model().with([](emu::RegisterState& s) { return s.settings.tables.text(25, 1, 1); });
    std::smatch parts;
    // The whole text must match, so nothing may follow the Z. The driver's version is part of the
    // pattern and has to change together with the stamped one.
    ASSERT_TRUE(std::regex_match(text, parts, std::regex(R"(orvanta 1\.6\.0\.419 (\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)Z)")))
        << text;
    std::tm utc{};
    // std::tm counts years from 1900 and months from 0, so a stamp of 2024-03 becomes 124 and 2.
    utc.tm_year = std::stoi(parts[1]) - 1900;
    utc.tm_mon = std::stoi(parts[2]) - 1;
    utc.tm_mday = std::stoi(parts[3]);
    utc.tm_hour = std::stoi(parts[4]);
    utc.tm_min = std::stoi(parts[5]);
    utc.tm_sec = std::stoi(parts[6]);
    // timegm reads the fields as UTC. A stamp in local time would be 36000 seconds off, far beyond
    // the 2 seconds allowed for the time the test itself takes.
    EXPECT_LE(std::abs(static_cast<long>(timegm(&utc) - std::time(nullptr))), 2L) << text;
}

TEST(DriverStamp, OpenSessionStampsTable25InUtcThenOpensTheDay) {
    for (const auto framing : {emu::Framing::V1, emu::Framing::V2}) {
        // The child's name carries DISABLED_, which keeps it out of an ordinary run, where the
        // time zone and FRAMING would not be set. The string must follow any renaming of that
        // test.
        const auto child = testsupport::runChildTest("DriverStamp.DISABLED_ChildOpensTheDayUnderAForeignTimeZone",
                                                     {{"TZ", "Asia/Vladivostok"}, {"FRAMING", emu::framingName(framing)}});
        EXPECT_TRUE(child.childTestPassed()) << emu::framingName(framing) << "\n" << child.describe();
    }
}

TEST_P(Sessions, AKindOneRegisterGetsNoStamp) {
    // The model is read when the object connects.
    classic.control("model kind1");
    classic.connect();
    ASSERT_EQ(run("OpenSession", &Impl::OpenSession), 0);
    // The filter also admits 0x2D and 0x2E, so a lone opening shows that neither of these was
    // sent, besides there being no table write.
    EXPECT_EQ(only(codes(), {0x2D, 0x2E, kWriteTable, kOpenSession}), std::vector<std::uint16_t>{kOpenSession});
    EXPECT_TRUE(dayOpen());
}

TEST_P(Sessions, ARefusedStampIsLoggedAndTheDayOpensAnyway) {
    // The code in a fault command is hexadecimal and the value decimal: the table write 0x1E is
    // answered with error 51.
    classic.control("fault result code=1E value=51");
    EXPECT_EQ(run("OpenSession", &Impl::OpenSession), 0);
    EXPECT_EQ(only(codes(), {kWriteTable, kOpenSession}), (std::vector<std::uint16_t>{kWriteTable, kOpenSession}));
    EXPECT_TRUE(testsupport::LogLines::contains('W', "unable to write driver info to tables: " + textOf(51)));
    EXPECT_TRUE(dayOpen());
    EXPECT_EQ(stamp(), "");
}

TEST_P(Sessions, ARegisterWithoutTheStampTableOpensTheDay) {
    // Cuts the built-in tables at the first mention of table 25, which drops that table and
    // whatever follows it. The marker must keep matching the schema's text, or nothing would be
    // cut.
    const std::string_view all = emu::BUILT_IN_TABLES;
    const auto without = emu::TableStore::parse(all.substr(0, all.find("table|25|")));
    classic.emulator().model().with([&](emu::RegisterState& s) { s.settings.tables = without; });
    EXPECT_EQ(run("OpenSession", &Impl::OpenSession), 0);
    EXPECT_TRUE(testsupport::LogLines::contains('W', "unable to write driver info to tables: " + textOf(93)));
    // Error 93 was logged although no write went out, so the stamp is given up at a step before
    // the write.
    EXPECT_TRUE(classic.device().requestsOf(kWriteTable).empty());
    EXPECT_TRUE(dayOpen());
}

TEST_P(Sessions, TheResultIsTheOpeningsWhenTheStampFails) {
    classic.control("fault result code=1E value=51");
    // The two faults carry different values, so the result tells which of the refusals reached the
    // caller: 115 from the opening, not 51 from the stamp.
    classic.control("fault result code=E0 value=115");
    EXPECT_EQ(run("OpenSession", &Impl::OpenSession), 115);
}

TEST_P(Sessions, FNOpenSessionIsOpenSession) {
    ASSERT_EQ(run("FNOpenSession", &Impl::FNOpenSession), 0);
    EXPECT_EQ(only(codes(), {kWriteTable, kOpenSession}), (std::vector<std::uint16_t>{kWriteTable, kOpenSession}));
    EXPECT_EQ(impl().OperatorNumber.get(), 30);
    EXPECT_TRUE(dayOpen());
}

// Each report sends its code; a refusal returns the register's code and leaves the operator
// untouched. FNCloseSession runs PrintReportWithCleaning itself.
TEST_P(Sessions, TheReportFamily) {
    struct Report {
        const char* name;
        void (Impl::*operation)();
        std::uint16_t code;
    } reports[] = {{"PrintReportWithCleaning", &Impl::PrintReportWithCleaning, 0x41},
                   {"PrintReportWithoutCleaning", &Impl::PrintReportWithoutCleaning, 0x40},
                   {"PrintDepartmentReport", &Impl::PrintDepartmentReport, 0x42},
                   {"PrintTaxReport", &Impl::PrintTaxReport, 0x43},
                   {"PrintCashierReport", &Impl::PrintCashierReport, 0x44},
                   {"PrintOperationReg", &Impl::PrintOperationReg, 0x2C},
                   {"PrintZReportInBuffer", &Impl::PrintZReportInBuffer, 0xC6},
                   {"PrintZReportFromBuffer", &Impl::PrintZReportFromBuffer, 0xC7}};
    recorder.attach(impl());
    for (const auto& report : reports) {
        SCOPED_TRACE(report.name);
        classic.control("clear");
        // The journal keeps growing over the loop, so the report is recognised by the count rising
        // by one rather than by a total.
        const auto before = classic.device().requestsOf(report.code).size();
        // The closing reports need an open day, and close it.
        if (!dayOpen()) {
            ASSERT_EQ(run("OpenSession", &Impl::OpenSession), 0);
        }
        // A value other than the expected 30 is set first, so that finding 30 afterwards proves
        // the operation wrote it.
        impl().OperatorNumber.set(5);
        ASSERT_EQ(run(report.name, report.operation), 0);
        EXPECT_EQ(impl().OperatorNumber.get(), 30);
        EXPECT_EQ(classic.device().requestsOf(report.code).size(), before + 1);

        classic.control(fmt::format("fault result code={:X} value=115", report.code));
        impl().OperatorNumber.set(5);
        // Cleared after the test's own set of OperatorNumber, so that the names checked below come
        // from the refused report alone.
        recorder.clear();
        EXPECT_EQ(run(report.name, report.operation), 115);
        EXPECT_EQ(impl().OperatorNumber.get(), 5);
        for (const auto& name : recorder.names(CallbackRecorder::Kind::Touched)) EXPECT_NE(name, "OperatorNumber");
    }
}

TEST_P(Sessions, TheFiscalStorageStepsWriteOnlyTheResult) {
    struct Step {
        const char* name;
        void (Impl::*operation)();
        std::uint16_t code;
    } steps[] = {{"FNBeginOpenSession", &Impl::FNBeginOpenSession, 0xFF41},
                 {"FNBeginCloseSession", &Impl::FNBeginCloseSession, 0xFF42},
                 {"InterruptFullReport", &Impl::InterruptFullReport, 0x68}};
    recorder.attach(impl());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        recorder.clear();
        // A planted result of 0 makes the register answer with success, so these steps need no
        // fiscal storage document to be prepared.
        classic.control(fmt::format("fault result code={:X} value=0", step.code));
        EXPECT_EQ(run(step.name, step.operation), 0);
        EXPECT_EQ(classic.device().requestsOf(step.code).size(), 1u);
        auto touched = recorder.names(CallbackRecorder::Kind::Touched);
        // Sorted and stripped of repeats, because the check is about which properties are touched,
        // not how often or in what order.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        EXPECT_EQ(touched, (std::vector<std::string>{"ResultCode", "ResultCodeDescription"}));

        classic.control(fmt::format("fault result code={:X} value=115", step.code));
        EXPECT_EQ(run(step.name, step.operation), 115);
    }
}

// With AutoOpenSession on and the day closed, a sale first opens the day (stamp included) and
// waits until the opening is printed.
TEST_P(Sessions, ASaleOnAClosedDayOpensItFirst) {
    impl().AutoOpenSession.store(true);
    impl().Quantity.store(1);
    impl().Price.store(100);
    impl().Department.store(1);
    impl().WaitForPrintingDelay.store(10);
    // Keeps the register busy printing for two polls after the opening, so that the sale has
    // something to wait for.
    classic.control("print-polls 2");
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    const auto seen = only(codes(), {kShortState, kWriteTable, kOpenSession, 0x80});
    // Guards the indexing and the iterator range below, which skip three entries at the front and
    // one at the back.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], kShortState);
    EXPECT_EQ(seen[1], kWriteTable);
    EXPECT_EQ(seen[2], kOpenSession);
    EXPECT_EQ(seen.back(), 0x80);
    // Counts state requests strictly between the opening and the sale. In 10, 1E, E0, 10, 10, 10,
    // 80 the first one, which precedes the stamp, is left out and three remain.
    const auto polls = std::count(seen.begin() + 3, seen.end() - 1, kShortState);
    EXPECT_GE(polls, 3) << "the busy polls and the one that saw the opening printed";
    EXPECT_TRUE(testsupport::LogLines::contains('D', "OpenSession because of AutoOpenSession is true"));
}

TEST_P(Sessions, AnOpenDayIsLeftAlone) {
    ASSERT_EQ(run("OpenSession", &Impl::OpenSession), 0);
    impl().AutoOpenSession.store(true);
    impl().Quantity.store(1);
    impl().Department.store(1);
    // Taken after the explicit opening, so the sale must leave this count unchanged even with
    // AutoOpenSession on.
    const auto openings = classic.device().requestsOf(kOpenSession).size();
    ASSERT_EQ(run("Sale", &Impl::Sale), 0);
    EXPECT_EQ(classic.device().requestsOf(kOpenSession).size(), openings);
}

TEST_P(Sessions, ARegisterWithoutTheOpeningCommandIsLetThrough) {
    impl().AutoOpenSession.store(true);
    impl().CheckType.store(0);
    // Result 55 from the opening is taken as a missing command: it is logged as a warning and the
    // receipt goes on, whereas 115 in the next test ends the operation.
    classic.control("fault result code=E0 value=55");
    // The register then refuses the receipt itself, on a day it never opened.
    const int result = run("OpenCheck", &Impl::OpenCheck);
    // The caller sees the answer to the receipt command 0x8D, which was really sent, and not the
    // 55 of the skipped opening.
    EXPECT_NE(result, 55);
    EXPECT_EQ(classic.device().requestsOf(0x8D).size(), 1u);
    EXPECT_TRUE(testsupport::LogLines::contains('W', "OpenSession is not supported"));
}

TEST_P(Sessions, AFailedAutomaticOpeningEndsTheReceiptOperation) {
    impl().AutoOpenSession.store(true);
    classic.control("fault result code=E0 value=115");
    EXPECT_EQ(run("Buy", &Impl::Buy), 115);
    // The purchase command itself must not go out once the opening has failed, or the register
    // would be asked for a receipt on a closed day.
    EXPECT_TRUE(classic.device().requestsOf(0x81).empty());
    EXPECT_TRUE(testsupport::LogLines::contains('E', "auto OpenSession failed"));
}

INSTANTIATE_TEST_SUITE_P(Framings, Sessions, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
