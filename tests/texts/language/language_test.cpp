/*
 * Checks how the driver picks its language, first rule by rule and then as a whole. Two table
 * tests call the pure functions for the setting's value and for a locale name. The answer of
 * currentLanguage stays fixed for the life of a process, so each environment in the parameter list
 * gets its own child process, which runs the disabled test and prints what it was told. The parent
 * then looks for the expected line in the child's output.
 */
#include "texts/language.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/case_name.hpp"
#include "tests/support/subprocess.hpp"

namespace {

using orvanta::kLanguageEnglish;
using orvanta::kLanguageRussian;
using orvanta::Language;

// An empty optional means that the value settles nothing and the choice is left to the locale,
// which is different from answering English.
TEST(LanguageSetting, DecidesByCaseSensitiveSubstringRuFirst) {
    struct Case {
        const char* value;
        std::optional<Language> expected;
    };
    // The match may lie anywhere: "true" holds "ru" and "French" holds "en". "ru_en" holds both
    // and shows that "ru" is tried first, while "en_RU" is English because capitals do not match.
    const Case cases[] = {
        {"ru", kLanguageRussian},   {"ru_RU", kLanguageRussian}, {"true", kLanguageRussian},
        {"ru_en", kLanguageRussian}, {"en", kLanguageEnglish},   {"en_US", kLanguageEnglish},
        {"French", kLanguageEnglish}, {"en_RU", kLanguageEnglish}, {"RU", std::nullopt},
        {"EN", std::nullopt},         {"de", std::nullopt},        {"", std::nullopt},
        {"r", std::nullopt},          {"\xD1\x80\xD1\x83", std::nullopt},  // Cyrillic letters, not "ru"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(orvanta::languageFromSetting(c.value), c.expected);
    }
}

// Unlike the setting, a locale name always gives a language: whatever does not begin with the two
// letters is English, including the empty name and the lone "r", which is too short to match.
TEST(LanguageSetting, LocaleNamesBeginningWithRuInAnyCaseAreRussian) {
    struct Case {
        const char* name;
        Language expected;
    };
    const Case cases[] = {
        {"Russian_Russia.1251", kLanguageRussian},
        {"ru_RU.UTF-8", kLanguageRussian},
        {"RU_ru", kLanguageRussian},
        {"rU", kLanguageRussian},
        {"English_United States.1252", kLanguageEnglish},
        {"en_US.UTF-8", kLanguageEnglish},
        {"C", kLanguageEnglish},
        {"POSIX", kLanguageEnglish},
        {"r", kLanguageEnglish},
        {"", kLanguageEnglish},
        {"uk_UA.UTF-8", kLanguageEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orvanta::languageOfLocaleName(c.name), c.expected);
    }
}

// Run in a fresh process by the tests below: prints the language of the first call, and of a
// second call after the environment has been turned the other way.
TEST(LanguageChild, DISABLED_PrintsCurrentLanguage) {
    const Language first = orvanta::currentLanguage();
    ::setenv("ORVANTA_LANG", first == kLanguageRussian ? "en" : "ru", 1);
    ::setenv("LC_ALL", first == kLanguageRussian ? "en_US" : "ru_RU", 1);
    // Both variables now point to the other language, so a second reading of the environment would
    // print two different numbers.
    const Language second = orvanta::currentLanguage();
    std::printf("language=%d,%d\n", static_cast<int>(first), static_cast<int>(second));
}

// The same number stands twice because both calls in the child must agree; a language numbered 1
// gives "language=1,1".
std::string languageLine(Language language) {
    const int n = static_cast<int>(language);
    return "language=" + std::to_string(n) + "," + std::to_string(n) + "\n";
}

struct EnvironmentCase {
    const char* what;
    std::map<std::string, std::string> environment;
    Language expected;
};

class FreshProcessLanguage : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(FreshProcessLanguage, IsDecidedOnceFromTheEnvironment) {
    const EnvironmentCase& c = GetParam();
    // The DISABLED_ prefix keeps the child test out of ordinary runs, so it has to be started by
    // its full name. Renaming the test means changing this string too.
    const auto child = testsupport::runChildTest("LanguageChild.DISABLED_PrintsCurrentLanguage",
                                                 testsupport::ProcessOptions(c.environment));
    ASSERT_TRUE(child.childTestPassed()) << c.what << "\n" << child.describe();
    EXPECT_NE(child.out.find(languageLine(c.expected)), std::string::npos) << c.what << "\n" << child.describe();
}

// Holds neither "ru" nor "en". With "ru" appended the match begins at offset 4096, so a search
// that stopped after the first 4 KiB would miss it.
const std::string kLong(4096, 'x');

// The cases pin the order ORVANTA_LANG, LC_ALL, LC_MESSAGES, LANG, where an empty variable or a
// setting without a match passes the choice on. Most pair the deciding variable with one that says
// the opposite, so that a wrong order shows. The literal "\xFF" "en\xFE" is split because a hex
// escape would otherwise swallow the "e" as another digit. The test names are made from `what`, so
// these texts must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Variables, FreshProcessLanguage,
    ::testing::Values(
        EnvironmentCase{"ru over an English locale", {{"ORVANTA_LANG", "ru"}, {"LANG", "en_US.UTF-8"}}, kLanguageRussian},
        EnvironmentCase{"ru_RU", {{"ORVANTA_LANG", "ru_RU"}, {"LC_ALL", "en_US"}}, kLanguageRussian},
        EnvironmentCase{"true holds ru", {{"ORVANTA_LANG", "true"}, {"LANG", "en_US"}}, kLanguageRussian},
        EnvironmentCase{"ru_en: ru first", {{"ORVANTA_LANG", "ru_en"}}, kLanguageRussian},
        EnvironmentCase{"en over a Russian locale", {{"ORVANTA_LANG", "en"}, {"LANG", "ru_RU.UTF-8"}}, kLanguageEnglish},
        EnvironmentCase{"en_US", {{"ORVANTA_LANG", "en_US"}, {"LC_ALL", "ru_RU"}}, kLanguageEnglish},
        EnvironmentCase{"French holds en", {{"ORVANTA_LANG", "French"}, {"LANG", "ru_RU"}}, kLanguageEnglish},
        EnvironmentCase{"en_RU: RU in capitals is no ru", {{"ORVANTA_LANG", "en_RU"}, {"LANG", "ru_RU"}}, kLanguageEnglish},
        EnvironmentCase{"RU leaves it to the locale", {{"ORVANTA_LANG", "RU"}, {"LANG", "en_US"}}, kLanguageEnglish},
        EnvironmentCase{"RU, Russian locale", {{"ORVANTA_LANG", "RU"}, {"LANG", "ru_RU"}}, kLanguageRussian},
        EnvironmentCase{"EN, Russian locale", {{"ORVANTA_LANG", "EN"}, {"LANG", "ru_RU"}}, kLanguageRussian},
        EnvironmentCase{"de, Russian locale", {{"ORVANTA_LANG", "de"}, {"LANG", "Russian_Russia.1251"}}, kLanguageRussian},
        EnvironmentCase{"empty value, Russian locale", {{"ORVANTA_LANG", ""}, {"LANG", "ru_RU"}}, kLanguageRussian},
        EnvironmentCase{"4 KiB without a language", {{"ORVANTA_LANG", kLong}, {"LANG", "ru_RU"}}, kLanguageRussian},
        EnvironmentCase{"4 KiB ending in ru", {{"ORVANTA_LANG", kLong + "ru"}, {"LANG", "en_US"}}, kLanguageRussian},
        EnvironmentCase{"bytes above 0x7F", {{"ORVANTA_LANG", "\xD1\x80\xD1\x83\xFF"}, {"LANG", "en_US"}}, kLanguageEnglish},
        EnvironmentCase{"bytes above 0x7F around en", {{"ORVANTA_LANG", "\xFF" "en\xFE"}, {"LANG", "ru_RU"}}, kLanguageEnglish},
        EnvironmentCase{"Windows Russian name", {{"LANG", "Russian_Russia.1251"}}, kLanguageRussian},
        EnvironmentCase{"Windows English name", {{"LANG", "English_United States.1252"}}, kLanguageEnglish},
        EnvironmentCase{"ru in capitals", {{"LC_MESSAGES", "RU_RU"}}, kLanguageRussian},
        EnvironmentCase{"Russian name not installed", {{"LC_ALL", "ru_RU.KOI8-R@notinstalled"}}, kLanguageRussian},
        EnvironmentCase{"LC_ALL before LANG", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, kLanguageEnglish},
        EnvironmentCase{"LC_MESSAGES before LANG", {{"LC_MESSAGES", "ru_RU"}, {"LANG", "en_US"}}, kLanguageRussian},
        EnvironmentCase{"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU"}}, kLanguageRussian},
        EnvironmentCase{"nothing set: the C locale", {}, kLanguageEnglish}),
    [](const auto& info) { return testsupport::caseName(info.param.what); });

}  // namespace
