#include "texts/language.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using orvanta::kLanguageEnglish;
using orvanta::kLanguageRussian;
using orvanta::Language;

TEST(LanguageSetting, DecidesByCaseSensitiveSubstringRuFirst) {
    struct Case {
        const char* value;
        std::optional<Language> expected;
    };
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
    const Language second = orvanta::currentLanguage();
    std::printf("language=%d,%d\n", static_cast<int>(first), static_cast<int>(second));
}

// The output of this test binary re-run with only `environment` (like `env -i`).
std::string runChild(const std::vector<std::string>& environment) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        ADD_FAILURE() << "cannot find the test binary";
        return {};
    }
    self.resize(static_cast<std::size_t>(length));

    std::vector<std::string> args{self, "--gtest_also_run_disabled_tests",
                                  "--gtest_filter=LanguageChild.DISABLED_PrintsCurrentLanguage"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn failed";
        return {};
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
}

std::string languageLine(Language language) {
    const int n = static_cast<int>(language);
    return "language=" + std::to_string(n) + "," + std::to_string(n) + "\n";
}

struct EnvironmentCase {
    const char* what;
    std::vector<std::string> environment;
    Language expected;
};

class FreshProcessLanguage : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(FreshProcessLanguage, IsDecidedOnceFromTheEnvironment) {
    const EnvironmentCase& c = GetParam();
    const std::string output = runChild(c.environment);
    EXPECT_NE(output.find(languageLine(c.expected)), std::string::npos) << c.what << "\n" << output;
}

const std::string kLong(4096, 'x');

INSTANTIATE_TEST_SUITE_P(
    Variables, FreshProcessLanguage,
    ::testing::Values(
        EnvironmentCase{"ru over an English locale", {"ORVANTA_LANG=ru", "LANG=en_US.UTF-8"}, kLanguageRussian},
        EnvironmentCase{"ru_RU", {"ORVANTA_LANG=ru_RU", "LC_ALL=en_US"}, kLanguageRussian},
        EnvironmentCase{"true holds ru", {"ORVANTA_LANG=true", "LANG=en_US"}, kLanguageRussian},
        EnvironmentCase{"ru_en: ru first", {"ORVANTA_LANG=ru_en"}, kLanguageRussian},
        EnvironmentCase{"en over a Russian locale", {"ORVANTA_LANG=en", "LANG=ru_RU.UTF-8"}, kLanguageEnglish},
        EnvironmentCase{"en_US", {"ORVANTA_LANG=en_US", "LC_ALL=ru_RU"}, kLanguageEnglish},
        EnvironmentCase{"French holds en", {"ORVANTA_LANG=French", "LANG=ru_RU"}, kLanguageEnglish},
        EnvironmentCase{"en_RU: RU in capitals is no ru", {"ORVANTA_LANG=en_RU", "LANG=ru_RU"}, kLanguageEnglish},
        EnvironmentCase{"RU leaves it to the locale", {"ORVANTA_LANG=RU", "LANG=en_US"}, kLanguageEnglish},
        EnvironmentCase{"RU, Russian locale", {"ORVANTA_LANG=RU", "LANG=ru_RU"}, kLanguageRussian},
        EnvironmentCase{"EN, Russian locale", {"ORVANTA_LANG=EN", "LANG=ru_RU"}, kLanguageRussian},
        EnvironmentCase{"de, Russian locale", {"ORVANTA_LANG=de", "LANG=Russian_Russia.1251"}, kLanguageRussian},
        EnvironmentCase{"empty value, Russian locale", {"ORVANTA_LANG=", "LANG=ru_RU"}, kLanguageRussian},
        EnvironmentCase{"4 KiB without a language", {"ORVANTA_LANG=" + kLong, "LANG=ru_RU"}, kLanguageRussian},
        EnvironmentCase{"4 KiB ending in ru", {"ORVANTA_LANG=" + kLong + "ru", "LANG=en_US"}, kLanguageRussian},
        EnvironmentCase{"bytes above 0x7F", {"ORVANTA_LANG=\xD1\x80\xD1\x83\xFF", "LANG=en_US"}, kLanguageEnglish},
        EnvironmentCase{"bytes above 0x7F around en", {"ORVANTA_LANG=\xFF" "en\xFE", "LANG=ru_RU"}, kLanguageEnglish},
        EnvironmentCase{"Windows Russian name", {"LANG=Russian_Russia.1251"}, kLanguageRussian},
        EnvironmentCase{"Windows English name", {"LANG=English_United States.1252"}, kLanguageEnglish},
        EnvironmentCase{"ru in capitals", {"LC_MESSAGES=RU_RU"}, kLanguageRussian},
        EnvironmentCase{"Russian name not installed", {"LC_ALL=ru_RU.KOI8-R@notinstalled"}, kLanguageRussian},
        EnvironmentCase{"LC_ALL before LANG", {"LC_ALL=en_US.UTF-8", "LANG=ru_RU.UTF-8"}, kLanguageEnglish},
        EnvironmentCase{"LC_MESSAGES before LANG", {"LC_MESSAGES=ru_RU", "LANG=en_US"}, kLanguageRussian},
        EnvironmentCase{"empty LC_ALL is skipped", {"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU"}, kLanguageRussian},
        EnvironmentCase{"nothing set: the C locale", {}, kLanguageEnglish}));

}  // namespace
