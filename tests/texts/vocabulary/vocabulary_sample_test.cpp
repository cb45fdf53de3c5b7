// A fresh process in each language prints the sample of every table; the output is shown in
// the test log so the texts can be checked by eye.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/support/subprocess.hpp"
#include "texts/language.hpp"
#include "vocabulary_sample.hpp"

namespace {

struct LanguageCase {
    const char* setting;
    orvanta::Language language;
    const char* spotLine;
};

TEST(VocabularySample, AFreshProcessPrintsEveryTableInTheLanguageOfItsEnvironment) {
    const LanguageCase cases[] = {
        {"en", orvanta::kLanguageEnglish, "0x18 \"Opened document: buy\"\n"},
        {"ru", orvanta::kLanguageRussian, "0x18 \"Открытый документ: покупка\"\n"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.setting);
        const auto result = testsupport::runProcess(VOCABULARY_SAMPLE_PROGRAM, {.env = {{"ORVANTA_LANG", c.setting}}});
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        std::cout << "---- ORVANTA_LANG=" << c.setting << "\n" << result.out;
        EXPECT_EQ(result.out, vocabularytest::vocabularySample(c.language));
        EXPECT_NE(result.out.find(c.spotLine), std::string::npos);
        // Command names are Russian in both languages, trailing blank included.
        EXPECT_NE(result.out.find("0xFF60 \"Запрос параметра фискализации \"\n"), std::string::npos);
    }
}

}  // namespace
