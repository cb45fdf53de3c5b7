// Text printing against the emulated register in both framings: single lines, long texts cut
// into the font's width after their conversion to the register's code page, and the small
// document operations with the bytes each sends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/native_fiscal_printer.hpp"
#include "tests/classic/receipts/request_bytes.hpp"
#include "tests/support/emulated_classic.hpp"
#include "texts/language.hpp"
#include "texts/message_formats.hpp"

namespace orvanta::test {
namespace {

using Impl = classic_interface::Impl;
using Bytes = std::vector<std::uint8_t>;
using Kind = CallbackRecorder::Kind;

// The text of -9 for a property, in the process's language.
std::string invalidProperty(const char* name) { return formatMessage(10, currentLanguage(), name); }

// 576 dots in characters of 18: 32 a line.
constexpr emu::FontMetrics kThirtyTwo{576, 18, 24};
// Where the text of 0x2F begins: behind the code, the password, the flags and the font.
constexpr std::size_t kFontLineText = kRequestArguments + 2;
// The tests set OperatorNumber to 0 or 5 before a run, so finding 30 afterwards shows that the run
// wrote it from the register's answer.
constexpr std::int32_t kSysAdminOperator = 30;

// The text bytes of a line request: up to the first zero byte of the padding.
std::string lineText(const emu::RequestRecord& request, std::size_t at) {
    // The offset must lie within the request, because the iterator arithmetic does no check of its
    // own.
    std::string text(request.request.begin() + static_cast<std::ptrdiff_t>(at), request.request.end());
    // A text that fills its field has no zero byte. In that case find gives npos and substr
    // returns the whole text.
    return text.substr(0, text.find('\0'));
}

// Every test runs once per framing, each time with a new emulator and a new driver, so properties
// and fonts set in one test don't reach another.
class TextPrinting : public testing::TestWithParam<emu::Framing> {
protected:
    Impl& impl() { return classic.impl(); }
    // Returns the driver's result code: 0 for success, a negative code for a failure the driver
    // finds itself, or the register's own error code, such as 115.
    int run(const char* name, void (Impl::*operation)()) { return classic.run(name, operation); }
    // The register's fonts, read afresh by a new connection.
    void useFonts(const std::vector<emu::FontMetrics>& fonts) {
        // The fonts go into the emulator's state before the reconnect, otherwise the driver would
        // still cut by the widths it already knows.
        classic.emulator().model().with([&](emu::RegisterState& s) { s.printer.fonts = fonts; });
        classic.connect();
    }
    // Needs a reconnect for the same reason as useFonts: the driver must meet the register as the
    // new model.
    void useModel(const char* model) {
        classic.control(std::string("model ") + model);
        classic.connect();
    }
    // Filtering by the code keeps the other requests of a connection out of the counts, so tests
    // may call this straight after useFonts or useModel.
    std::vector<emu::RequestRecord> lines() { return classic.device().requestsOf(0x2F); }
    // Gives the texts as the emulated register recorded them, comparable with UTF-8 literals,
    // whereas lineText gives the raw bytes of the request.
    std::vector<std::string> printedTexts(emu::PrintKind kind) {
        return classic.emulator().model().with([&](emu::RegisterState& s) { return s.printer.texts(kind); });
    }
    // Counts writes rather than the final value, so an operation that sends three pieces can be
    // shown to write the operator three times. The comparison adds 0 or 1 per recorded name.
    int operatorWrites() {
        int count = 0;
        for (const auto& name : recorder.names(Kind::Touched)) count += name == "OperatorNumber";
        return count;
    }

    // Declared before the recorder and therefore destroyed after it, so the Impl a recorder was
    // attached to outlives that recorder.
    EmulatedClassic classic{GetParam()};
    CallbackRecorder recorder;
};

struct LineOperation {
    const char* name;
    void (Impl::*operation)();
    // The command sent while WrapStrings is off. With wrapping on, these operations all go out as
    // 0x2F instead.
    std::uint16_t code;
    std::uint8_t wrappedFont;
};
const LineOperation kLineOperations[] = {
    {"PrintString", &Impl::PrintString, 0x17, 1},
    {"PrintWideString", &Impl::PrintWideString, 0x12, 2},
    {"PrintStringWithFont", &Impl::PrintStringWithFont, 0x2F, 3},
};

TEST_P(TextPrinting, WithoutWrappingALineIsOneCommandWhateverItsLength) {
    // 200 characters are far more than a line of 32, yet without WrapStrings the driver leaves the
    // length to the register and cuts nothing into further commands.
    impl().StringForPrinting.store(std::string(200, 'x'));
    impl().FontType.store(3);
    impl().UseReceiptRibbon.store(true);
    for (const auto& op : kLineOperations) {
        SCOPED_TRACE(op.name);
        // Moves the start of the device's view to the current end of the journal, so requests()
        // below holds just what this operation sends.
        classic.device().startAt(classic.journal());
        // Cleared for each operation, or the 30 left by the previous one would satisfy the check
        // at the end of the loop.
        impl().OperatorNumber.set(0);
        ASSERT_EQ(run(op.name, op.operation), 0) << impl().ResultCodeDescription.get();
        const auto requests = classic.device().requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].code, op.code);
        EXPECT_EQ(requests[0].request[kRequestArguments], 0x02) << "the print flags";
        // Of the three commands just 0x2F has a font byte behind the flags; in the other two the
        // text follows there directly.
        if (op.code == 0x2F) {
            EXPECT_EQ(requests[0].request[kRequestArguments + 1], 3);
        }
        EXPECT_EQ(impl().OperatorNumber.get(), kSysAdminOperator);
    }
}

// Each piece is exactly the font's width, the last one what is left; every answer names the
// operator.
TEST_P(TextPrinting, WrappedTextGoesOutInPiecesOfTheFontsWidth) {
    // Three fonts are needed because the cases print in fonts 1, 2 and 3, and a font beyond the
    // count is refused.
    useFonts({kThirtyTwo, kThirtyTwo, kThirtyTwo});
    std::string text;
    // 70 letters make pieces of 32, 32 and 6. The running alphabet gives the pieces different
    // beginnings, so a cut at the wrong place or a repeated piece shows up.
    for (int i = 0; i < 70; ++i) text += static_cast<char>('a' + i % 26);
    impl().StringForPrinting.store(text);
    impl().WrapStrings.store(true);
    impl().FontType.store(3);
    // Journal on and receipt off turn the flag byte into 0x01, which shows that the pieces take
    // their flags from the properties.
    impl().UseJournalRibbon.store(true);
    impl().UseReceiptRibbon.store(false);
    recorder.attach(impl());
    struct Wrapped {
        const char* name;
        void (Impl::*operation)();
        // The font expected in each piece. FontType is 3 throughout, but PrintString and
        // PrintStringWithWrap use font 1 and PrintWideString font 2; PrintStringWithFont alone
        // follows the property.
        std::uint8_t font;
    };
    const Wrapped cases[] = {
        {"PrintString", &Impl::PrintString, 1},
        {"PrintWideString", &Impl::PrintWideString, 2},
        {"PrintStringWithFont", &Impl::PrintStringWithFont, 3},
        {"PrintStringWithWrap", &Impl::PrintStringWithWrap, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        classic.device().startAt(classic.journal());
        // Drops the touches of the previous case, which would otherwise add to the operator writes
        // counted below.
        recorder.clear();
        ASSERT_EQ(run(c.name, c.operation), 0) << impl().ResultCodeDescription.get();
        const auto requests = classic.device().requests();
        ASSERT_EQ(requests.size(), 3U);
        const std::string pieces[] = {text.substr(0, 32), text.substr(32, 32), text.substr(64)};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(requests[i].code, 0x2F);
            EXPECT_EQ(requests[i].request[kRequestArguments], 0x01) << "the print flags";
            EXPECT_EQ(requests[i].request[kRequestArguments + 1], c.font);
            EXPECT_EQ(lineText(requests[i], kFontLineText), pieces[i]);
        }
        EXPECT_EQ(operatorWrites(), 3);
    }
}

TEST_P(TextPrinting, ATextOfWholeLinesEndsWithTheLastFullPiece) {
    useFonts({kThirtyTwo});
    // 64 characters are exactly two lines of 32, so a loop that ran once too often would send an
    // empty third piece. WrapStrings stays off here: PrintStringWithWrap wraps without it.
    impl().StringForPrinting.store(std::string(64, 'w'));
    ASSERT_EQ(run("PrintStringWithWrap", &Impl::PrintStringWithWrap), 0);
    EXPECT_EQ(lines().size(), 2U);
}

// The cut counts the register's single-byte characters, so a Cyrillic letter is one byte and
// a character its code page lacks prints as "?".
TEST_P(TextPrinting, TheCutCountsConvertedBytes) {
    useFonts({kThirtyTwo});
    std::string cyrillic;
    // In UTF-8 each of these letters takes two bytes, 80 in all. Cutting before the conversion
    // would give pieces of 32, 32 and 16 bytes; cutting after it gives 32 letters and 8.
    for (int i = 0; i < 40; ++i) cyrillic += "Ж";
    impl().StringForPrinting.store(cyrillic);
    ASSERT_EQ(run("PrintStringWithWrap", &Impl::PrintStringWithWrap), 0);
    std::string first, rest;
    for (int i = 0; i < 32; ++i) first += "Ж";
    for (int i = 0; i < 8; ++i) rest += "Ж";
    EXPECT_EQ(printedTexts(emu::PrintKind::LineWithFont), (std::vector<std::string>{first, rest}));

    classic.device().startAt(classic.journal());
    // The four escaped bytes are one UTF-8 character and become a single question mark, not four.
    // The literal is split because "b" would otherwise be read as a further hex digit of the last
    // escape.
    impl().StringForPrinting.store("a\xF0\x9F\x98\x80" "b");
    ASSERT_EQ(run("PrintStringWithWrap", &Impl::PrintStringWithWrap), 0);
    ASSERT_EQ(lines().size(), 1U);
    EXPECT_EQ(lineText(lines()[0], kFontLineText), "a?b");
}

TEST_P(TextPrinting, AKindOneRegisterTakesPiecesOf255BytesInAnyFont) {
    useModel("kind1");
    std::string text(300, 'k');
    // The last 45 characters differ from the first 255, so the second piece equals the run of z
    // only if the cut falls exactly at 255.
    text.replace(255, 45, std::string(45, 'z'));
    impl().StringForPrinting.store(text);
    impl().WrapStrings.store(true);
    impl().FontType.store(7);
    ASSERT_EQ(run("PrintStringWithFont", &Impl::PrintStringWithFont), 0) << impl().ResultCodeDescription.get();
    const auto requests = lines();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(lineText(requests[1], kFontLineText), std::string(45, 'z'));
}

TEST_P(TextPrinting, AnEmptyTextSendsNothingAndSucceeds) {
    impl().StringForPrinting.store("");
    // Success without an answer must leave the operator alone, so the 5 has to survive the call.
    impl().OperatorNumber.set(5);
    ASSERT_EQ(run("PrintStringWithWrap", &Impl::PrintStringWithWrap), 0);
    EXPECT_TRUE(classic.device().requests().empty());
    EXPECT_EQ(impl().OperatorNumber.get(), 5);
}

// A font the register lacks, or one whose width would never advance through the text, fails
// before anything is sent.
TEST_P(TextPrinting, AFontThatCannotWrapIsRefusedBeforeSending) {
    struct Case {
        const char* name;
        std::vector<emu::FontMetrics> fonts;
        std::int32_t font;
        int code;
        std::string message;
    };
    // Fonts count from 1, so 0 and 3 of two fonts give -8. A width of 576 / 0 can't be computed,
    // and 512 / 2 = 256 keeps 0 in its low byte. Font 256 gives -9 rather than -8, so the byte
    // range is checked before the font count.
    const Case cases[] = {
        {"font 0", {kThirtyTwo}, 0, -8, ""},
        {"beyond the font count", {kThirtyTwo, kThirtyTwo}, 3, -8, ""},
        {"no character width", {{576, 0, 24}}, 1, -9, invalidProperty("FontType")},
        {"a width the byte cuts to 0", {{512, 2, 24}}, 1, -9, invalidProperty("FontType")},
        {"font number past a byte", {kThirtyTwo}, 256, -9, invalidProperty("FontType")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFonts(c.fonts);
        impl().StringForPrinting.store("text");
        impl().WrapStrings.store(true);
        impl().FontType.store(c.font);
        EXPECT_EQ(run("PrintStringWithFont", &Impl::PrintStringWithFont), c.code);
        // An empty message marks the -8 cases, for which the code alone is compared.
        if (!c.message.empty()) {
            EXPECT_EQ(impl().ResultCodeDescription.get(), c.message);
        }
        EXPECT_TRUE(lines().empty());
    }
}

// A refused piece ends the operation: nothing after it is sent.
TEST_P(TextPrinting, ARefusedPieceEndsTheText) {
    useFonts({kThirtyTwo});
    // 100 characters would make four pieces. The first is answered with 115, which becomes the
    // result of the whole operation, and the other three stay unsent.
    impl().StringForPrinting.store(std::string(100, 'r'));
    classic.control("fault result code=2F value=115");
    EXPECT_EQ(run("PrintStringWithWrap", &Impl::PrintStringWithWrap), 115);
    EXPECT_EQ(lines().size(), 1U);
}

struct SimpleOperation {
    const char* name;
    void (Impl::*operation)();
    std::uint16_t code;
    // Sets the driver's properties, while prepare below puts the emulated register into a state in
    // which it accepts the command.
    std::function<void(Impl&)> set;
    std::function<void(emu::RegisterState&)> prepare;
    // Everything expected behind the code and the password; empty for a command without arguments.
    Bytes arguments;
};

TEST_P(TextPrinting, SimpleOperationsSendTheirCodeAndArgument) {
    const auto none = [](Impl&) {};
    const auto ready = [](emu::RegisterState&) {};
    // EndDocument and FinishDocument need an open non-fiscal document, so it is set in the model
    // directly instead of relying on an earlier case.
    const auto nonFiscalOpen = [](emu::RegisterState& s) { s.books.nonFiscalOpen = true; };
    const SimpleOperation cases[] = {
        {"PrintCliche", &Impl::PrintCliche, 0x52, none, ready, {}},
        {"PrintTrailer", &Impl::PrintTrailer, 0x54, none, ready, {}},
        {"BeginDocument", &Impl::BeginDocument, 0xE2, none, ready, {}},
        {"EndDocument", &Impl::EndDocument, 0xE3, none, nonFiscalOpen, {}},
        {"FinishDocument", &Impl::FinishDocument, 0x53, [](Impl& i) { i.FinishDocumentMode.store(257); },
         nonFiscalOpen, {0x01}},
        {"FeedDocument", &Impl::FeedDocument, 0x29,
         [](Impl& i) {
             // Slip 0x04 and delayed print 0x80 make the flag byte 0x84, followed by the three
             // lines to feed.
             i.StringQuantity.store(3), i.UseReceiptRibbon.store(false), i.UseSlipDocument.store(true);
             i.DelayedPrint.store(true);
         },
         ready, {0x84, 0x03}},
        {"RepeatDocument", &Impl::RepeatDocument, 0x8C, none,
         [](emu::RegisterState& s) { s.books.closedReceipts.emplace_back(); }, {}},
        {"ContinuePrint", &Impl::ContinuePrint, 0xB0, none, ready, {}},
        {"OpenDrawer", &Impl::OpenDrawer, 0x28, [](Impl& i) { i.DrawerNumber.store(1); }, ready, {0x01}},
        {"Beep", &Impl::Beep, 0x13, none, ready, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        classic.emulator().model().with(c.prepare);
        classic.device().startAt(classic.journal());
        c.set(impl());
        impl().OperatorNumber.set(0);
        ASSERT_EQ(run(c.name, c.operation), 0) << impl().ResultCodeDescription.get();
        const auto requests = classic.device().requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].code, c.code);
        // Compares the whole rest of the request, so a surplus byte fails as well as a wrong one.
        EXPECT_EQ(requestSlice(requests[0].request, kRequestArguments, requests[0].request.size() - kRequestArguments),
                  c.arguments);
        EXPECT_EQ(impl().OperatorNumber.get(), kSysAdminOperator);
    }
}

TEST_P(TextPrinting, ArgumentsOutOfTheirByteAreRefusedBeforeSending) {
    struct Case {
        const char* name;
        void (Impl::*operation)();
        std::function<void(Impl&)> set;
        const char* property;
    };
    const Case cases[] = {
        {"FeedDocument", &Impl::FeedDocument, [](Impl& i) { i.StringQuantity.store(256); }, "StringQuantity"},
        {"OpenDrawer", &Impl::OpenDrawer, [](Impl& i) { i.DrawerNumber.store(-1); }, "DrawerNumber"},
        {"PrintStringWithFont", &Impl::PrintStringWithFont, [](Impl& i) { i.FontType.store(256); }, "FontType"},
    };
    // Bad values stay set from case to case. The message must still name the property that the
    // operation in hand reads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(impl());
        EXPECT_EQ(run(c.name, c.operation), -9);
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty(c.property));
    }
    // Checked once after the loop, which covers all the refused calls together.
    EXPECT_TRUE(classic.device().requests().empty());
}

TEST_P(TextPrinting, ADocumentTitleCarriesItsNumberInSixteenBits) {
    impl().DocumentName.store("Накладная");
    // 65536 is the first number that needs a seventeenth bit, and -1 would turn into 65535 if it
    // were simply cut.
    for (const std::int32_t refused : {65536, -1}) {
        impl().DocumentNumber.store(refused);
        EXPECT_EQ(run("PrintDocumentTitle", &Impl::PrintDocumentTitle), -9) << refused;
        EXPECT_EQ(impl().ResultCodeDescription.get(), invalidProperty("DocumentNumber"));
    }
    EXPECT_TRUE(classic.device().requests().empty());

    impl().DocumentNumber.store(65535);
    ASSERT_EQ(run("PrintDocumentTitle", &Impl::PrintDocumentTitle), 0) << impl().ResultCodeDescription.get();
    const auto title = classic.device().requestsOf(0x18);
    ASSERT_EQ(title.size(), 1U);
    // The number stands behind the first 30 argument bytes and takes two bytes. 65535 fills both,
    // the largest value accepted.
    EXPECT_EQ(requestSlice(title[0].request, kRequestArguments + 30, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(printedTexts(emu::PrintKind::Title), (std::vector<std::string>{"Накладная"}));
    // 65535 and not -1: the number is handled as unsigned on its way into the property.
    EXPECT_EQ(impl().OpenDocumentNumber.get(), 65535);
    EXPECT_EQ(impl().OperatorNumber.get(), kSysAdminOperator);
}

INSTANTIATE_TEST_SUITE_P(Framings, TextPrinting, testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const testing::TestParamInfo<emu::Framing>& info) {
                             return info.param == emu::Framing::V1 ? std::string("V1") : std::string("V2");
                         });

}  // namespace
}  // namespace orvanta::test
