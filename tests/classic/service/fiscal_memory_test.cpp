// The fiscal memory of the older registers through the classic operations, against the
// emulated register: fiscalization and its strict number rule, the parameters read back, the
// memory's totals, last record and ranges, and the fiscal reports over dates and sessions.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/classic/service/operations_fixture.hpp"
#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;

// The seconds of that local day at the current local time of day.
std::time_t todayAt(int year, int month, int day) {
    // The register returns a bare date and the operations fill in the present time of day, so the
    // expected value is built the same way. Callers allow two seconds because the clock moves on
    // between the operation and this call.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::system_clock::to_time_t(
        testsupport::localMoment(year, month, day, local.tm_hour, local.tm_min, local.tm_sec));
}

// Starts from the last byte, the most significant: {0x34, 0x12} gives 0x12, then 0x1234. An empty
// input gives 0, and more than eight bytes would lose the top ones.
std::uint64_t littleEndian(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

class FiscalMemory : public OperationsTest {
protected:
    // Replaces the stored shifts with sessions 3, 4 and 5 of 5, 6 and 9 March 2021. The sums are
    // chosen so that each total shows which shifts went into it: 100 + 1 + 10 is 111.
    void closedShifts() {
        onRegister([](emu::RegisterState& s) {
            auto& shifts = s.books.fiscalMemory.shifts;
            shifts.clear();
            shifts.push_back({3, {5, 3, 21}, {100, 200, 300, 400}});
            shifts.push_back({4, {6, 3, 21}, {1, 2, 3, 4}});
            shifts.push_back({5, {9, 3, 21}, {10, 20, 30, 40}});
        });
    }
};

TEST_F(FiscalMemory, FiscalizationSendsBothNumbersAndWritesTheAnswer) {
    impl.INN.store("7707083893");
    // The leading zeros vanish on the wire, where the number is binary: the check below expects
    // 1012345.
    impl.RNM.store("0001012345");
    impl.NewPasswordTI.store(0x12345678);
    ASSERT_EQ(run("Fiscalization", &Impl::Fiscalization), 0) << impl.ResultCodeDescription.get();
    const auto sent = classic.device().requestsOf(0x65);
    ASSERT_EQ(sent.size(), 1U);
    // The two numbers follow the first four argument bytes: five bytes for RNM, then six for INN,
    // both lowest byte first.
    EXPECT_EQ(littleEndian(requestSlice(sent[0].request, kRequestArguments + 4, 5)), 1012345U);
    EXPECT_EQ(littleEndian(requestSlice(sent[0].request, kRequestArguments + 9, 6)), 7707083893U);
    // The expected values are read from the register after the call, so the test does not depend
    // on how many registrations it started with.
    const auto registrations = onRegister([](emu::RegisterState& s) { return s.status.registrations; });
    EXPECT_EQ(impl.RegistrationNumber.get(), registrations);
    EXPECT_EQ(impl.FreeRegistration.get(), onRegister([](emu::RegisterState& s) { return s.status.registrationsLeft; }));
    EXPECT_NEAR(static_cast<double>(impl.Date.get()), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST_F(FiscalMemory, FiscalizationTakesDigitsOnly) {
    struct Case {
        const char* inn;
        const char* rnm;
        const char* named;
    };
    // Signs and spaces are listed because the usual number parsers accept some of them. The 13 and
    // 15 digit values would fit in six bytes, so their refusal shows a digit limit separate from
    // the field's width. The last row has both numbers wrong and names INN, which is therefore
    // checked first.
    const Case cases[] = {
        {"12ab", "1", "INN"},
        {"+12", "1", "INN"},
        {" 12", "1", "INN"},
        {"12 ", "1", "INN"},
        {"", "1", "INN"},
        {"1234567890123", "1", "INN"},    // 13 digits
        {"123456789012345", "1", "INN"},  // 15 digits
        {"281474976710656", "1", "INN"},  // 2^48
        {"12", "-1", "RNM"},
        {"12", "1099511627776", "RNM"},  // 2^40
        {"12", "99999999999999999999999", "RNM"},
        {"12ab", "x", "INN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inn) + " / " + c.rnm);
        impl.INN.store(c.inn);
        impl.RNM.store(c.rnm);
        // Counted anew for each case, so a request sent by mistake is reported under the case that
        // caused it.
        const std::size_t before = sentCount();
        EXPECT_EQ(run("Fiscalization", &Impl::Fiscalization), -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), std::string("Invalid property ") + c.named);
        EXPECT_EQ(sentCount(), before);
    }
}

TEST_F(FiscalMemory, LargestNumbersAreSent) {
    // This is 2^48 - 1, which six bytes can hold, yet it is refused for its length. The largest
    // INN that passes is the twelve nines below.
    impl.INN.store("281474976710655");
    impl.RNM.store("1");
    EXPECT_EQ(run("Fiscalization", &Impl::Fiscalization), -9);  // fifteen digits
    impl.INN.store("999999999999");
    // Nineteen characters, but the value is 2^40 - 1, the most that five bytes hold. Leading zeros
    // do not count against RNM.
    impl.RNM.store("0000001099511627775");
    ASSERT_EQ(run("Fiscalization", &Impl::Fiscalization), 0) << impl.ResultCodeDescription.get();
    const auto sent = classic.device().requestsOf(0x65);
    // Exactly one request also proves that the refused first attempt sent nothing.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(littleEndian(requestSlice(sent[0].request, kRequestArguments + 4, 5)), 1099511627775U);
    EXPECT_EQ(littleEndian(requestSlice(sent[0].request, kRequestArguments + 9, 6)), 999999999999U);
}

TEST_F(FiscalMemory, ParametersComeBackWithoutLeadingZeros) {
    onRegister([](emu::RegisterState& s) {
        auto& all = s.books.fiscalMemory.fiscalizations;
        all.clear();
        emu::FiscalizationRecord r;
        // The top bit is set on purpose: the check below casts to 32 unsigned bits, so it holds
        // whether or not the property shows the value as negative.
        r.password = 0xFFFFFFF0;
        r.rnm = 1012345;
        // A zero number must come back as "0", not as an empty string.
        r.inn = 0;
        r.session = 17;
        r.date = {5, 3, 21};
        all.push_back(r);
    });
    // Registrations count from 1, so this selects the only record.
    impl.RegistrationNumber.store(1);
    ASSERT_EQ(run("GetFiscalizationParameters", &Impl::GetFiscalizationParameters), 0)
        << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.RNM.get(), "1012345");
    EXPECT_EQ(impl.INN.get(), "0");
    EXPECT_EQ(static_cast<std::uint32_t>(impl.NewPasswordTI.get()), 0xFFFFFFF0U);
    EXPECT_EQ(impl.SessionNumber.get(), 17);
    EXPECT_NEAR(static_cast<double>(impl.Date.get()), static_cast<double>(todayAt(2021, 3, 5)), 2.0);

    // One more than a byte can hold; it must be refused before sending, not cut down to 0.
    impl.RegistrationNumber.store(256);
    const std::size_t before = sentCount();
    EXPECT_EQ(run("GetFiscalizationParameters", &Impl::GetFiscalizationParameters), -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "Invalid property RegistrationNumber");
    EXPECT_EQ(sentCount(), before);
}

TEST_F(FiscalMemory, TotalsAndLastRecord) {
    closedShifts();
    impl.TypeOfSumOfEntriesFM.store(true);
    ASSERT_EQ(run("GetFMRecordsSum", &Impl::GetFMRecordsSum), 0) << impl.ResultCodeDescription.get();
    // The flag travels as the last byte of the request, 1 for true.
    EXPECT_EQ(classic.device().requestsOf(0x62).back().request.back(), 1);
    // Each sum adds one column over the three shifts, for example 200 + 2 + 20 = 222 for the
    // second.
    EXPECT_EQ(impl.Summ1.get(), 111);
    EXPECT_EQ(impl.Summ2.get(), 222);
    EXPECT_EQ(impl.Summ3.get(), 333);
    EXPECT_EQ(impl.Summ4.get(), 444);
    EXPECT_EQ(impl.OperatorNumber.get(), 30);

    ASSERT_EQ(run("GetLastFMRecordDate", &Impl::GetLastFMRecordDate), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(impl.TypeOfLastEntryFM.get());
    // The date is that of the last shift stored, session 5.
    EXPECT_NEAR(static_cast<double>(impl.Date.get()), static_cast<double>(todayAt(2021, 3, 9)), 2.0);
}

TEST_F(FiscalMemory, RangesAndReportsWriteTheFourRangeFields) {
    closedShifts();
    ASSERT_EQ(run("GetRangeDatesAndSessions", &Impl::GetRangeDatesAndSessions), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.FirstSessionNumber.get(), 3);
    EXPECT_EQ(impl.LastSessionNumber.get(), 5);
    EXPECT_NEAR(static_cast<double>(impl.FirstSessionDate.get()), static_cast<double>(todayAt(2021, 3, 5)), 2.0);
    EXPECT_NEAR(static_cast<double>(impl.LastSessionDate.get()), static_cast<double>(todayAt(2021, 3, 9)), 2.0);

    impl.ReportType.store(true);
    impl.FirstSessionNumber.store(4);
    impl.LastSessionNumber.store(4);
    ASSERT_EQ(run("FiscalReportForSessionRange", &Impl::FiscalReportForSessionRange), 0)
        << impl.ResultCodeDescription.get();
    // After the command come the password 30 in four bytes, the report type, and the two session
    // numbers in two bytes each, all lowest byte first.
    EXPECT_EQ(classic.device().requestsOf(0x67).back().request,
              (emu::Bytes{0x67, 30, 0, 0, 0, 1, 4, 0, 4, 0}));
    EXPECT_EQ(impl.FirstSessionNumber.get(), 4);
    EXPECT_EQ(impl.LastSessionNumber.get(), 4);

    impl.ReportType.store(false);
    // The times of day differ but only the days are sent. The range from 6 to 9 March leaves out
    // session 3 of 5 March and takes in sessions 4 and 5.
    impl.FirstSessionDate.store(std::chrono::system_clock::to_time_t(testsupport::localMoment(2021, 3, 6, 12, 0, 0)));
    impl.LastSessionDate.store(std::chrono::system_clock::to_time_t(testsupport::localMoment(2021, 3, 9, 23, 59, 0)));
    ASSERT_EQ(run("FiscalReportForDatesRange", &Impl::FiscalReportForDatesRange), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(classic.device().requestsOf(0x66).back().request,
              (emu::Bytes{0x66, 30, 0, 0, 0, 0, 6, 3, 21, 9, 3, 21}));
    EXPECT_EQ(impl.FirstSessionNumber.get(), 4);
    // The field held 4 from the previous report, so 5 proves that the report by dates writes the
    // session numbers back from the register's answer.
    EXPECT_EQ(impl.LastSessionNumber.get(), 5);
}

TEST_F(FiscalMemory, SessionRangeChecksTheLastSessionFirst) {
    // Both numbers are out of range: 70000 is above 65535, the limit of two bytes, and -1 is below
    // zero. The error names the last session; once that is corrected, the first is named.
    impl.LastSessionNumber.store(70000);
    impl.FirstSessionNumber.store(-1);
    const std::size_t before = sentCount();
    EXPECT_EQ(run("FiscalReportForSessionRange", &Impl::FiscalReportForSessionRange), -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "Invalid property LastSessionNumber");
    impl.LastSessionNumber.store(1);
    EXPECT_EQ(run("FiscalReportForSessionRange", &Impl::FiscalReportForSessionRange), -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "Invalid property FirstSessionNumber");
    // Covers both refused calls, since the count was taken before the first.
    EXPECT_EQ(sentCount(), before);
}

TEST_F(FiscalMemory, InitialisationGoesWithoutAPassword) {
    ASSERT_EQ(run("InitFM", &Impl::InitFM), 0) << impl.ResultCodeDescription.get();
    const auto sent = classic.device().requestsOf(0x61);
    ASSERT_EQ(sent.size(), 1U);
    // Compares the complete request, so any password or argument byte after the command would fail
    // the test.
    EXPECT_EQ(sent[0].request, (emu::Bytes{0x61}));
}

}  // namespace
}  // namespace orvanta::test
