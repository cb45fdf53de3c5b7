// The register's clock, the way out of a blocking mode and the service resets through the
// classic operations, against the emulated register: local calendar bytes in two zones, the
// dates the register cannot hold, ResetECR over each mode it acts on, and the resets that go
// without a password.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/classic/service/operations_fixture.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The parts are read as local time, so the clock test calls this only after its ZoneScope is in
// place. Called earlier, the same parts would give the seconds of another moment.
std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
    return std::chrono::system_clock::to_time_t(testsupport::localMoment(year, month, day, hour, minute, second));
}

// The zone of this test program for the life of one object, then back to the pinned one.
class ZoneScope {
public:
    // TZ must already be set, since the old value is copied into a string. The copy is made before
    // setenv because the pointer from getenv may not survive a change to the environment.
    explicit ZoneScope(const char* zone) : previous_(std::getenv("TZ")) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // tzset has to follow setenv here as well: localtime_r is not required to look at TZ again by
    // itself.
    ~ZoneScope() {
        ::setenv("TZ", previous_.c_str(), 1);
        ::tzset();
    }

private:
    std::string previous_;
};

// Commands of the register's own status polls, which ResetECR sends between its actions.
bool isPoll(std::uint16_t code) { return code == 0x10 || code == 0xD1; }

class Service : public OperationsTest {
protected:
    // Drops everything before kRequestArguments and keeps one entry per request, in sending order.
    // A match against a single element therefore also proves that the command went out exactly
    // once.
    std::vector<emu::Bytes> argumentsOf(std::uint16_t code) {
        std::vector<emu::Bytes> found;
        for (const auto& r : classic.device().requestsOf(code))
            found.push_back(requestSlice(r.request, kRequestArguments, r.request.size() - kRequestArguments));
        return found;
    }
    // What ResetECR sent besides its polls.
    std::vector<std::uint16_t> actions() {
        std::vector<std::uint16_t> found;
        for (std::uint16_t code : classic.device().codes())
            if (!isPoll(code)) found.push_back(code);
        return found;
    }

    // Replaces any SetUp of the base fixture without calling it.
    void SetUp() override { impl.WaitForPrintingDelay.store(10); }
};

// 01:30 on 29 February is still 28 February in UTC in both zones: the bytes are the local day.
TEST_F(Service, ClockBytesAreTheLocalCalendar) {
    for (const char* zone : {"Europe/Moscow", "Asia/Vladivostok"}) {
        SCOPED_TRACE(zone);
        const ZoneScope scope(zone);
        // Moves the start of the inspected requests to the journal's present end. Without it the
        // second zone would also see the first zone's commands, and the single-element matches
        // below would fail.
        classic.device().startAt(classic.journal());
        // In Moscow (UTC+3) this is 22:30:05 UTC on 28 February, in Vladivostok (UTC+10) 15:30:05
        // UTC on 28 February. A conversion through UTC would send day 28 and the wrong hour.
        const std::int64_t moment = localSeconds(2024, 2, 29, 1, 30, 5);
        impl.Date.store(moment);
        impl.Time.store(moment);
        ASSERT_EQ(run("SetDate", &Impl::SetDate), 0) << impl.ResultCodeDescription.get();
        ASSERT_EQ(run("SetTime", &Impl::SetTime), 0) << impl.ResultCodeDescription.get();
        ASSERT_EQ(run("ConfirmDate", &Impl::ConfirmDate), 0) << impl.ResultCodeDescription.get();
        // The order is day, month, year less 2000, so 2024 goes as 24. ConfirmDate repeats the
        // same three bytes under its own command.
        EXPECT_THAT(argumentsOf(0x22), ElementsAre(emu::Bytes{29, 2, 24}));
        EXPECT_THAT(argumentsOf(0x21), ElementsAre(emu::Bytes{1, 30, 5}));
        EXPECT_THAT(argumentsOf(0x23), ElementsAre(emu::Bytes{29, 2, 24}));
    }
}

// The register keeps the year in one byte from 2000; a count of seconds beyond the clock's
// reach is refused too, for the time of day as well.
TEST_F(Service, DatesTheRegisterCannotHoldAreRefusedBeforeSending) {
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    constexpr auto kSmallest = std::numeric_limits<std::int64_t>::min();
    // The year byte covers 2000 to 2255: 1999 would need -1 and 2256 would need 256. The value
    // -86400 falls in 1969, and the two extremes cannot be turned into a clock time at all.
    const std::int64_t dates[] = {-86400, localSeconds(1999, 12, 31, 12, 0, 0), localSeconds(2256, 1, 1, 12, 0, 0),
                                  kLargest, kSmallest};
    const std::size_t before = sentCount();
    for (const std::int64_t date : dates) {
        SCOPED_TRACE(date);
        impl.Date.store(date);
        EXPECT_EQ(run("SetDate", &Impl::SetDate), -9);
        EXPECT_EQ(run("ConfirmDate", &Impl::ConfirmDate), -9);
    }
    // The last value is 922337203686, the first count of seconds that overflows 64 bits when
    // multiplied by 10,000,000. It catches a range check that only refuses the extremes.
    for (const std::int64_t time : {kLargest, kSmallest, kLargest / 10'000'000 + 1}) {
        SCOPED_TRACE(time);
        impl.Time.store(time);
        EXPECT_EQ(run("SetTime", &Impl::SetTime), -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), "Invalid property Time");
    }
    // Compared after both loops, so a single request from any of the refused calls would show
    // here.
    EXPECT_EQ(sentCount(), before);
}

TEST_F(Service, ResetsWithoutPassword) {
    // Moves three settings off their initial values first; otherwise a reset that did nothing
    // would pass.
    onRegister([](emu::RegisterState& s) {
        s.settings.ports.at(1) = {1, 2};
        s.settings.pointPosition = 1;
        s.settings.tables.set(9, 1, 1, {0x2A});
    });
    ASSERT_EQ(run("ResetSettings", &Impl::ResetSettings), 0) << impl.ResultCodeDescription.get();
    // Matches the whole request, not a slice: the command byte is all that is sent.
    EXPECT_THAT(classic.device().requestsOf(0x16).at(0).request, ElementsAre(0x16));
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.ports.at(1).baudCode; }),
              emu::PortSettings{}.baudCode);
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.pointPosition; }), 0);
    // The value after the reset is read, not assumed, and then serves as the expected result of
    // InitTable below. The check against 0x2A proves that the reset really changed the cell.
    const auto initial = onRegister([](emu::RegisterState& s) { return s.settings.tables.number(9, 1, 1); });
    EXPECT_NE(initial, 0x2AU);

    onRegister([](emu::RegisterState& s) { s.settings.tables.set(9, 1, 1, {0x2A}); });
    ASSERT_EQ(run("InitTable", &Impl::InitTable), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.tables.number(9, 1, 1); }), initial);
    // Unlike the one-byte 0x16 request, table initialisation does carry a password, here 30.
    EXPECT_EQ(requestPassword(classic.device().requestsOf(0x24).at(0).request), 30U);
}

TEST_F(Service, InitTableFailureIsTheRegisters) {
    // The code in the fault line is hexadecimal, matching command 0x24, while the value is decimal
    // and comes back unchanged as the result.
    classic.control("fault result code=24 value=80");
    EXPECT_EQ(run("InitTable", &Impl::InitTable), 80);
}

// The day is opened first; the register refuses the clearing of an open day, and the day
// stays open.
TEST_F(Service, ResetSummaryOpensTheDayFirst) {
    impl.AutoOpenSession.store(true);
    EXPECT_EQ(run("ResetSummary", &Impl::ResetSummary), 60);  // the day is open
    const auto codes = classic.device().codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 0x10);
    // Each search finds the first occurrence, and both are asserted to exist before their
    // positions are compared, since a missing command would give end() and make the order
    // meaningless.
    const auto opening = std::find(codes.begin(), codes.end(), 0xE0);
    const auto clearing = std::find(codes.begin(), codes.end(), 0x27);
    ASSERT_NE(opening, codes.end());
    ASSERT_NE(clearing, codes.end());
    EXPECT_LT(opening, clearing);
    EXPECT_TRUE(onRegister([](emu::RegisterState& s) { return s.books.shift.open; }));

    impl.AutoOpenSession.store(false);
    // The first half left the day open, so it is closed by hand. syncMode must follow the edit to
    // bring the register's mode in line with its books.
    onRegister([](emu::RegisterState& s) {
        s.books.shift.open = false;
        emu::syncMode(s);
    });
    classic.device().startAt(classic.journal());
    EXPECT_EQ(run("ResetSummary", &Impl::ResetSummary), 0) << impl.ResultCodeDescription.get();
    // With automatic opening off, the clearing is the only command: neither the status poll nor
    // the opening is sent.
    EXPECT_THAT(classic.device().codes(), ElementsAre(0x27));
}

TEST_F(Service, RebootReportsWhatTheLinkGave) {
    ASSERT_EQ(run("RebootKKT", &Impl::RebootKKT), 0) << impl.ResultCodeDescription.get();
    // Four zero bytes stand where a password would be.
    EXPECT_THAT(classic.device().requestsOf(0xFEF3).at(0).request, ElementsAre(0xFE, 0xF3, 0, 0, 0, 0));
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.settings.reboots; }), 1U);

    // Connects again before arming the fault, so the -1 below comes from the link closing in the
    // middle of the answer.
    classic.connect();
    classic.control("fault close-mid-answer code=FEF3");
    EXPECT_EQ(run("RebootKKT", &Impl::RebootKKT), -1);
}

// One row of the ResetECR test: enter edits the register's state, action is the one command
// expected besides polls, and idle is the ECRMode expected at the end.
struct BlockingMode {
    const char* name;
    void (*enter)(emu::RegisterState&);
    std::uint16_t action;
    std::int32_t idle;
};

// Changes the books only; the caller has to run syncMode afterwards.
void openShift(emu::RegisterState& s) {
    s.books.shift.open = true;
    s.books.shift.openedAt = emu::registerNow(s);
}

// OpenReceipt is the row that opens a day, and cancelling the receipt leaves that day open, so it
// ends in mode 2 where the others end in 4.
const BlockingMode kBlockingModes[] = {
    {"DataOutput", [](emu::RegisterState& s) { s.books.dump = emu::Dump{1, 0, 4}; }, 0x03, 4},
    {"DateUnconfirmed", [](emu::RegisterState& s) { s.settings.pendingDate = emu::registerDate(s); }, 0x23, 4},
    {"OpenReceipt",
     [](emu::RegisterState& s) {
         openShift(s);
         s.books.receipt = emu::Receipt{};
         s.books.receipt->operatorNumber = 30;
     },
     0x88, 2},
    {"TestRun", [](emu::RegisterState& s) { s.settings.selfTestMinutes = 5; }, 0x2B, 4},
};

TEST_F(Service, ResetEcrActsOnceOnEachBlockingModeAndEndsIdle) {
    for (const BlockingMode& mode : kBlockingModes) {
        SCOPED_TRACE(mode.name);
        onRegister([&](emu::RegisterState& s) {
            mode.enter(s);
            emu::syncMode(s);
        });
        // The DateUnconfirmed row is resolved by command 0x23, which takes its day from this
        // property, so it must match the pending date, the register's own.
        impl.Date.store(std::time(nullptr));
        // Cleared on each pass so that a mode left by the previous row cannot satisfy the check.
        impl.ECRMode.set(0);
        impl.productCodeSent = true;
        classic.device().startAt(classic.journal());
        ASSERT_EQ(run("ResetECR", &Impl::ResetECR), 0) << impl.ResultCodeDescription.get();
        EXPECT_THAT(actions(), ElementsAre(mode.action));
        EXPECT_EQ(impl.ECRMode.get(), mode.idle);
        // Only the row that cancels a receipt (0x88) clears the flag; the other ways out leave it
        // set.
        EXPECT_EQ(impl.productCodeSent, mode.action != 0x88);
        // Closes the day that OpenReceipt leaves behind; TestRun comes next and expects mode 4.
        onRegister([](emu::RegisterState& s) {
            s.books.shift.open = false;
            emu::syncMode(s);
        });
    }
}

TEST_F(Service, ResetEcrWaitsOutTheRegistersOwnPrinting) {
    // Three answers report mode 12 before one reports 4. ResetECR has to keep polling through them
    // without sending any action.
    classic.control("status-script 12,0 12,0 12,0 4,0");
    ASSERT_EQ(run("ResetECR", &Impl::ResetECR), 0) << impl.ResultCodeDescription.get();
    EXPECT_THAT(actions(), IsEmpty());
    EXPECT_EQ(impl.ECRMode.get(), 4);
}

TEST_F(Service, ResetEcrGivesUpAfterTenAttempts) {
    // The single entry keeps being answered, so the mode never clears. 27 is 0x1B, and ECRMode
    // ends as 11, its low four bits.
    classic.control("status-script 27,0");
    EXPECT_EQ(run("ResetECR", &Impl::ResetECR), -35);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "Unable to reset KKM");
    EXPECT_THAT(actions(), IsEmpty());
    EXPECT_EQ(impl.ECRMode.get(), 11);
    // A lower bound, because polls outside the ten attempts would be counted too.
    EXPECT_GE(classic.device().requestsOf(0x10).size(), 10U);
}

TEST_F(Service, ResetEcrOverALostLinkEndsAfterTheConnectionTimeout) {
    impl.ConnectionTimeout.store(300);
    // The sticky fault breaks every status poll, not just the first, so retrying cannot succeed
    // before the timeout.
    classic.control("fault close-mid-answer code=10 sticky");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("ResetECR", &Impl::ResetECR), -1);
    // Only the lower bound of 300 ms is checked, on the steady clock, which changes to the system
    // time do not affect.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace orvanta::test
