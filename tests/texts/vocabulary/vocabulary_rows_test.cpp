// Invariants over every row of the command, register, mode and model-parameter tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "texts/text_rows.hpp"
#include "utf8_text.hpp"

namespace {

using namespace orvanta;
using vocabularytest::decodeUtf8;
using vocabularytest::isCyrillicLetter;
using vocabularytest::mixedAlphabetWord;

// What the English rows of a table may hold besides ASCII.
enum class EnglishTexts { Ascii, AsciiAndEllipsis, Russian };

// keys[i] belongs to texts[i]. Keys are widened to 32 bits so that tables with different key types
// fit one list. englishTexts matters only when english is true.
struct TableCase {
    const char* name;
    std::vector<std::int32_t> keys;
    std::vector<const char*> texts;
    std::size_t expectedRows;
    bool english;
    EnglishTexts englishTexts;
};

template <class Key>
TableCase tableCase(const char* name, TextRows<Key> rows, std::size_t expectedRows, bool english,
                    EnglishTexts englishTexts = EnglishTexts::Ascii) {
    TableCase c{name, {}, {}, expectedRows, english, englishTexts};
    for (const TextRow<Key>& row : rows) {
        c.keys.push_back(row.key);
        // Copies the pointer, not the characters, so the rows' texts must outlive the case.
        c.texts.push_back(row.text);
    }
    return c;
}

std::vector<TableCase> allTables() {
    using namespace orvanta::rows;
    // Each English table must be followed directly by its Russian one, because the key comparison
    // below walks the list in pairs. commandNames/en is marked Russian since its texts are the
    // same as the Russian table's. The operation registers differ by four rows, 193 against 197,
    // for the keys 200 to 203.
    return {
        tableCase("commandNames/en", commandNamesEnglish(), 208, true, EnglishTexts::Russian),
        tableCase("commandNames/ru", commandNamesRussian(), 208, false),
        tableCase("cashRegisterNames/en", cashRegisterNamesEnglish(), 256, true),
        tableCase("cashRegisterNames/ru", cashRegisterNamesRussian(), 256, false),
        tableCase("cashRegisterExNames/en", cashRegisterExNamesEnglish(), 130, true),
        tableCase("cashRegisterExNames/ru", cashRegisterExNamesRussian(), 130, false),
        tableCase("operationRegisterNames/en", operationRegisterNamesEnglish(), 193, true),
        tableCase("operationRegisterNames/ru", operationRegisterNamesRussian(), 197, false),
        tableCase("deviceCodeNames/en", deviceCodeNamesEnglish(), 12, true),
        tableCase("deviceCodeNames/ru", deviceCodeNamesRussian(), 12, false),
        tableCase("deviceModeNames/en", deviceModeNamesEnglish(), 30, true),
        tableCase("deviceModeNames/ru", deviceModeNamesRussian(), 30, false),
        tableCase("deviceSubmodeNames/en", deviceSubmodeNamesEnglish(), 6, true),
        tableCase("deviceSubmodeNames/ru", deviceSubmodeNamesRussian(), 6, false),
        tableCase("modelParamDescriptions/en", modelParamDescriptionsEnglish(), 71, true, EnglishTexts::AsciiAndEllipsis),
        tableCase("modelParamDescriptions/ru", modelParamDescriptionsRussian(), 71, false),
    };
}

TEST(VocabularyRows, EveryTableHasItsRowsWithUniqueKeys) {
    for (const TableCase& table : allTables()) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.keys.size(), table.expectedRows);
        // A set drops duplicates, so the sizes agree only when every key is unique.
        EXPECT_EQ(std::set<std::int32_t>(table.keys.begin(), table.keys.end()).size(), table.keys.size());
    }
}

TEST(VocabularyRows, BothLanguagesOfATableHaveTheSameKeysExceptTheRussianOnlyRegisters) {
    auto tables = allTables();
    for (std::size_t i = 0; i + 1 < tables.size(); i += 2) {
        SCOPED_TRACE(tables[i].name);
        std::set<std::int32_t> english(tables[i].keys.begin(), tables[i].keys.end());
        std::set<std::int32_t> russian(tables[i + 1].keys.begin(), tables[i + 1].keys.end());
        // Only the Russian set is trimmed, so an English row added for one of these keys makes the
        // comparison fail.
        if (std::string(tables[i].name) == "operationRegisterNames/en") {
            // Operation registers 200..203 are named in Russian only.
            russian.erase(russian.lower_bound(200), russian.upper_bound(203));
        }
        EXPECT_EQ(english, russian);
    }
}

TEST(VocabularyRows, TextsAreWellFormedInTheirAlphabets) {
    for (const TableCase& table : allTables()) {
        for (std::size_t i = 0; i < table.texts.size(); ++i) {
            // Names the table, key and text, since one loop covers every row of every table.
            SCOPED_TRACE(std::string(table.name) + " key " + std::to_string(table.keys[i]) + ": " + table.texts[i]);
            const auto letters = decodeUtf8(table.texts[i]);
            // Has to be ASSERT: the lines below dereference the optional. The first malformed text
            // therefore ends the whole test.
            ASSERT_TRUE(letters.has_value());
            EXPECT_FALSE(letters->empty());
            EXPECT_EQ(mixedAlphabetWord(*letters), "");
            // One Cyrillic letter is enough, so a Russian text may also hold whole Latin words,
            // just no word that mixes the two.
            const bool hasCyrillic = std::any_of(letters->begin(), letters->end(), isCyrillicLetter);
            if (!table.english || table.englishTexts == EnglishTexts::Russian) {
                EXPECT_TRUE(hasCyrillic);
                continue;
            }
            for (char32_t c : *letters) {
                // Allows printable ASCII, 0x20 to 0x7E, which rules out tabs, line breaks and
                // 0x7F. The ellipsis passes only for the table that declares it.
                const bool allowed = (c >= 0x20 && c < 0x7F) || (table.englishTexts == EnglishTexts::AsciiAndEllipsis && c == U'…');
                EXPECT_TRUE(allowed) << "character " << static_cast<std::uint32_t>(c);
            }
        }
    }
}

TEST(VocabularyRows, CommandNamesAreTheSameRowsInBothLanguages) {
    const auto english = rows::commandNamesEnglish();
    const auto russian = rows::commandNamesRussian();
    // Equal sizes must be certain before the loop uses the English index on the Russian rows. The
    // loop then also requires the same order, which the set comparison above can't see.
    ASSERT_EQ(english.size(), russian.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_EQ(english[i].key, russian[i].key);
        EXPECT_STREQ(english[i].text, russian[i].text);
    }
}

TEST(VocabularyRows, GeneratedRegisterRowsAreMadeOnceAndHandedOutAgain) {
    // Only the register tables are listed here. All six functions must share one type, or the
    // braced list would not compile.
    for (auto builder : {rows::cashRegisterNamesEnglish, rows::cashRegisterNamesRussian, rows::cashRegisterExNamesEnglish,
                         rows::cashRegisterExNamesRussian, rows::operationRegisterNamesEnglish,
                         rows::operationRegisterNamesRussian}) {
        const auto first = builder();
        const auto again = builder();
        // The same data address shows that the second call handed out the existing array instead
        // of building another.
        EXPECT_EQ(first.data(), again.data());
        ASSERT_EQ(first.size(), again.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            // Compares pointers, so texts made afresh with equal characters would fail.
            EXPECT_EQ(first[i].text, again[i].text);
        }
    }
}

}  // namespace
