// Fiscal documents looked up by their number through the classic operations, against the
// emulated register: the search with each type's own fields, the receipt's QR text, the
// registration results in both forms, the operator's ticket and the document as text or JSON.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/local_moment.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Kind = CallbackRecorder::Kind;
using Names = std::vector<std::string>;

// Stores fiscal documents in the emulated register, runs the classic operations that look them up
// by number, and checks both the property values and which properties were written in what order.
// A recorder attached to the object collects the touched names, and run() clears it before each
// operation. The search is driven by a table with one entry per document form, while the QR text,
// registration results, ticket and text output have tests of their own. Times are compared as
// local time, which this helper computes.
std::time_t localSeconds(int year, int month, int day, int hour, int minute) {
    return std::chrono::system_clock::to_time_t(testsupport::localMoment(year, month, day, hour, minute, 0));
}

// Drops the three names the envelope itself writes at the end of a call, leaving those the
// operation wrote. Order and repeats are kept, so a property written twice fails a comparison.
Names written(const CallbackRecorder& recorder) {
    Names names;
    for (auto& name : recorder.names(Kind::Touched))
        if (name != "ResultCode" && name != "ResultCodeDescription" && name != "Connected") names.push_back(name);
    return names;
}

// Takes the first list by value and appends to that copy, so the shared constant lists stay
// unchanged.
Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint32_t kNumber = 50;

// The three values come back as WorkModeEx, INNOFD and RegistrationReasonCodeEx. The taxpayer
// number has ten digits and two spaces of padding.
emu::FsRegistrationExtension extension() { return {7, "7704211201  ", 0x01020304}; }

// Each test gets its own register and object for one framing, so documents and faults do not carry
// over between tests.
class Documents : public testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return classic.impl(); }
    // Puts one document under kNumber and points DocumentNumber at it. The defaults are set before
    // fill runs, so fill may override any of them.
    void store(const std::function<void(emu::FsDocument&)>& fill) {
        classic.emulator().model().with([&](emu::RegisterState& s) {
            auto& doc = s.fs.documents[kNumber];
            // Starts from an empty document, so that nothing of the type stored before is left
            // when a test stores several in turn.
            doc = emu::FsDocument{};
            doc.number = kNumber;
            // Year without the century, month, day, hour, minute: 4 December 2023, 10:05.
            doc.dateTime = {23, 12, 4, 10, 5};
            // Above the signed 32-bit range: the expected text is 4059231220, where a signed
            // reading would give a negative number.
            doc.fiscalSign = 0xF1F2F3F4;
            fill(doc);
        });
        impl().DocumentNumber.store(static_cast<std::int32_t>(kNumber));
    }
    int run(const char* name, void (Impl::*operation)()) {
        // Without this the names of earlier runs and of the test's own preparation would mix with
        // those of the operation.
        recorder.clear();
        return classic.run(name, operation);
    }
    std::size_t sentCount() { return classic.device().requests().size(); }

    EmulatedClassic classic{GetParam()};
    CallbackRecorder recorder;

    void SetUp() override { recorder.attach(impl()); }
};

// These lists are in the order of writing, since they are compared as whole vectors. They must
// stand above kFound, which copies them while static objects are initialized in order of
// definition.
const Names kCommon{"OFDTicketReceived", "DocumentType", "Time", "Date", "DocumentNumber", "FiscalSign",
                    "FiscalSignAsString"};
const Names kRegistration{"INN", "KKTRegistrationNumber", "TaxType", "WorkMode", "WorkModeEx", "INNOFD"};
// Differs from a first registration by the two reason codes: one stands before WorkModeEx, the
// other comes last.
const Names kReregistration{"INN",        "KKTRegistrationNumber", "TaxType",
                            "WorkMode",   "RegistrationReasonCode", "WorkModeEx",
                            "INNOFD",     "RegistrationReasonCodeEx"};
const Names kReceipt{"OperationType", "Summ1"};

// One row of the search table: how to fill the document, the names the search must write, in
// order, and a check of the values.
struct Found {
    const char* name;
    std::function<void(emu::FsDocument&)> fill;
    Names writes;
    std::function<void(Impl&)> check;
};

// After the two padded numbers come tax type 5, work mode 9 and reason code 4. The extension is
// left out unless asked for, which gives the short and the long form of the same document.
void registration(emu::FsDocument& d, std::uint8_t type, bool extended) {
    d.type = type;
    d.registration = {"7700000000  ", "0000000001012345    ", 5, 9, 4, std::nullopt};
    if (extended) d.registration.extension = extension();
}

const Found kFound[] = {
    {"Registration", [](emu::FsDocument& d) { registration(d, 1, false); }, kCommon + kRegistration,
     [](Impl& impl) {
         EXPECT_EQ(impl.INN.get(), "7700000000  ");
         EXPECT_EQ(impl.TaxType.get(), 5);
         EXPECT_EQ(impl.WorkMode.get(), 9);
         // Without the extension these two properties are still written, with zero and an empty
         // text, so values of an earlier search do not survive.
         EXPECT_EQ(impl.WorkModeEx.get(), 0);
         EXPECT_EQ(impl.INNOFD.get(), "");
     }},
    {"RegistrationExtended", [](emu::FsDocument& d) { registration(d, 1, true); }, kCommon + kRegistration,
     [](Impl& impl) {
         EXPECT_EQ(impl.WorkModeEx.get(), 7);
         EXPECT_EQ(impl.INNOFD.get(), "7704211201  ");
     }},
    {"SessionOpening", [](emu::FsDocument& d) { d.type = 2, d.sessionNumber = 0xFFFE; }, kCommon + Names{"SessionNumber"},
     [](Impl& impl) { EXPECT_EQ(impl.SessionNumber.get(), 0xFFFE); }},
    {"Receipt",
     [](emu::FsDocument& d) {
         d.type = 3;
         d.operationType = 2;
         // Forty bits, all set: 1099511627775. An amount cut to 32 bits on its way to Summ1 would
         // show.
         d.amount = 0xFFFFFFFFFFULL;
     },
     kCommon + kReceipt,
     [](Impl& impl) {
         EXPECT_EQ(impl.OperationType.get(), 2);
         EXPECT_EQ(impl.Summ1.get(), 0xFFFFFFFFFFLL);
     }},
    {"Form", [](emu::FsDocument& d) { d.type = 4, d.operationType = 1, d.amount = 700; }, kCommon + kReceipt,
     [](Impl& impl) { EXPECT_EQ(impl.Summ1.get(), 700); }},
    {"SessionClosing", [](emu::FsDocument& d) { d.type = 5, d.sessionNumber = 3; }, kCommon + Names{"SessionNumber"},
     [](Impl& impl) { EXPECT_EQ(impl.SessionNumber.get(), 3); }},
    {"FiscalModeClosing", [](emu::FsDocument& d) { d.type = 6; }, kCommon + Names{"INN", "KKTRegistrationNumber"},
     [](Impl& impl) { EXPECT_EQ(impl.KKTRegistrationNumber.get().substr(0, 16), "0000000001012345"); }},
    {"Reregistration", [](emu::FsDocument& d) { registration(d, 11, false); }, kCommon + kReregistration,
     [](Impl& impl) {
         EXPECT_EQ(impl.RegistrationReasonCode.get(), 4);
         EXPECT_EQ(impl.RegistrationReasonCodeEx.get(), 0);
         EXPECT_EQ(impl.INNOFD.get(), "");
     }},
    {"ReregistrationExtended", [](emu::FsDocument& d) { registration(d, 11, true); }, kCommon + kReregistration,
     [](Impl& impl) {
         // The model still holds reason 4, but with the extension the short code reads zero and
         // the reason is given by RegistrationReasonCodeEx.
         EXPECT_EQ(impl.RegistrationReasonCode.get(), 0);
         EXPECT_EQ(impl.WorkModeEx.get(), 7);
         EXPECT_EQ(impl.INNOFD.get(), "7704211201  ");
         // Four different bytes, so a wrong byte order would give another number.
         EXPECT_EQ(impl.RegistrationReasonCodeEx.get(), 0x01020304);
     }},
    {"CalculationReport",
     [](emu::FsDocument& d) {
         d.type = 21;
         d.unconfirmedCount = 12;
         d.firstUnconfirmed = {23, 11, 30, 18, 45};
     },
     kCommon + Names{"Time2", "Date2", "DocumentCount"},
     [](Impl& impl) {
         EXPECT_EQ(impl.Time2.get(), localSeconds(2023, 11, 30, 18, 45));
         // Both properties hold the same full moment; neither is cut down to its date or time
         // part.
         EXPECT_EQ(impl.Date2.get(), impl.Time2.get());
         EXPECT_EQ(impl.DocumentCount.get(), 12);
     }},
    {"CalculationReportWithoutTime",
     [](emu::FsDocument& d) {
         d.type = 21;
         d.firstUnconfirmed = {23, 11, 30, 18, 45};
         // The answer then carries the date alone, and the expected moment is midnight of 30
         // November.
         d.firstUnconfirmedTime = false;
     },
     kCommon + Names{"Time2", "Date2", "DocumentCount"},
     [](Impl& impl) { EXPECT_EQ(impl.Time2.get(), localSeconds(2023, 11, 30, 0, 0)); }},
    {"Correction", [](emu::FsDocument& d) { d.type = 31, d.operationType = 3, d.amount = 5; }, kCommon + kReceipt,
     [](Impl& impl) { EXPECT_EQ(impl.OperationType.get(), 3); }},
};

TEST_P(Documents, TheSearchWritesTheCommonFieldsThenOnlyThoseOfTheType) {
    for (const auto& found : kFound) {
        SCOPED_TRACE(found.name);
        store(found.fill);
        ASSERT_EQ(run("FNFindDocument", &Impl::FNFindDocument), 0) << impl().ResultCodeDescription.get();
        // Compares the whole list, so a field that belongs to another type fails the test just as
        // a missing one does.
        EXPECT_EQ(written(recorder), found.writes);
        EXPECT_EQ(impl().Time.get(), localSeconds(2023, 12, 4, 10, 5));
        EXPECT_EQ(impl().Date.get(), impl().Time.get());
        EXPECT_EQ(impl().DocumentNumber.get(), 50);
        EXPECT_EQ(impl().FiscalSignAsString.get(), "4059231220");
        found.check(impl());
    }
}

// Type 7 has no part of its own that the search knows. The common fields are written first and
// stay, and only then does the call end with -12.
TEST_P(Documents, AnUnknownTypeIsNotSupportedAfterTheCommonFields) {
    store([](emu::FsDocument& d) { d.type = 7; });
    EXPECT_EQ(run("FNFindDocument", &Impl::FNFindDocument), -12);
    EXPECT_EQ(written(recorder), kCommon);
    EXPECT_EQ(impl().DocumentType.get(), 7);
}

TEST_P(Documents, AnAnswerCutInsideItsTypePartWritesNothing) {
    store([](emu::FsDocument& d) { registration(d, 1, false); });
    // Head, result and common part (18 bytes), then 10 of the registration's 34.
    classic.control("fault truncate code=FF0A value=28");
    EXPECT_NE(run("FNFindDocument", &Impl::FNFindDocument), 0);
    const auto names = written(recorder);
    // Even the common fields, which arrived whole, must be absent: the answer is taken apart
    // completely before the first property is written. Names outside the two lists are not judged.
    for (const auto& name : kCommon + kRegistration) EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
}

TEST_P(Documents, TheQrTextOfAReceipt) {
    store([](emu::FsDocument& d) {
        d.type = 3;
        d.number = 17;
        d.dateTime = {23, 12, 4, 10, 5};
        // Amounts are in hundredths: 12345 becomes s=123.45, and the 5 used further down becomes
        // s=0.05, with its zeros filled in.
        d.amount = 12345;
        d.fiscalSign = 1234567890;
        d.operationType = 1;
    });
    classic.emulator().model().with([](emu::RegisterState& s) {
        // store() fills slot 50 whatever number the document carries, so it is copied to the slot
        // the operation will ask for.
        s.fs.documents[17] = s.fs.documents[kNumber];
        s.fs.serial = "9999078900012345";
    });
    // Replaces the 50 that store() left in the property.
    impl().DocumentNumber.store(17);
    ASSERT_EQ(run("FNReadFiscalBarcode", &Impl::FNReadFiscalBarcode), 0);
    EXPECT_EQ(impl().BarCode.get(), "t=20231204T1005&s=123.45&fn=9999078900012345&i=17&fp=1234567890&n=1");
    classic.emulator().model().with([](emu::RegisterState& s) { s.fs.documents[17].amount = 5; });
    ASSERT_EQ(run("FNReadFiscalBarcode", &Impl::FNReadFiscalBarcode), 0);
    EXPECT_EQ(impl().BarCode.get(), "t=20231204T1005&s=0.05&fn=9999078900012345&i=17&fp=1234567890&n=1");
}

TEST_P(Documents, OnlyAReceiptHasAQrText) {
    impl().BarCode.store("before");
    // Both types carry an operation and an amount as a receipt does, yet they are refused by their
    // type.
    for (std::uint8_t type : {4, 31}) {
        store([type](emu::FsDocument& d) { d.type = type; });
        const std::size_t before = sentCount();
        EXPECT_EQ(run("FNReadFiscalBarcode", &Impl::FNReadFiscalBarcode), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Invalid property DocumentType");
        EXPECT_EQ(impl().BarCode.get(), "before");
        const auto sent = classic.device().requests();
        // The type is known only from the register's answer, so both requests go out before the
        // refusal: first FF01, then FF0A.
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_EQ(sent[before].code, 0xFF01);
        EXPECT_EQ(sent[before + 1].code, 0xFF0A);
    }
}

// Both forms of the answer must write this same list; fields a form does not carry get zero or an
// empty text.
const Names kFiscalizationWrites{"Time",       "Date",     "INN",        "KKTRegistrationNumber", "TaxType",
                                 "WorkMode",   "RegistrationReasonCode", "DocumentNumber", "FiscalSign",
                                 "FiscalSignAsString", "INNOFD", "WorkModeEx", "RegistrationReasonCodeEx"};

TEST_P(Documents, RegistrationResultsInBothForms) {
    classic.emulator().model().with([](emu::RegisterState& s) {
        // Document 1 is already in the emulated storage; only its registration part is replaced,
        // so its number and its date, 1 January 2024 9:00, are the emulator's.
        auto& reg = s.fs.documents[1];
        reg.registration = {" 7700000000 ", "0000000001012345    ", 5, 9, 4, extension()};
    });
    // The stored document has the extension both times; the control line decides whether the
    // answer includes it. So the short form gives reason 4 and the long form gives 0 with the
    // extended code.
    for (const bool longForm : {false, true}) {
        SCOPED_TRACE(longForm ? "long" : "short");
        classic.control(longForm ? "fs registration-results=long" : "fs registration-results=short");
        impl().RegistrationNumber.store(1);
        for (auto [name, operation] : {std::pair{"FNGetFiscalizationResult", &Impl::FNGetFiscalizationResult},
                                       std::pair{"FNGetFiscalizationResultByNumber", &Impl::FNGetFiscalizationResultByNumber}}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(run(name, operation), 0) << impl().ResultCodeDescription.get();
            EXPECT_EQ(written(recorder), kFiscalizationWrites);
            // The spaces on both sides are removed here, while FNFindDocument leaves the padding
            // in place.
            EXPECT_EQ(impl().INN.get(), "7700000000");
            EXPECT_EQ(impl().KKTRegistrationNumber.get(), "0000000001012345");
            EXPECT_EQ(impl().DocumentNumber.get(), 1);
            EXPECT_EQ(impl().Time.get(), localSeconds(2024, 1, 1, 9, 0));
            EXPECT_EQ(impl().RegistrationReasonCode.get(), longForm ? 0 : 4);
            EXPECT_EQ(impl().WorkModeEx.get(), longForm ? 7 : 0);
            EXPECT_EQ(impl().INNOFD.get(), longForm ? "7704211201" : "");
            EXPECT_EQ(impl().RegistrationReasonCodeEx.get(), longForm ? 0x01020304 : 0);
        }
    }
}

TEST_P(Documents, ARegistrationNumberOutOfRangeSendsNothing) {
    const std::size_t before = sentCount();
    // The nearest values on either side of what one byte holds. Cut to a byte they would pass as 0
    // and 255, so the check has to come before the number is packed.
    for (std::int32_t number : {256, -1}) {
        impl().RegistrationNumber.store(number);
        EXPECT_EQ(run("FNGetFiscalizationResultByNumber", &Impl::FNGetFiscalizationResultByNumber), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), "Invalid property RegistrationNumber");
    }
    EXPECT_EQ(sentCount(), before);
}

TEST_P(Documents, TheTicketKeepsItsEighteenBytes) {
    // Zero bytes at the start, in the middle and at the end: any step that treated the sign as a C
    // string would shorten it.
    const emu::Bytes sign{0x00, 0x01, 0x00, 0xFF, 0x80, 0x00, 0x7F, 0x10, 0x00, 0x00, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x77, 0x00};
    store([&](emu::FsDocument& d) {
        d.type = 3;
        d.ticket = sign;
        d.ticketDateTime = {26, 5, 17, 10, 42};
    });
    ASSERT_EQ(run("FNGetOFDTicketByDocNumber", &Impl::FNGetOFDTicketByDocNumber), 0);
    EXPECT_EQ(written(recorder), (Names{"Time", "Date", "FiscalSignOFD", "DocumentNumber"}));
    // Built from iterators, so the expected string keeps its zero bytes and its full length of 18.
    EXPECT_EQ(impl().FiscalSignOFD.get(), std::string(sign.begin(), sign.end()));
    EXPECT_EQ(impl().Time.get(), localSeconds(2026, 5, 17, 10, 42));
    EXPECT_EQ(impl().DocumentNumber.get(), 50);
}

TEST_P(Documents, TheDocumentAsTextOrJson) {
    impl().DocumentNumber.store(1);
    for (const bool tags : {false, true}) {
        impl().ShowTagNumber.store(tags);
        ASSERT_EQ(run("FNGetDocumentAsString", &Impl::FNGetDocumentAsString), 0) << impl().ResultCodeDescription.get();
        const std::string text = impl().StringForPrinting.get();
        EXPECT_NE(text.find("7700000000"), std::string::npos) << text;
        // The tag number must appear exactly when ShowTagNumber is set, so one comparison covers
        // both rounds.
        EXPECT_EQ(text.find("1018,") != std::string::npos, tags) << text;
    }
    impl().dataPresentation = 1;
    ASSERT_EQ(run("FNGetDocumentAsString", &Impl::FNGetDocumentAsString), 0);
    // Parsing throws on malformed text, which fails the test; the parsed value then serves only
    // for the failure message.
    const auto json = boost::json::parse(impl().StringForPrinting.get());
    EXPECT_NE(impl().StringForPrinting.get().find("\"tag\":1018"), std::string::npos) << json;
}

// The emulated storage has no document 999, and its code 8 comes out of both operations unchanged.
TEST_P(Documents, AMissingDocumentIsTheStoragesRefusal) {
    impl().DocumentNumber.store(999);
    EXPECT_EQ(run("FNGetDocumentAsString", &Impl::FNGetDocumentAsString), 8);
    EXPECT_EQ(run("FNFindDocument", &Impl::FNFindDocument), 8);
}

INSTANTIATE_TEST_SUITE_P(Framings, Documents, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

}  // namespace
}  // namespace orvanta::test
