// The register's own error texts through the device object: which codes ask the register, the
// cache, and the local text when the register cannot say.
#include <gtest/gtest.h>

#include "tests/support/emulated_device.hpp"
#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

namespace orvanta::test {
namespace {

constexpr std::uint16_t kErrorText = 0x6B;
constexpr const char* kCyrillicText = "Неверный пароль оператора";

// A register with a device already connected to it. The members below are built before the
// constructor body runs, register first, so the device can be used there.
struct Connected {
    Connected() { EXPECT_EQ(device->nativePrinter()->connect().result, 0); }
    // Counts the requests for error texts on the first connection, which shows whether an answer
    // came from the cache.
    std::size_t asked() const { return reg.requestsOf(kErrorText).size(); }

    EmulatedDevice reg;
    std::unique_ptr<ZelmorFiscalPrinter> device = reg.makeDevice();
};

TEST(ErrorTexts, CodesTheCommandCannotCarryGetTheLocalTextWithoutAsking) {
    Connected link;
    // The request carries the code in a single byte, so negative codes and those from 256 up can't
    // be sent, and 0 isn't asked about either.
    for (std::int32_t code : {0, -1, -9, -8, 256, 300}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(link.device->getErrorDescription(code), errorText(code, currentLanguage()));
    }
    // Counts requests of every kind, so the lookups caused no other traffic either.
    EXPECT_EQ(link.reg.requests().size(), 0u);
}

TEST(ErrorTexts, ARegisterTextIsAskedOnceInWindows1251AndKeptInUtf8) {
    Connected link;
    link.reg.control(std::string("error-text 79 ") + kCyrillicText);
    EXPECT_EQ(link.device->getErrorDescription(79), kCyrillicText);
    EXPECT_EQ(link.device->getErrorDescription(79), kCyrillicText);
    const auto requests = link.reg.requestsOf(kErrorText);
    ASSERT_EQ(requests.size(), 1u);
    // The whole request is two bytes, the command and the error code, with no password.
    EXPECT_EQ(requests[0].request, (emu::Bytes{0x6B, 79}));
    // The built-in text of another code is asked for on its own.
    EXPECT_EQ(link.device->getErrorDescription(51), "Incorrect command parameters");
    // Three lookups but two requests: the second lookup of code 79 came from the cache.
    EXPECT_EQ(link.asked(), 2u);
}

TEST(ErrorTexts, ADroppedLinkIsReconnectedFirstWhenReconnectingIsOn) {
    Connected link;
    link.device->setReconnectPort(true);
    link.device->nativePrinter()->disconnect();
    link.reg.emulator().model().with([](emu::RegisterState& s) { s.errorTexts[80] = "Идёт печать"; });
    EXPECT_EQ(link.device->getErrorDescription(80), "Идёт печать");
    // Index 1 is the second connection, opened by the lookup itself after the disconnect.
    EXPECT_EQ(link.reg.requestsOf(kErrorText, 1).size(), 1u);
}

TEST(ErrorTexts, WithoutALinkTheLocalTextComesAndNothingIsKept) {
    EmulatedDevice reg;
    auto device = reg.makeDevice();
    // Reconnecting is off by default, so the lookup doesn't open the link and falls back to the
    // local text.
    EXPECT_EQ(device->getErrorDescription(79), errorText(79, currentLanguage()));
    ASSERT_EQ(device->nativePrinter()->connect().result, 0);
    reg.emulator().model().with([](emu::RegisterState& s) { s.errorTexts[79] = kCyrillicText; });
    // If the local text had been cached for code 79, the register's own text couldn't appear here.
    EXPECT_EQ(device->getErrorDescription(79), kCyrillicText);
}

// Run in fresh processes, one per language.
TEST(ErrorTexts, DISABLED_ChildARefusalGivesTheLocalTextAndIsAskedAgain) {
    Connected link;
    // The fault applies to one answer, so the first lookup is refused and the second reaches the
    // register's text.
    link.reg.control("fault result code=6B value=55");
    const char* expected = std::getenv("EXPECTED_TEXT");
    // Must stop the test here: comparing a string with a null pointer below would be undefined.
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(link.device->getErrorDescription(79), expected);
    EXPECT_EQ(link.asked(), 1u);
    link.reg.emulator().model().with([](emu::RegisterState& s) { s.errorTexts[79] = kCyrillicText; });
    EXPECT_EQ(link.device->getErrorDescription(79), kCyrillicText);
    // A refusal isn't remembered, so the same code is asked about a second time.
    EXPECT_EQ(link.asked(), 2u);
}

TEST(ErrorTexts, ARefusalGivesTheLocalTextInTheProcessLanguage) {
    const struct {
        const char* language;
        const char* text;
    } cases[] = {{"en", "Invalid password"}, {"ru", "Неверный пароль"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The child test is disabled in normal runs and depends on the variables set here, so its
        // name in this string must follow any renaming.
        const auto r = testsupport::runChildTest("ErrorTexts.DISABLED_ChildARefusalGivesTheLocalTextAndIsAskedAgain",
                                                 {{"ORVANTA_LANG", c.language},
                                                  {"ORVANTA_LOG_FLAGS", "0"},
                                                  {"EXPECTED_TEXT", c.text}});
        EXPECT_TRUE(r.childTestPassed()) << r.describe();
    }
}

}  // namespace
}  // namespace orvanta::test
