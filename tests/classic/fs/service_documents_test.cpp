// The fiscal storage's service documents through the classic operations, against the emulated
// register over both framings: registration reports with a requisite of the open document, the
// calculation report, closing the fiscal mode, cancelling and resetting, and the correction
// receipts of both kinds. Every check fails before anything reaches the register.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Kind = CallbackRecorder::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the operations that write service documents and compares three sides: the properties
// written, the requests sent and the document that the emulated storage ends up with. The usual
// path is to seed the register's state, run a Begin operation, set properties and run the matching
// Build, after which the last stored document must agree with the number and sign in the
// properties. A table of bad values covers the checks made before sending. The tests share one
// fixture, whose run() clears the recorder first, so the written names belong to the latest
// operation alone.
std::vector<std::string> written(const CallbackRecorder& recorder) {
    std::vector<std::string> names;
    // Connected is dropped along with the result, so that the lists compared below hold an
    // operation's own properties.
    for (auto& name : recorder.names(Kind::Touched))
        if (name != "ResultCode" && name != "ResultCodeDescription" && name != "Connected") names.push_back(name);
    return names;
}

// The requisite FNSendTag builds from tag 1187 (the place of settlement), "Shop 1".
const emu::Bytes kPlaceRequisite{0xA3, 0x04, 0x06, 0x00, 'S', 'h', 'o', 'p', ' ', '1'};

class ServiceDocuments : public testing::TestWithParam<emu::Framing> {
protected:
    template <class F>
    auto onRegister(F&& f) {
        // The plain auto return type drops references, so callers get a copy of what the function
        // returns and no handle into the emulator's state.
        return classic.emulator().model().with(std::forward<F>(f));
    }
    int run(const char* name, void (Impl::*operation)()) {
        // Forgets the names recorded so far, including those from setting properties between two
        // operations.
        recorder.clear();
        return classic.run(name, operation);
    }
    std::size_t sentCount() { return classic.device().requests().size(); }
    // Returns a copy, so a document fetched after one build stays as it was when the next build
    // adds another. It relies on the last document number having an entry.
    emu::FsDocument lastDocument() {
        return onRegister([](emu::RegisterState& s) { return s.fs.documents.at(s.fs.lastDocumentNumber); });
    }
    void expectSignedAs(const emu::FsDocument& doc) {
        EXPECT_EQ(impl.DocumentNumber.get(), static_cast<std::int32_t>(doc.number));
        // The number property is a signed 32-bit value, the text is the sign as it is. A sign of
        // 4294967295 would read -1 in FiscalSign and 4294967295 in FiscalSignAsString.
        EXPECT_EQ(impl.FiscalSign.get(), static_cast<std::int32_t>(doc.fiscalSign));
        EXPECT_EQ(impl.FiscalSignAsString.get(), std::to_string(doc.fiscalSign));
    }
    // A set of values that passes the property checks of both registration builds. Tests start
    // from it and then spoil or replace single values.
    void registrationProperties() {
        impl.WorkMode.store(1);
        impl.TaxType.store(1);
        impl.INN.store("7700000000");
        impl.KKTRegistrationNumber.store("0000000001012345");
    }

    // Has to come before impl, which is a reference taken from it during construction.
    EmulatedClassic classic{GetParam()};
    Impl& impl = classic.impl();
    CallbackRecorder recorder;

    void SetUp() override { recorder.attach(impl); }
};

TEST_P(ServiceDocuments, RegistrationReportHoldsTheRequisiteSentWhileItWasOpen) {
    // The storage is put back into its setup phase for a first registration. The re-registration
    // test below leaves the phase as the emulator starts it.
    onRegister([](emu::RegisterState& s) { s.fs.phase = emu::FsPhase::Setup; });
    ASSERT_EQ(run("FNBeginRegistrationReport", &Impl::FNBeginRegistrationReport), 0) << impl.ResultCodeDescription.get();
    // Opening the report writes no property; number and sign first appear with the build.
    EXPECT_THAT(written(recorder), ElementsAre());
    impl.TagNumber.store(1187);
    impl.TagType.store(7);
    impl.TagValueStr.store("Shop 1");
    // The tag has to go out between Begin and Build, while the report is open, to become part of
    // the document.
    ASSERT_EQ(run("FNSendTag", &Impl::FNSendTag), 0) << impl.ResultCodeDescription.get();
    registrationProperties();

    ASSERT_EQ(run("FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport), 0) << impl.ResultCodeDescription.get();
    const emu::FsDocument doc = lastDocument();
    EXPECT_EQ(doc.type, emu::fs_doc::REGISTRATION);
    // Short texts are filled up with blanks to the width of their field: the INN to 12 characters,
    // the registration number on the next line to 20.
    EXPECT_EQ(doc.registration.inn, "7700000000  ");
    EXPECT_EQ(doc.registration.rnm, "0000000001012345    ");
    // Searches for the ten bytes anywhere in the document, so the test does not depend on which
    // requisites the register puts around them.
    EXPECT_NE(std::search(doc.tlv.begin(), doc.tlv.end(), kPlaceRequisite.begin(), kPlaceRequisite.end()), doc.tlv.end());
    expectSignedAs(doc);
    EXPECT_THAT(written(recorder), ElementsAre("DocumentNumber", "FiscalSign", "FiscalSignAsString"));
}

TEST_P(ServiceDocuments, ReregistrationReportSendsItsReason) {
    impl.RegistrationReasonCode.store(4);
    registrationProperties();
    ASSERT_EQ(run("FNBeginRegistrationReport", &Impl::FNBeginRegistrationReport), 0) << impl.ResultCodeDescription.get();
    ASSERT_EQ(run("FNBuildReregistrationReport", &Impl::FNBuildReregistrationReport), 0)
        << impl.ResultCodeDescription.get();
    const emu::FsDocument doc = lastDocument();
    EXPECT_EQ(doc.type, emu::fs_doc::REREGISTRATION);
    // The reason code is what the re-registration build sends beyond the properties it shares with
    // the registration.
    EXPECT_EQ(doc.registration.reason, 4);
    expectSignedAs(doc);
}

// The texts are measured as the register gets them: twelve Cyrillic letters are 24 bytes of
// UTF-8 but twelve of Windows-1251, and fit the taxpayer field.
TEST_P(ServiceDocuments, RegistrationTextsAreMeasuredAfterConversion) {
    registrationProperties();
    impl.INN.store("ЖЖЖЖЖЖЖЖЖЖЖЖ");
    // The report was not opened and the text is no real INN, so the register may well refuse. What
    // counts is that the result is not -9, the code of a failed property check.
    EXPECT_NE(run("FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport), -9);
    const auto sent = classic.device().requestsOf(0xFF06);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].request.at(6), 0xC6);  // Ж, after the code and the password
    // Offset 17 is 6 + 11, the twelfth letter, so the whole text went out at one byte a letter.
    EXPECT_EQ(sent[0].request.at(17), 0xC6);
}

struct Refusal {
    const char* name;
    void (Impl::*operation)();
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*prepare)(Impl&);
    const char* named;
};

// Each row sets several bad values; the first check of the operation's order names the
// failure, and the register hears nothing.
const Refusal kRefusals[] = {
    {"FNBeginRegistrationReport", &Impl::FNBeginRegistrationReport, [](Impl& i) { i.ReportTypeInt.store(256); },
     "ReportTypeInt"},
    {"FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport,
     [](Impl& i) {
         // All three values are bad here. The following rows take away the first bad one in turn,
         // which shows the order WorkMode, TaxType, INN, KKTRegistrationNumber.
         i.WorkMode.store(300);
         i.TaxType.store(300);
         i.INN.store("1234567890123");
     },
     "WorkMode"},
    {"FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport,
     [](Impl& i) {
         i.TaxType.store(-1);
         i.INN.store("1234567890123");
     },
     "TaxType"},
    {"FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport,
     [](Impl& i) {
         // One character over in both texts: 13 where 12 fit and 21 where 20 fit.
         i.INN.store("1234567890123");
         i.KKTRegistrationNumber.store(std::string(21, '1'));
     },
     "INN"},
    {"FNBuildRegistrationReport", &Impl::FNBuildRegistrationReport,
     [](Impl& i) { i.KKTRegistrationNumber.store(std::string(21, '1')); }, "KKTRegistrationNumber"},
    {"FNBuildReregistrationReport", &Impl::FNBuildReregistrationReport,
     [](Impl& i) {
         // The reason is checked ahead of the values shared with the plain registration, hence its
         // name and not WorkMode.
         i.RegistrationReasonCode.store(256);
         i.WorkMode.store(256);
     },
     "RegistrationReasonCode"},
    {"FNBuildReregistrationReport", &Impl::FNBuildReregistrationReport,
     [](Impl& i) { i.KKTRegistrationNumber.store(std::string(21, '1')); }, "KKTRegistrationNumber"},
    {"FNResetState", &Impl::FNResetState, [](Impl& i) { i.RequestType.store(-1); }, "RequestType"},
    {"FNOpenCheckCorrection", &Impl::FNOpenCheckCorrection, [](Impl& i) { i.CheckType.store(300); }, "CheckType"},
    {"FNBuildCorrectionReceipt", &Impl::FNBuildCorrectionReceipt,
     [](Impl& i) {
         i.CheckType.store(300);
         // Also out of range, by one above the largest amount, but CheckType is checked first.
         i.Summ1.store(10'000'000'000);
     },
     "CheckType"},
    {"FNBuildCorrectionReceipt", &Impl::FNBuildCorrectionReceipt, [](Impl& i) { i.Summ1.store(-1); }, "Summ1"},
    {"FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2,
     [](Impl& i) {
         i.TaxType.store(256);
         i.CorrectionType.store(2);
     },
     "TaxType"},
    {"FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2,
     [](Impl& i) {
         // Together with the row above and the one below, this gives the order for the second
         // correction: TaxType, CorrectionType, then the sums.
         i.CorrectionType.store(2);
         i.Summ1.store(-1);
     },
     "CorrectionType"},
    {"FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2,
     [](Impl& i) {
         i.Summ2.store(-1);
         // Summ5 is named although Summ2 is bad as well, so the sums are not checked in the order
         // of their numbers.
         i.Summ5.store(10'000'000'000);
     },
     "Summ5"},
};

TEST_P(ServiceDocuments, FirstFailedCheckIsNamedAndNothingIsSent) {
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.named);
        // The rows share one Impl, so good values are restored before each of them; otherwise a
        // bad value from an earlier row could be the one that gets named.
        impl.ReportTypeInt.store(0);
        impl.RequestType.store(0);
        impl.CheckType.store(1);
        // A known sign is needed here, because FNBuildCorrectionReceipt2 also refuses an unknown
        // one with -9, but under a different message.
        impl.CalculationSign.store(1);
        impl.CorrectionType.store(0);
        impl.RegistrationReasonCode.store(1);
        // These three are the sums that the table spoils.
        for (auto* sum : {&impl.Summ1, &impl.Summ2, &impl.Summ5}) sum->store(0);
        registrationProperties();
        // Must follow the good values, which would otherwise overwrite the bad ones.
        refusal.prepare(impl);
        const std::size_t before = sentCount();
        EXPECT_EQ(run(refusal.name, refusal.operation), -9) << refusal.name;
        EXPECT_EQ(impl.ResultCodeDescription.get(), std::string("Invalid property ") + refusal.named) << refusal.name;
        EXPECT_EQ(sentCount(), before) << refusal.name;
    }
}

// 9999999999 is the largest amount a correction takes.
TEST_P(ServiceDocuments, LargestCorrectionAmountPassesTheCheck) {
    impl.CalculationSign.store(1);
    impl.Summ5.store(9'999'999'999);
    // Whether the register accepts a correction that was never opened is left aside. The one
    // request with code 0xFF4A shows that the amount got past the property check.
    EXPECT_NE(run("FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2), -9)
        << impl.ResultCodeDescription.get();
    EXPECT_EQ(classic.device().requestsOf(0xFF4A).size(), 1U);
}

TEST_P(ServiceDocuments, CalculationReportWritesTheFirstUnconfirmedDate) {
    onRegister([](emu::RegisterState& s) {
        auto& doc = s.fs.documents[7];
        doc.number = 7;
        doc.type = emu::fs_doc::RECEIPT;
        // The time of day is there to be lost: the report gives the date alone, so midnight of 15
        // January 2024 is expected and not 13:30.
        doc.dateTime = {24, 1, 15, 13, 30};
        s.fs.lastDocumentNumber = 7;
    });
    ASSERT_EQ(run("FNBeginCalculationStateReport", &Impl::FNBeginCalculationStateReport), 0)
        << impl.ResultCodeDescription.get();
    ASSERT_EQ(run("FNBuildCalculationStateReport", &Impl::FNBuildCalculationStateReport), 0)
        << impl.ResultCodeDescription.get();
    const emu::FsDocument doc = lastDocument();
    EXPECT_EQ(doc.type, emu::fs_doc::CALCULATION_REPORT);
    expectSignedAs(doc);
    EXPECT_EQ(impl.DocumentCount.get(), static_cast<std::int32_t>(doc.unconfirmedCount));
    EXPECT_EQ(impl.Date.get(),
              std::chrono::system_clock::to_time_t(testsupport::localMoment(2024, 1, 15, 0, 0, 0)));
    EXPECT_THAT(written(recorder),
                ElementsAre("DocumentNumber", "FiscalSign", "FiscalSignAsString", "DocumentCount", "Date"));
}

TEST_P(ServiceDocuments, ClosingTheFiscalModeWritesTheOperatorOnly) {
    // Known values in the two properties that other builds fill. They must still be 11 and 22
    // afterwards, as this close reports no document.
    impl.DocumentNumber.set(11);
    impl.FiscalSign.set(22);
    ASSERT_EQ(run("FNBeginCloseFiscalMode", &Impl::FNBeginCloseFiscalMode), 0) << impl.ResultCodeDescription.get();
    ASSERT_EQ(run("FNCloseFiscalMode", &Impl::FNCloseFiscalMode), 0) << impl.ResultCodeDescription.get();
    EXPECT_THAT(written(recorder), ElementsAre("OperatorNumber"));
    EXPECT_EQ(impl.OperatorNumber.get(), 30);
    EXPECT_EQ(impl.DocumentNumber.get(), 11);
    EXPECT_EQ(impl.FiscalSign.get(), 22);
    // The close took effect in the storage as well: its phase has moved on.
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.fs.phase; }), emu::FsPhase::PostFiscal);
}

TEST_P(ServiceDocuments, CancelAndResetLeaveTheStorageWithoutAnOpenDocument) {
    // Asks the register anew at each call, so the same helper serves before and after an
    // operation.
    auto openDocument = [&] { return onRegister([](emu::RegisterState& s) { return s.fs.openDocument; }); };
    ASSERT_EQ(run("FNBeginCalculationStateReport", &Impl::FNBeginCalculationStateReport), 0);
    // Without a document open at this point, finding none after the cancel would prove nothing.
    ASSERT_NE(openDocument(), emu::FsOpenDocument::None);
    ASSERT_EQ(run("FNCancelDocument", &Impl::FNCancelDocument), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(openDocument(), emu::FsOpenDocument::None);

    // Opens a document again, so that the reset too has something to remove.
    ASSERT_EQ(run("FNBeginCalculationStateReport", &Impl::FNBeginCalculationStateReport), 0);
    impl.RequestType.store(1);
    ASSERT_EQ(run("FNResetState", &Impl::FNResetState), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(openDocument(), emu::FsOpenDocument::None);
    const auto sent = classic.device().requestsOf(0xFF07);
    ASSERT_EQ(sent.size(), 1U);
    // RequestType travels as the last byte of the command.
    EXPECT_EQ(sent[0].request.back(), 1);
}

TEST_P(ServiceDocuments, CorrectionReceiptOpensWithTheCorrectionBit) {
    // The day is still closed, so the operation has to open it before the receipt.
    impl.AutoOpenSession.store(true);
    impl.CheckType.store(1);
    ASSERT_EQ(run("FNOpenCheckCorrection", &Impl::FNOpenCheckCorrection), 0) << impl.ResultCodeDescription.get();
    const auto sent = classic.device().requestsOf(0x8D);
    ASSERT_EQ(sent.size(), 1U);
    // The receipt type with its top bit set: 1 | 0x80 is 0x81.
    EXPECT_EQ(sent[0].request.back(), 0x81);
    EXPECT_EQ(impl.OperatorNumber.get(), 30);
    // Tests that a receipt exists before looking at its flag, so a missing one fails the check
    // instead of being dereferenced.
    EXPECT_TRUE(onRegister([](emu::RegisterState& s) { return s.books.receipt && s.books.receipt->correction; }));
    // The mode number sits in the low four bits; the mask removes whatever the upper four hold.
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.status.mode & 0x0F; }), 8);
}

// Unlike an ordinary receipt, a correction cannot be opened by its first line.
TEST_P(ServiceDocuments, CorrectionOpeningUnknownToTheRegisterFails) {
    // The day is marked open in the state itself, so opening it plays no part in the failure.
    onRegister([](emu::RegisterState& s) { s.books.shift.open = true; });
    classic.control("fault result code=8D value=55");
    // The register's code comes back as it is, with no second way of opening tried in its place.
    EXPECT_EQ(run("FNOpenCheckCorrection", &Impl::FNOpenCheckCorrection), 55);
}

TEST_P(ServiceDocuments, BothCorrectionBuildsWriteTheirDocument) {
    impl.AutoOpenSession.store(true);
    ASSERT_EQ(run("FNBeginCorrectionReceipt", &Impl::FNBeginCorrectionReceipt), 0) << impl.ResultCodeDescription.get();
    // The day is open now: the builds' own writes are all there is to see.
    impl.AutoOpenSession.store(false);
    // A value that the build has to overwrite: the 0 expected below would otherwise be no proof of
    // a write.
    impl.OperatorNumber.set(7);
    impl.CheckType.store(1);
    impl.Summ1.store(12345);
    ASSERT_EQ(run("FNBuildCorrectionReceipt", &Impl::FNBuildCorrectionReceipt), 0) << impl.ResultCodeDescription.get();
    emu::FsDocument doc = lastDocument();
    EXPECT_EQ(doc.type, emu::fs_doc::CORRECTION);
    EXPECT_EQ(doc.amount, 12345U);
    EXPECT_EQ(impl.OperatorNumber.get(), 0);
    EXPECT_EQ(impl.ReceiptNumber.get(), 1);
    expectSignedAs(doc);
    EXPECT_THAT(written(recorder),
                ElementsAre("OperatorNumber", "ReceiptNumber", "DocumentNumber", "FiscalSign", "FiscalSignAsString"));

    // The second correction is opened on the same day, which is why its receipt number is 2.
    ASSERT_EQ(run("FNBeginCorrectionReceipt", &Impl::FNBeginCorrectionReceipt), 0) << impl.ResultCodeDescription.get();
    impl.OperatorNumber.set(7);
    impl.CalculationSign.store(3);
    impl.CorrectionType.store(1);
    impl.Summ1.store(100);
    impl.Summ5.store(20);
    // This sum must stay out of the document's amount, which is 100 + 20 = 120 from Summ1 and
    // Summ5.
    impl.Summ12.store(9);
    ASSERT_EQ(run("FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2), 0) << impl.ResultCodeDescription.get();
    // Fetched anew, since the variable still holds a copy of the first correction.
    doc = lastDocument();
    EXPECT_EQ(doc.type, emu::fs_doc::CORRECTION);
    EXPECT_EQ(doc.operationType, 3);
    EXPECT_EQ(doc.amount, 120U);
    EXPECT_EQ(impl.OperatorNumber.get(), 0);
    EXPECT_EQ(impl.ReceiptNumber.get(), 2);
    expectSignedAs(doc);
}

// The sign is judged before the day would be opened: nothing at all reaches the register.
TEST_P(ServiceDocuments, UnknownCalculationSignSendsNothingEvenWithAutoOpenSession) {
    impl.AutoOpenSession.store(true);
    // Signs 1 and 3 get through in the tests above; 2 lies between them and is still refused, so
    // the check is more than a range.
    impl.CalculationSign.store(2);
    EXPECT_EQ(run("FNBuildCorrectionReceipt2", &Impl::FNBuildCorrectionReceipt2), -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "Invalid CalculationSign value");
    // The list is empty from the very start of the test, so not even a status request went out
    // ahead of the check.
    EXPECT_TRUE(classic.device().requests().empty());
    // The mode is still 4, so the day was not opened on the way to the refusal.
    EXPECT_EQ(onRegister([](emu::RegisterState& s) { return s.status.mode; }), 4);
}

// Runs every test of the fixture once per framing, with the framing as the name's ending.
INSTANTIATE_TEST_SUITE_P(Framings, ServiceDocuments, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
