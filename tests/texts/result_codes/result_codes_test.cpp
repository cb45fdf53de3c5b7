/*
 * Checks the result code texts at two levels: the row tables themselves and errorText, which
 * searches them. The table tests compare key sets with kCodesWithText, the list of codes that must
 * have a text in either language; the lookup tests use the same list to tell codes that have a row
 * from codes that get the default. A last pair of tests prints a sample in a child process for
 * each language, because the process language comes from the environment.
 */
#include <climits>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/subprocess.hpp"
#include "tests/texts/result_codes/script_checks.hpp"
#include "texts/text_lookups.hpp"
#include "texts/text_rows.hpp"

namespace {

using namespace orvanta;

// Repeated keys collapse in the set, so a set smaller than its table reveals a duplicate.
std::set<std::int32_t> keysOf(TextRows<std::int32_t> rows) {
    std::set<std::int32_t> keys;
    for (const auto& row : rows) keys.insert(row.key);
    return keys;
}

// "a..b, c" as written in the tables' descriptions.
std::set<std::int32_t> range(std::initializer_list<std::pair<std::int32_t, std::int32_t>> spans) {
    // Both ends of a span belong to it: {10, 14} gives five keys, and {33, 33} gives one.
    std::set<std::int32_t> keys;
    for (auto [from, to] : spans) {
        for (std::int32_t k = from; k <= to; ++k) keys.insert(k);
    }
    return keys;
}

std::set<std::int32_t> united(std::initializer_list<std::set<std::int32_t>> sets) {
    std::set<std::int32_t> all;
    for (const auto& s : sets) all.insert(s.begin(), s.end());
    return all;
}

// The spans hold 1 + 2 + 37 + 7 + 119 + 4 + 11 + 1 + 40 + 5 = 227 codes. A code that gains or
// loses a row must change here, in the table sizes below and, if it is listed there, among the
// codes without a row.
const std::set<std::int32_t> kCodesWithText = range({{-50, -50}, {-35, -34}, {-18, 18}, {20, 26}, {32, 150},
                                                      {155, 158}, {160, 170}, {172, 172}, {174, 213}, {224, 228}});

TEST(ResultCodeRows, EachTableHoldsItsCodesAndTogetherEachLanguageCoversTheSame227) {
    const auto fnEnglish = rows::fnResultCodeTextsEnglish();
    const auto resultEnglish = rows::resultCodeTextsEnglish();
    const auto fnRussian = rows::fnResultCodeTextsRussian();
    const auto fnRussianSecond = rows::fnResultCodeTextsRussianSecondPart();
    const auto resultRussian = rows::resultCodeTextsRussian();
    // English splits the 227 codes as 42 + 185 and Russian as 120 + 9 + 98, so the tables of the
    // two languages do not match one to one.
    EXPECT_EQ(fnEnglish.size(), 42u);
    EXPECT_EQ(resultEnglish.size(), 185u);
    EXPECT_EQ(fnRussian.size(), 120u);
    EXPECT_EQ(fnRussianSecond.size(), 9u);
    EXPECT_EQ(resultRussian.size(), 98u);

    EXPECT_EQ(keysOf(fnRussianSecond), range({{10, 14}, {24, 25}, {33, 33}, {121, 121}}));
    EXPECT_EQ(keysOf(fnEnglish), range({{1, 7}, {9, 14}, {16, 18}, {20, 25}, {32, 33}, {48, 48}, {121, 121},
                                        {160, 163}, {172, 172}, {174, 174}, {192, 192}, {194, 194}, {196, 196},
                                        {199, 200}, {209, 213}}));

    // Keys unique within each table, no code in two tables of one language.
    for (auto rowsOfTable : {fnEnglish, resultEnglish, fnRussian, fnRussianSecond, resultRussian}) {
        EXPECT_EQ(keysOf(rowsOfTable).size(), rowsOfTable.size());
    }
    // The sizes add up to the size of the union only when the two tables share no code.
    EXPECT_EQ(keysOf(fnEnglish).size() + keysOf(resultEnglish).size(),
              united({keysOf(fnEnglish), keysOf(resultEnglish)}).size());
    EXPECT_EQ(united({keysOf(fnEnglish), keysOf(resultEnglish)}), kCodesWithText);
    // For Russian the sizes alone prove the same: 120 + 9 + 98 unique keys can fill a union of 227
    // only without overlap.
    EXPECT_EQ(united({keysOf(fnRussian), keysOf(fnRussianSecond), keysOf(resultRussian)}), kCodesWithText);
    EXPECT_EQ(kCodesWithText.size(), 227u);
}

TEST(ResultCodeRows, EnglishTextsAreAsciiAndRussianTextsCyrillicWithoutMixedWords) {
    for (auto english : {rows::fnResultCodeTextsEnglish(), rows::resultCodeTextsEnglish()}) {
        for (const auto& row : english) {
            EXPECT_TRUE(orvanta::testing::isAscii(row.text)) << row.key << " " << row.text;
            EXPECT_NE(std::string(row.text), "") << row.key;
        }
    }
    for (auto russian : {rows::fnResultCodeTextsRussian(), rows::fnResultCodeTextsRussianSecondPart(),
                         rows::resultCodeTextsRussian()}) {
        for (const auto& row : russian) {
            // Some Cyrillic is enough, since Russian rows also hold Latin terms such as I2C and
            // UART. The next check is for single words that mix the two scripts, where a Latin
            // letter can pass unseen for a Cyrillic one that looks the same.
            EXPECT_TRUE(orvanta::testing::hasCyrillic(row.text)) << row.key << " " << row.text;
            EXPECT_FALSE(orvanta::testing::hasMixedScriptWord(row.text)) << row.key << " " << row.text;
        }
    }
}

struct TextCase {
    std::int32_t code;
    const char* english;
    const char* russian;
};

TEST(ErrorText, GivesTheFirstTableThatHoldsTheCodeByteForByte) {
    // Trailing blanks, the apostrophe after "overflow" and unusual spellings are part of the
    // comparison, so tidying a text here or in its table alone makes the test fail. Codes 103 and
    // 128 to 131 share one English text, though most of their Russian texts differ, so the Russian
    // column shows whether the right row was found.
    const TextCase cases[] = {
        {0, "No errors", "Ошибок нет"},
        {1, "Unknown command or unknown parameters",
         "Неизвестная команда, неверный формат посылки или неизвестные параметры "},
        {8, "FS no requested data", "ФН: нет запрошенных данных"},
        {33, "No connection with FN. Fatal error !!!", "Нет связи с ФН. Фатальная ошибка !!!"},
        {47, "EKLZ not answered", "Таймаут обмена с ФН"},
        {172, "Missing required TLV tags", "В блоке TLV отсутствуют необходимые реквизиты"},
        {128, "FM connection error", "Ошибка связи с ФП (превышен таймаут I2C с контроллером)"},
        {129, "FM connection error",
         "Ошибка связи с ФП (контроллер отсутствует!? (получен NAK по I2C) или принят неполный кадр от "
         "контроллера UART)"},
        {130, "FM connection error", "Ошибка связи с ФП (неверный формат данных в кадре I2C)"},
        {131, "FM connection error", "Ошибка связи с ФП (неверная контрольная сумма передаваемого кадра по I2C)"},
        {103, "FM connection error", "Ошибка связи с ФП"},
        {-8, "Unknown error", "Неопознанная ошибка"},
        {-1, "Inout error", "Ошибка ввода вывода"},
        {-6, "Inout error 4", "Ошибка ввода вывода"},
        {-2, "Transport level is not available", "Транспортный уровень недоступепн"},
        {-3, "Some applications use this serial port", "Com-порт занят другим приложением"},
        {-9, "Value is out of range", "Параметр вне диапазона"},
        {-11, "Protocol error", "Ошибка протокола"},
        {-12, "Not supported", "Не поддерживается в данной версии драйвера"},
        {-50, "Operation timeout", "Тайм-аут операции"},
        {51, "Incorrect command parameters", "Некорректные параметры в команде"},
        {72, "Receipt sum overflow'", "Переполнение итога чека"},
        {78, "24 hours over'", "Смена превысила 24 часа"},
        {91, "Surcharge range overflow", "Переполнение диапазона надбавок"},
        {104, "Insufficient tax sum", "Не хватает денег по обороту налогов"},
        {109, "Insufficient tax sum", "Не хватает денег по налогу"},
        {126, "Invalid command length", "Неверное значение в поле длины"},
        {196, "Shift numbers mismatch ", "Несовпадение номеров смен"},
        {200, "There is no connection with the printer or there are no pulses from the tachometer ",
         "Нет связи с принтером или отсутствуют импульсы от таходатчика"},
        {205, "Ej db is broken",
         "Обратитесь в ЦТО,   тест целостности архива ЭКЛЗ не прошел, код ошибки ЭКЛЗ можно запросить командой "
         "10H"},
        {213, "Authentication error ", "Ошибка аутентификации"},
        {228, "Bill acceptor total not zero", "Итог купюроприемника не нулевой"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(errorText(c.code, kLanguageEnglish), c.english);
        EXPECT_STREQ(errorText(c.code, kLanguageRussian), c.russian);
        // 2 and -1 stand for no known language and must fall back to English, as in formatMessage.
        EXPECT_STREQ(errorText(c.code, 2), c.english);
        EXPECT_STREQ(errorText(c.code, -1), c.english);
    }
}

TEST(ErrorText, CodesWithoutARowAnywhereGiveTheDefault) {
    // Most of these codes sit at the edges of the gaps in kCodesWithText: 151 and 154 bound the
    // gap after 150, while -36 and -33 lie on either side of the pair -35 and -34. An off-by-one
    // in a table would show here first.
    for (std::int32_t code : {19, 27, 31, 151, 154, 159, 171, 173, 214, 223, 229, 255, 256, -19, -20, -33, -36,
                              -49, -51, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(code);
        // Guards the list itself: a code that later gets a row fails here and has to leave this
        // list.
        EXPECT_FALSE(kCodesWithText.count(code));
        EXPECT_STREQ(errorText(code, kLanguageEnglish), "Unknown error");
        EXPECT_STREQ(errorText(code, kLanguageRussian), "Неопознанная ошибка");
        EXPECT_STREQ(errorText(code, 5), "Unknown error");
    }
}

TEST(ErrorText, EveryCodeWithARowIsAnsweredByItsOwnRowNotTheDefault) {
    for (std::int32_t code : kCodesWithText) {
        SCOPED_TRACE(code);
        // Comparing texts cannot tell this row from the default, so the code is left out; its row
        // is covered by the key sets above.
        if (code == -8) continue;  // its own row has the default's text
        EXPECT_STRNE(errorText(code, kLanguageEnglish), "Unknown error");
        EXPECT_STRNE(errorText(code, kLanguageRussian), "Неопознанная ошибка");
    }
}

// Run in a fresh process: a sample of the texts in the process's own language, for a reader
// to check by eye in the test log.
TEST(ResultCodeChild, DISABLED_PrintsSample) {
    // 19 has no row and is there to show the default text next to the real ones.
    for (std::int32_t code : {-50, -12, -9, -8, -1, 0, 1, 33, 47, 51, 115, 128, 172, 205, 228, 19}) {
        std::printf("%d: %s\n", static_cast<int>(code), errorText(code, currentLanguage()));
    }
}

TEST(ResultCodeSample, EachLanguagePrintsItsOwnTextsInAFreshProcess) {
    struct Case {
        const char* lang;
        const char* zeroLine;
        const char* unknownLine;
    };
    // Each run looks for one code with a row and one without, so both the table and the default
    // are seen to follow ORVANTA_LANG.
    for (const Case& c : {Case{"ru", "0: Ошибок нет\n", "19: Неопознанная ошибка\n"},
                          Case{"en", "0: No errors\n", "19: Unknown error\n"}}) {
        const auto child = testsupport::runChildTest("ResultCodeChild.DISABLED_PrintsSample",
                                                     testsupport::ProcessOptions{{"ORVANTA_LANG", c.lang}});
        // Stops at a failed child, whose description says more than a missing line would.
        ASSERT_TRUE(child.childTestPassed()) << child.describe();
        EXPECT_NE(child.out.find(c.zeroLine), std::string::npos) << child.out;
        EXPECT_NE(child.out.find(c.unknownLine), std::string::npos) << child.out;
        // The sample goes on to the parent's output, since the child's own output was captured and
        // would not reach the log otherwise.
        std::cout << "ORVANTA_LANG=" << c.lang << "\n" << child.out;
    }
}

}  // namespace
