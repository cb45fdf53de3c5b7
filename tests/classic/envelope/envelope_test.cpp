// One operation through the envelope against the emulated register over TCP, in both
// framings: success, a refusal with the register's own text, a refused text request and a
// dropped link.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tests/support/log_lines.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

// Runs one beep command through runOperation against an emulated register and checks what the
// envelope leaves in the result properties, the log and the list of sent requests. The fixture
// builds a fresh connected object for each test and framing, and gives the register a text of its
// own for code 115. A test arms a fault with a control line, calls beep(), then reads the
// properties. Log capture is switched on here during static initialization, so it already runs
// when the first fixture is built.
static const bool caught = testsupport::LogLines::catchAll();

constexpr std::uint16_t kBeep = 0x13;
constexpr std::uint16_t kErrorText = 0x6B;
// Bit 36 needs a 64-bit constant: shifting a plain int that far would be undefined.
constexpr std::uint64_t kErrorTextFlag = 1ULL << 36;
constexpr const char* kRussianText = "Команда не поддерживается в данном режиме";

// The language is read at each call, so the expected text follows the language in force and no
// wording is fixed here.
std::string textOf(std::int32_t code) { return errorText(code, currentLanguage()); }

class Envelope : public ::testing::TestWithParam<emu::Framing> {
protected:
    // The log is cleared last, so lines written while connecting and preparing the register do not
    // count in a test.
    void SetUp() override {
        classic.emulator().model().with([](emu::RegisterState& s) { s.model.flags |= kErrorTextFlag; });
        classic.control(std::string("error-text 115 ") + kRussianText);
        testsupport::LogLines::clear();
    }

    classic_interface::Impl& impl() { return classic.impl(); }
    // Returns the code runOperation gives. The body hands the register's answer to
    // updateOperatorNumber, which is how the operator number reaches its property.
    int beep() {
        return impl().runOperation("Beep", [&] { impl().updateOperatorNumber(impl().device->nativePrinter()->beep()); });
    }
    // Counts the requests the emulated register recorded with this code, so it tells what crossed
    // the link and not what the driver reported.
    std::size_t sent(std::uint16_t code) { return classic.device().requestsOf(code).size(); }
    // Keeps only the lines of this object's own logger, in log order; the tests check their exact
    // number and places.
    std::vector<testsupport::LoggedLine> instanceLines() {
        std::vector<testsupport::LoggedLine> found;
        for (auto& line : testsupport::LogLines::lines())
            if (line.logger == "ci_emulated") found.push_back(line);
        return found;
    }

    EmulatedClassic classic{GetParam()};
};

TEST_P(Envelope, ASuccessGivesZeroWithItsTextAndTheOperatorNumber) {
    // A stale non-zero code shows that a success really writes zero.
    impl().ResultCode.set(7);
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(impl().ResultCode.get(), 0);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(0));
    EXPECT_EQ(impl().OperatorNumber.get(), 30);
    EXPECT_EQ(sent(kBeep), 1u);
    EXPECT_EQ(sent(kErrorText), 0u);
}

TEST_P(Envelope, ARefusalCarriesTheDriversTextAndTheRegistersOwnInUtf8) {
    // The command code in a fault line is hexadecimal and the value decimal: 13 is kBeep, 115 the
    // result. One line spoils one answer.
    classic.control("fault result code=13 value=115");
    EXPECT_EQ(beep(), 115);
    EXPECT_EQ(impl().ResultCode.get(), 115);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(115));
    EXPECT_EQ(impl().ErrorDescription.get(), kRussianText);
    EXPECT_TRUE(impl().Connected.get());
    EXPECT_EQ(sent(kErrorText), 1u);

    // The order is fixed: the failed call at debug, then the driver's text, then the register's
    // own text, both at error.
    const auto lines = instanceLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, 'D');
    EXPECT_EQ(lines[0].message, "Beep() fail");
    EXPECT_EQ(lines[1].level, 'E');
    EXPECT_EQ(lines[1].message, textOf(115));
    EXPECT_EQ(lines[2].level, 'E');
    EXPECT_EQ(lines[2].message, kRussianText);
}

TEST_P(Envelope, ALaterSuccessKeepsTheRegistersText) {
    classic.control("fault result code=13 value=115");
    beep();
    // The fault was used up by the first beep, so this one succeeds; the success leaves
    // ErrorDescription alone.
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(impl().ErrorDescription.get(), kRussianText);
}

TEST_P(Envelope, ATextRequestAnswered55EmptiesTheTextAndIsNotSentAgain) {
    impl().ErrorDescription.set("earlier");
    // Both answers are spoiled: the beep is refused with 115, and the text request that follows it
    // with 55. That second refusal switches autoReadDetailedErrorDescription off.
    classic.control("fault result code=6B value=55");
    classic.control("fault result code=13 value=115");
    EXPECT_EQ(beep(), 115);
    EXPECT_EQ(impl().ErrorDescription.get(), "");
    EXPECT_FALSE(impl().autoReadDetailedErrorDescription);
    // Without a text read, the handler logs only the failure itself.
    EXPECT_EQ(instanceLines().size(), 2u);

    classic.control("fault result code=13 value=115");
    EXPECT_EQ(beep(), 115);
    // Still one request in total after two refused beeps: the second refusal asked for no text.
    EXPECT_EQ(sent(kErrorText), 1u);
}

// With the link gone there is nobody to ask for a text, so the earlier ErrorDescription stays as
// it was.
TEST_P(Envelope, ADroppedLinkGivesMinusOneAndAsksNothing) {
    impl().ErrorDescription.set("earlier");
    classic.control("fault close-mid-answer code=13");
    EXPECT_EQ(beep(), -1);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(-1));
    EXPECT_EQ(impl().ErrorDescription.get(), "earlier");
    EXPECT_FALSE(impl().Connected.get());
    EXPECT_EQ(sent(kErrorText), 0u);
}

TEST_P(Envelope, ClearResultGivesZero) {
    impl().ResultCode.set(-9);
    impl().ResultCodeDescription.set("Invalid property Price");
    EXPECT_EQ(impl().runOperation("ClearResult", [&] { impl().ClearResult(); }), 0);
    EXPECT_EQ(impl().ResultCode.get(), 0);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(0));
}

// An application callback that throws cannot turn the outcome of a command into another one:
// the register beeped once and the call says so.
TEST_P(Envelope, ThrowingCallbacksLeaveTheResultAsTheRegisterGaveIt) {
    // Set before the callbacks are installed, so this write cannot throw, and different from the
    // text of zero, so the operation's write is a change.
    impl().ResultCodeDescription.set("before");
    impl().setPropertyChangedCallback([](const std::string&) { throw std::runtime_error("changed"); });
    impl().setPropertyTouchedCallback([](const std::string&) { throw 42; });
    EXPECT_EQ(beep(), 0);
    EXPECT_EQ(sent(kBeep), 1u);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(0));
    EXPECT_TRUE(testsupport::LogLines::contains('E', "callback for ResultCodeDescription failed: changed"));
    // The thrown 42 is no std::exception and carries no message, so the expected line ends without
    // a reason.
    EXPECT_TRUE(testsupport::LogLines::contains('E', "callback for ResultCode failed"));

    classic.control("fault result code=13 value=115");
    EXPECT_EQ(beep(), 115);
    EXPECT_EQ(impl().ResultCode.get(), 115);
    EXPECT_EQ(impl().ErrorDescription.get(), kRussianText);
}

TEST_P(Envelope, OutsideAnOperationACallbacksExceptionReachesTheWriter) {
    impl().setPropertyChangedCallback([](const std::string&) { throw std::runtime_error("changed"); });
    EXPECT_THROW(impl().OperatorNumber.set(5), std::runtime_error);
    // The value is stored although the write threw.
    EXPECT_EQ(impl().OperatorNumber.get(), 5);
}

// With tracking on the touched set is emptied when the call ends: after a success nothing
// stays touched, after a failure only what the handler wrote afterwards.
TEST_P(Envelope, TrackingKeepsOnlyTheHandlersWritesAfterAFailure) {
    impl().useDefaultPropertyIfNotSetByUser = true;
    EXPECT_EQ(beep(), 0);
    EXPECT_TRUE(impl().touchedNames.empty());
    EXPECT_EQ(impl().ResultCode.get(), 0);
    EXPECT_EQ(impl().ResultCodeDescription.get(), "");
    // With tracking on, get() gives the default for a property that is not touched, while
    // storedValue() shows what the operation wrote: 0 against 30.
    EXPECT_EQ(impl().OperatorNumber.get(), 0);
    EXPECT_EQ(impl().OperatorNumber.storedValue(), 30);

    classic.control("fault result code=13 value=115");
    EXPECT_EQ(beep(), 115);
    EXPECT_EQ(impl().touchedNames, (decltype(impl().touchedNames){"ResultCode", "ResultCodeDescription", "Connected"}));
    EXPECT_EQ(impl().ResultCode.get(), 115);
    EXPECT_EQ(impl().ResultCodeDescription.get(), textOf(115));
    EXPECT_TRUE(impl().Connected.get());
    // The register's text was read and stored, but its name is not in the touched set, so get()
    // gives the empty default.
    EXPECT_EQ(impl().ErrorDescription.get(), "");
    EXPECT_EQ(impl().ErrorDescription.storedValue(), kRussianText);
}

INSTANTIATE_TEST_SUITE_P(Framings, Envelope, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return info.param == emu::Framing::V1 ? "V1" : "V2"; });

}  // namespace
}  // namespace orvanta::test
