// Cash, extended cash and operation register names: the named examples, the rows that differ
// from their run, the period of every run, the defaults, and the three tables kept apart.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "tests/support/subprocess.hpp"
#include "texts/text_lookups.hpp"

namespace {

using namespace orvanta;

using Lookup = const char* (*)(std::int32_t, Language);

// The language is set per row, so English and Russian samples of one key can stand in the same
// list.
struct Name {
    std::int32_t key;
    Language language;
    const char* text;
};

void expectNames(Lookup lookup, std::initializer_list<Name> names) {
    for (const Name& name : names) {
        // The key and language go into the trace because a failure in this helper reports the
        // helper's own line, the same for every row. EXPECT rather than ASSERT lets the rest of
        // the list be checked after a mismatch.
        SCOPED_TRACE("key " + std::to_string(name.key) + " language " + std::to_string(name.language));
        EXPECT_STREQ(lookup(name.key, name.language), name.text);
    }
}

constexpr Language en = kLanguageEnglish;
constexpr Language ru = kLanguageRussian;

// The keys count in fours: sales, buys, sale refunds, buy refunds. A department key is 4 *
// (department - 1) + operation, so 7 = 4 * 1 + 3 is the buys refund of department 2, and 48 = 4 *
// 12 is the sales of department 13. Payments start at 72 with cash as the first type, so 87 = 72 +
// 4 * 3 + 3 is type 4, buy refunds. Tax turnovers start at 88 and tax accumulations at 104, in the
// same steps.
TEST(CashRegisterNames, RunsOfTheReceiptBlock) {
    expectNames(cashRegisterName, {
        {0, en, "Sales accumulation in 1 department in receipt"},
        {7, en, "Buys refund accumulation in 2 department in receipt"},
        {48, en, "Sales accumulation in 13 department in receipt"},
        {63, en, "Buys refund accumulation in 16 department in receipt"},
        {64, en, "Discounts accumulation from sales in receipt"},
        {66, en, "Discounts accumulation from sale refunds in receipt"},
        {68, en, "Charges accumulation on sales in receipt"},
        {72, en, "Cash payment accumulation of sales in receipt"},
        {76, en, "Payment type 2 accumulation of sales in receipt"},
        {87, en, "Payment type 4 accumulation of buy refunds in receipt"},
        {88, en, "Tax A turnover of sales in receipt"},
        {102, en, "Tax D turnover of sale refunds in receipt"},
        {104, en, "Tax A accumulations of sales in receipt"},
        {119, en, "Tax D accumulations of buy refunds in receipt"},
        {0, ru, "Накопление продаж в 1 отдел в чеке"},
        {7, ru, "Накопление возврата покупок в 2 отдел в чеке"},
        {64, ru, "Накопление скидок с продаж в чеке"},
        {68, ru, "Накопление надбавок на продажи в чеке"},
        {69, ru, "Накопление надбавок на покупок в чеке"},
        {72, ru, "Накопление оплат продаж наличными в чеке"},
        {76, ru, "Накопление оплат продаж видом оплаты 2 в чеке"},
        {88, ru, "Оборот по налогу А с продаж в чеке"},
        {98, ru, "Оборот по налогу В с возврата продаж в чеке"},
        {104, ru, "Накопления по налогу А с продаж в чеке"},
        {119, ru, "Накопления по налогу Г с возврата покупок в чеке"},
    });
}

// A day key is the receipt key plus 121: 184 = 121 + 63 is again department 16, and 210 = 121 + 89
// is again the tax A turnover of buys. The wording doesn't always carry over: English discounts
// read "from sales" at 64 but "on sales" at 185, so a day text can't be made by swapping the last
// word alone.
TEST(CashRegisterNames, RunsOfTheDayBlock) {
    expectNames(cashRegisterName, {
        {121, en, "Sales accumulation in 1 department in day"},
        {184, en, "Buys refund accumulation in 16 department in day"},
        {185, en, "Discounts accumulation on sales in day"},
        {189, en, "Charges accumulation on sales in day"},
        {210, en, "Tax A turnover of buys in day"},
        {240, en, "Tax D accumulations of buy refunds in day"},
        {121, ru, "Накопление продаж в 1 отдел в смене"},
        {185, ru, "Накопление скидок с продаж в смене"},
        {195, ru, "Накопление оплат возврата продаж наличными в смене"},
        {240, ru, "Накопления по налогу Г с возврата покупок в смене"},
    });
}

// These two texts are expected exactly as they stand: 103 ends with "in receipt" twice, and 195
// has no "in" before "day". Code that builds the rows by pattern must keep both exceptions. They
// concern English only, as Russian 103 follows its run. Key 195 still contains "day", which the
// period test below relies on.
TEST(CashRegisterNames, TwoEnglishRowsReadOtherwiseThanTheirRun) {
    expectNames(cashRegisterName, {
        {103, en, "Tax D turnover of buy refunds in receipt in receipt"},
        {195, en, "Cash payment accumulation of sale refunds day"},
        {103, ru, "Оборот по налогу Г с возврата покупок в чеке"},
        // Their neighbours keep the pattern.
        {194, en, "Cash payment accumulation of buys in day"},
        {224, en, "Tax D turnover of buy refunds in day"},
    });
}

// Key 120 sits between the receipt and day blocks, and 241 onwards follow the day block. Keys 253
// to 255 have a text of their own, "No description", which differs from the default "Unknown
// error" that begins at 256. The lower case start of 248 is part of the text.
TEST(CashRegisterNames, RowsOutsideTheBlocks) {
    expectNames(cashRegisterName, {
        {120, en, "Cash total in ECR at receipt closing moment"},
        {120, ru, "Наличность в кассе на момент закрытия чека"},
        {241, en, "Cash total in ECR accumulation"},
        {244, ru, "Необнуляемая сумма до фискализации"},
        {248, en, "buy refunds total in day from EJ"},
        {252, en, "Canceled buys refunds total in day from EJ"},
        {252, ru, "Сумма аннулированных возвратов покупок в смене"},
        {253, en, "No description"},
        {254, en, "No description"},
        {255, en, "No description"},
        {255, ru, "Описание недоступно"},
    });
}

// Payment types 5 to 16 take twelve groups of four keys, so 4143 = 4096 + 4 * 11 + 3 is type 16,
// buys refund. The daily run begins 48 keys later, at 4144. Each tax run has eight keys, four for
// 18/118 and then four for 10/110: 4215 = 4208 + 4 + 3 is 10/110, buy refunds. The last two keys,
// 4224 and 4225, stand outside the runs.
TEST(CashRegisterExNames, RunsAndSingleRows) {
    expectNames(cashRegisterExName, {
        {4096, en, "Sales accumulation with payment type 5 in receipt"},
        {4099, en, "Buys refund accumulation with payment type 5 in receipt"},
        {4143, en, "Buys refund accumulation with payment type 16 in receipt"},
        {4144, en, "Daily sales accumulation with payment type 5"},
        {4146, en, "Daily sales refund accumulation with payment type 5"},
        {4191, en, "Daily buys refund accumulation with payment type 16"},
        {4192, en, "Tax 18/118 turnover of sales in receipt"},
        {4200, en, "Tax 18/118 accumulations of sales in receipt"},
        {4208, en, "Tax 18/118 turnover of sales in day"},
        {4215, en, "Tax 10/110 turnover of buy refunds in day"},
        {4216, en, "Tax 18/118 accumulations of sales in day"},
        {4223, en, "Tax 10/110 accumulations of buy refunds in day"},
        {4224, en, "Correction buy receipts summ"},
        {4225, en, "Correction sale receipts summ"},
        {4096, ru, "Накопление оплат продаж видом оплаты 5 в чеке"},
        {4144, ru, "Накопление оплат продаж видом оплаты 5 в смене"},
        {4191, ru, "Накопление оплат возврата покупок видом оплаты 16 в смене"},
        {4192, ru, "Оборот по налогу 18/118 с продаж в чеке"},
        {4200, ru, "Накопления по налогу 18/118 с продаж в чеке"},
        {4208, ru, "Оборот по налогу 18/118 с продаж в смене"},
        {4216, ru, "Накопления по налогу 18/118 с продаж в смене"},
        {4223, ru, "Накопления по налогу 10/110 с возврата покупок в смене"},
        {4224, ru, "Сумма чеков коррекции прихода"},
        {4225, ru, "Сумма чеков коррекции расхода"},
    });
}

// Departments count as in the cash registers, but the day run starts at 72, not 121: 128 = 72 + 4
// * 14 is the sale count of department 15, and 130, two further on, its sale returns. Keys 64 to
// 71, between the two department runs, hold the receipt discounts and charges.
TEST(OperationRegisterNames, DepartmentRuns) {
    expectNames(operationRegisterName, {
        {0, en, "Receipt sale count in department 1"},
        {63, en, "Receipt buy return count in department 16"},
        {72, en, "Daily sale count in department 1"},
        {128, en, "Daily sale count in department 15"},
        {130, en, "Daily sale return count in department 15"},
        {0, ru, "Количество продаж в 1 отдел в чеке"},
        {63, ru, "Количество возврата покупок в 16 отдел в чеке"},
        {72, ru, "Количество продаж в 1 отдел в смене"},
        {74, ru, "Количество возврата продаж в 1 отдел в смене"},
    });
}

// Discounts start at 64 and charges at 68 for the receipt, at 136 and 140 for the day, each in the
// usual order of four operations. The receipt counts at 144 to 147 exist for the day only. Russian
// charge texts change the noun as well as the period, as 69 and 141 show, so the day row isn't the
// receipt row with another ending.
TEST(OperationRegisterNames, DiscountChargeAndReceiptCounts) {
    expectNames(operationRegisterName, {
        {64, en, "Receipt sale discount count"},
        {67, en, "Return buy receipt discount count"},
        {71, en, "Return buy receipt charge count"},
        {143, en, "Daily return buy charge count"},
        {147, en, "Daily return buy receipt count"},
        {64, ru, "Количество скидок с продаж в чеке"},
        {67, ru, "Количество скидок с возврата покупок в чеке"},
        {68, ru, "Количество надбавок на продажи в чеке"},
        {69, ru, "Количество надбавок на покупок в чеке"},
        {71, ru, "Количество надбавок на возврата покупок в чеке"},
        {136, ru, "Количество скидок с продаж в смене"},
        {140, ru, "Количество надбавок на продажи в смене"},
        {141, ru, "Количество надбавок на покупки в смене"},
        {142, ru, "Количество надбавок на возвраты продаж в смене"},
        {143, ru, "Количество надбавок на возвраты покупок в смене"},
        {144, ru, "Количество чеков продаж в смене"},
        {147, ru, "Количество чеков возврата покупок в смене"},
    });
}

// The comparison is byte for byte, so the double blanks in the Russian texts of 170, 172 and 176,
// and the English spelling at 172, have to stay as they are. English gives 152 and 185 the same
// text, while the Russian text of 185 also says which word of the number it holds.
TEST(OperationRegisterNames, SingleRowsWithTheirBlanks) {
    expectNames(operationRegisterName, {
        {148, en, "Sale receipt number"},
        {152, en, "Document number"},
        {185, en, "Document number"},
        {185, ru, "Сквозной номер документа (младшее слово)"},
        {172, en, "EJ dates reprot count"},
        {170, ru, "Количество отчетов по  номеру КПК  из ЭКЛЗ"},
        {172, ru, "Количество отчетов по  датам из ЭКЛЗ"},
        {176, ru, "Количество отчетов по  сменам в отделе из ЭКЛЗ"},
        {188, en, "Cashier report number"},
        {196, en, "Motor steps count (Low word)"},
        {199, ru, "Количество отрезов (старшее слово)"},
        {200, ru, "Общее количество чеков коррекции прихода"},
        {203, ru, "Количество чеков коррекции расхода за смену"},
    });
}

TEST(RegisterNames, KeysWithoutARowGiveTheirLookupsDefault) {
    struct Missing {
        Lookup lookup;
        std::int32_t key;
        const char* english;
        const char* russian;
    };
    // Keys 256, 4226 and 204 are the first ones past the last row of their tables, and 4095 is the
    // one just before the extended table starts. Keys 4096, 100 and 0 belong to another register
    // table, so a default there shows that the tables are kept apart.
    const Missing missing[] = {
        {cashRegisterName, 256, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterName, 300, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterName, 4096, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterName, -1, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterExName, 4095, "Unknown cash register number", "Неизвестный денежный регистр"},
        {cashRegisterExName, 4226, "Unknown cash register number", "Неизвестный денежный регистр"},
        {cashRegisterExName, 100, "Unknown cash register number", "Неизвестный денежный регистр"},
        {cashRegisterExName, 0, "Unknown cash register number", "Неизвестный денежный регистр"},
        {cashRegisterExName, INT_MIN, "Unknown cash register number", "Неизвестный денежный регистр"},
        {operationRegisterName, 204, "Not used", "Не используется"},
        {operationRegisterName, 4096, "Not used", "Не используется"},
        {operationRegisterName, -1, "Not used", "Не используется"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.key);
        EXPECT_STREQ(m.lookup(m.key, en), m.english);
        EXPECT_STREQ(m.lookup(m.key, ru), m.russian);
    }
    // Unused in both languages.
    for (std::int32_t key = 189; key <= 195; ++key) {
        // This can't tell a missing row from a row that holds the default text; the row counts in
        // the vocabulary row tests cover that side.
        EXPECT_STREQ(operationRegisterName(key, en), "Not used");
        EXPECT_STREQ(operationRegisterName(key, ru), "Не используется");
    }
    // Named in Russian only.
    for (std::int32_t key = 200; key <= 203; ++key) {
        // English gets its default here, not the Russian text: a row in one language never fills a
        // gap in the other.
        EXPECT_STREQ(operationRegisterName(key, en), "Not used");
    }
}

TEST(RegisterNames, AnyLanguageButRussianReadsEnglish) {
    EXPECT_STREQ(cashRegisterName(7, 2), "Buys refund accumulation in 2 department in receipt");
    EXPECT_STREQ(cashRegisterExName(4224, 2), "Correction buy receipts summ");
    // Key 200 has a Russian row, so "Not used" shows that an unknown language takes the English
    // default too, not just the English rows.
    EXPECT_STREQ(operationRegisterName(200, 2), "Not used");
}

// Every key of a run names its own period: a receipt row never reads as a day row, nor the
// other way round.
TEST(RegisterNames, EveryRunKeyNamesItsOwnPeriod) {
    struct Range {
        const char* table;
        Lookup lookup;
        std::int32_t first;
        std::int32_t last;
        bool day;
    };
    // Both ends of a range are included. Cash key 120 is left out because its Russian text says
    // "чека", not "в чеке", and would fail the receipt check. The extended keys 4224 and 4225 are
    // left out because they name no period. Operation keys from 148 on are single rows outside the
    // runs.
    const Range ranges[] = {
        {"cash", cashRegisterName, 0, 119, false},
        {"cash", cashRegisterName, 121, 240, true},
        {"cash ex", cashRegisterExName, 4096, 4143, false},
        {"cash ex", cashRegisterExName, 4144, 4191, true},
        {"cash ex", cashRegisterExName, 4192, 4207, false},
        {"cash ex", cashRegisterExName, 4208, 4223, true},
        {"operation", operationRegisterName, 0, 71, false},
        {"operation", operationRegisterName, 72, 147, true},
    };
    auto has = [](const char* text, const char* part) { return std::string(text).find(part) != std::string::npos; };
    for (const Range& range : ranges) {
        for (std::int32_t key = range.first; key <= range.last; ++key) {
            const char* english = range.lookup(key, en);
            const char* russian = range.lookup(key, ru);
            SCOPED_TRACE(std::string(range.table) + " " + std::to_string(key) + ": " + english + " / " + russian);
            // Looks for "day" rather than "in day", because cash key 195 lacks the "in". "Daily"
            // needs its own search, as it doesn't contain "day".
            const bool englishDay = has(english, "day") || has(english, "Daily");
            if (range.day) {
                EXPECT_TRUE(englishDay);
                // Only the whole phrase is forbidden: daily rows such as operation key 147, "Daily
                // return buy receipt count", rightly contain the word "receipt".
                EXPECT_FALSE(has(english, "in receipt"));
                EXPECT_TRUE(has(russian, "в смене"));
                EXPECT_FALSE(has(russian, "в чеке"));
            } else {
                EXPECT_FALSE(englishDay);
                // Leaving out the first letter matches both "Receipt sale count" and "in receipt".
                EXPECT_TRUE(has(english, "eceipt"));
                EXPECT_TRUE(has(russian, "в чеке"));
                // The stem catches every case ending, "смене" as well as "смену", so it is
                // stricter than the phrase used for the day rows.
                EXPECT_FALSE(has(russian, "смен"));
            }
        }
    }
}

// The three register tables share key ranges but never a table: whichever is looked up first
// in a process, each gives its own texts. The children run in fresh processes, where no table
// has been built yet.
void expectOwnRegisterTexts(std::initializer_list<Lookup> order, Language language) {
    for (Lookup lookup : order) {
        // The function's address tells which table is being asked, and so which texts to expect.
        // Lookup{...} gives both sides of the comparison the same pointer type.
        if (lookup == Lookup{cashRegisterName}) {
            // Key 5 = 4 * 1 + 1 means buys in department 2 for both the cash and the operation
            // table, so a shared map would show up as the other table's wording.
            EXPECT_STREQ(lookup(5, language), language == ru ? "Накопление покупок в 2 отдел в чеке"
                                                             : "Buys accumulation in 2 department in receipt");
        } else if (lookup == Lookup{operationRegisterName}) {
            EXPECT_STREQ(lookup(5, language), language == ru ? "Количество покупок в 2 отдел в чеке"
                                                             : "Receipt buy count in department 2");
            // Key 200 has a row in Russian only, so this also catches a mix-up between the
            // languages.
            EXPECT_STREQ(lookup(200, language), language == ru ? "Общее количество чеков коррекции прихода" : "Not used");
        } else {
            // 4101 = 4096 + 4 * 1 + 1 is buys with the second payment type of the run, type 6.
            EXPECT_STREQ(lookup(4101, language), language == ru ? "Накопление оплат покупок видом оплаты 6 в чеке"
                                                                : "Buys accumulation with payment type 6 in receipt");
            // Key 5 has a row in both other tables but none here, so the extended lookup must give
            // its default.
            EXPECT_STREQ(lookup(5, language), language == ru ? "Неизвестный денежный регистр" : "Unknown cash register number");
        }
    }
}

// The DISABLED_ prefix makes gtest skip this test in a normal run; the parent test below starts it
// by name. The second call changes the language and swaps the last two lookups. Together with the
// next two children this covers all six orders of the three lookups.
TEST(RegisterTablesChild, DISABLED_CashFirst) {
    expectOwnRegisterTexts({cashRegisterName, operationRegisterName, cashRegisterExName}, en);
    expectOwnRegisterTexts({cashRegisterName, cashRegisterExName, operationRegisterName}, ru);
}

TEST(RegisterTablesChild, DISABLED_OperationFirst) {
    expectOwnRegisterTexts({operationRegisterName, cashRegisterName, cashRegisterExName}, en);
    expectOwnRegisterTexts({operationRegisterName, cashRegisterExName, cashRegisterName}, ru);
}

TEST(RegisterTablesChild, DISABLED_ExtendedFirst) {
    expectOwnRegisterTexts({cashRegisterExName, operationRegisterName, cashRegisterName}, en);
    expectOwnRegisterTexts({cashRegisterExName, cashRegisterName, operationRegisterName}, ru);
}

// The other children begin with English; this one begins with Russian, to catch texts that depend
// on which language is asked first.
TEST(RegisterTablesChild, DISABLED_RussianFirst) {
    expectOwnRegisterTexts({operationRegisterName, cashRegisterName, cashRegisterExName}, ru);
    expectOwnRegisterTexts({cashRegisterExName, operationRegisterName, cashRegisterName}, en);
}

TEST(RegisterNames, TheThreeTablesNeverShareATableWhateverIsLookedUpFirst) {
    // These are the full gtest names of the children above, DISABLED_ prefix included. Renaming a
    // child, or adding one, means changing this list as well.
    for (const char* child : {"RegisterTablesChild.DISABLED_CashFirst", "RegisterTablesChild.DISABLED_OperationFirst",
                              "RegisterTablesChild.DISABLED_ExtendedFirst", "RegisterTablesChild.DISABLED_RussianFirst"}) {
        SCOPED_TRACE(child);
        const auto result = testsupport::runChildTest(child);
        // Uses EXPECT, so one failing order doesn't hide the result of the others.
        EXPECT_TRUE(result.childTestPassed()) << result.describe();
    }
}

}  // namespace
