// The bodies the generated getters and setters run, over the implementation's real
// accessors: what each traces, what a secret one keeps out of the trace, and what passes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/member_bodies.hpp"
#include "tests/classic/trace/trace_lines.hpp"

namespace orvanta::test {
namespace {

// Only the call matters, not the value: it runs during static initialisation, before a test
// constructs an Impl and its logger.
static const bool caught = testsupport::LogLines::catchAll();

using Impl = classic_interface::Impl;
using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The instance name "members" gives the logger name "ci_members", by which lines() picks out this
// object's lines. The two names have to change together.
class MemberBodies : public ::testing::Test {
protected:
    // The impl member is constructed before SetUp runs, so clearing here also drops what its
    // construction logged. The tests compare whole traces and would fail on any extra line.
    void SetUp() override { testsupport::LogLines::clear(); }
    Lines lines() const { return linesOf("ci_members"); }

    Impl impl{"members"};
};

TEST_F(MemberBodies, ASetterTracesItsArgumentAndAGetterItsResult) {
    // Each call leaves two lines. A setter shows its value on the entry line and ends with ok; a
    // getter enters with empty parentheses and shows its value at the end.
    runSetter(impl, "Set_CheckType", &Impl::Set_CheckType, 2);
    EXPECT_EQ(runGetter(impl, "Get_CheckType", &Impl::Get_CheckType), 2);
    EXPECT_EQ(lines(), (Lines{"T Set_CheckType(`2`)", "T Set_CheckType() ok", "T Get_CheckType()",
                              "T Get_CheckType() -> `2`"}));
}

// Texts, bytes and dates reach their accessors by reference. (The body traces what it is
// handed; which members keep their value out of the trace is the catalogue's choice.)
TEST_F(MemberBodies, AccessorsTakingAReferenceRunThroughTheSameBodies) {
    runSetter(impl, "Set_Date", &Impl::Set_Date, 1700000000LL);
    runSetter(impl, "Set_AuthData", &Impl::Set_AuthData, Bytes{0x01, 0xAB, 0xFF});
    // The {0} would be taken as a placeholder if the text were ever used as a format string; it
    // has to come out unchanged in the trace and from the getter.
    runSetter(impl, "Set_DocumentName", &Impl::Set_DocumentName, std::string("Чек {0}"));
    runSetter(impl, "Set_CodePage", &Impl::Set_CodePage, classic_interface::CODE_PAGE_RUSSIAN);
    EXPECT_EQ(runGetter(impl, "Get_Date", &Impl::Get_Date), 1700000000LL);
    EXPECT_EQ(runGetter(impl, "Get_AuthData", &Impl::Get_AuthData), (Bytes{0x01, 0xAB, 0xFF}));
    EXPECT_EQ(runGetter(impl, "Get_DocumentName", &Impl::Get_DocumentName), "Чек {0}");
    EXPECT_EQ(runGetter(impl, "Get_CodePage", &Impl::Get_CodePage), classic_interface::CODE_PAGE_RUSSIAN);
    EXPECT_EQ(lines(), (Lines{"T Set_Date(`1700000000`)", "T Set_Date() ok",
                              "T Set_AuthData(`01 AB FF`)", "T Set_AuthData() ok",
                              "T Set_DocumentName(`Чек {0}`)", "T Set_DocumentName() ok",
                              "T Set_CodePage(`CODE_PAGE_RUSSIAN`)", "T Set_CodePage() ok",
                              "T Get_Date()", "T Get_Date() -> `1700000000`",
                              "T Get_AuthData()", "T Get_AuthData() -> `01 AB FF`",
                              "T Get_DocumentName()", "T Get_DocumentName() -> `Чек {0}`",
                              "T Get_CodePage()", "T Get_CodePage() -> `CODE_PAGE_RUSSIAN`"}));
}

TEST_F(MemberBodies, SecretValuesNeverReachTheTrace) {
    runSecretSetter(impl, "Set_PUKCode", &Impl::Set_PUKCode, 918273);
    runSecretSetter(impl, "Set_Token", &Impl::Set_Token, std::string("tok-5ecret"));
    // The same accessor shows its bytes in the test above: secrecy comes from the body the caller
    // picks, not from the accessor.
    runSecretSetter(impl, "Set_AuthData", &Impl::Set_AuthData, Bytes{0x5E, 0xC7});
    // The caller still gets the real value; only the trace goes without it, ending in ok where a
    // plain getter would show the result.
    EXPECT_EQ(runSecretGetter(impl, "Get_PUKCode", &Impl::Get_PUKCode), 918273);
    EXPECT_EQ(runSecretGetter(impl, "Get_Token", &Impl::Get_Token), "tok-5ecret");
    EXPECT_EQ(runSecretGetter(impl, "Get_AuthData", &Impl::Get_AuthData), (Bytes{0x5E, 0xC7}));
    EXPECT_EQ(lines(), (Lines{"T Set_PUKCode()", "T Set_PUKCode() ok", "T Set_Token()", "T Set_Token() ok",
                              "T Set_AuthData()", "T Set_AuthData() ok", "T Get_PUKCode()", "T Get_PUKCode() ok",
                              "T Get_Token()", "T Get_Token() ok", "T Get_AuthData()", "T Get_AuthData() ok"}));
}

// Outside an operation nothing contains a failing callback: the setter ends failed and the
// exception reaches the caller.
TEST_F(MemberBodies, AFailingPropertyCallbackLeavesTheSetterAfterItsFailLine) {
    // Touching a property calls this back from within the setter, so the throw comes after the
    // entry line is written and before the setter can end ok.
    impl.setPropertyTouchedCallback([](const std::string&) { throw std::runtime_error("callback down"); });
    EXPECT_THROW(runSetter(impl, "Set_CheckType", &Impl::Set_CheckType, 1), std::runtime_error);
    EXPECT_EQ(lines(), (Lines{"T Set_CheckType(`1`)", "T Set_CheckType() fail"}));
}

TEST_F(MemberBodies, AboveTheTraceLevelTheyWriteNothingAndReturnTheSame) {
    // Info lies above trace, so neither the entry nor the end line may appear, while the value
    // must still be stored and returned. 2.5 is exact in binary, which makes the plain equality
    // sound.
    impl.logger->set_level(spdlog::level::info);
    runSetter(impl, "Set_Quantity", &Impl::Set_Quantity, 2.5);
    EXPECT_EQ(runGetter(impl, "Get_Quantity", &Impl::Get_Quantity), 2.5);
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace orvanta::test
