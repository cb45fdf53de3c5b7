/*
 * Tests the lazily built text table with small rows of its own: one build per language under
 * racing threads, finding rows, and the choice of default. The builders are template arguments, so
 * the slow, counting pair and the plain pair make separate instances of localizedText, and the
 * plain lookups leave the build counts alone.
 */
#include "texts/text_table.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

std::atomic<int> englishBuilds{0};
std::atomic<int> russianBuilds{0};

// Key 2 exists only in English and key 4 only in Russian, which lets the tests show that a missing
// row gives the default and not the other language's text.
constexpr TextRow<std::int32_t> englishRows[] = {{1, "one"}, {2, "two"}, {3, "two"}, {-1, "minus one"}};
constexpr TextRow<std::int32_t> russianRows[] = {{1, "один"}, {4, "четыре"}};

TextRows<std::int32_t> slowEnglish() {
    englishBuilds.fetch_add(1);
    // Widens the window in which the other threads arrive at the first lookup.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return englishRows;
}

TextRows<std::int32_t> slowRussian() {
    russianBuilds.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return russianRows;
}

const char* lookUp(std::int32_t key, Language language) {
    return localizedText<slowEnglish, slowRussian>(key, "none", "нет", language);
}

TEST(TextTable, EachLanguageIsBuiltOnceAtItsFirstLookupEvenWhenThreadsRace) {
    constexpr int kThreads = 32;
    std::vector<const char*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes its own element, so the vector needs no lock.
        threads.emplace_back([&, i] { seen[i] = lookUp(2, kLanguageEnglish); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(englishBuilds.load(), 1);
    // Holds as long as no test in this binary asks lookUp for Russian, since the counters are
    // never reset.
    EXPECT_EQ(russianBuilds.load(), 0) << "a language never asked for is never built";
    for (const char* text : seen) {
        // Compares addresses: the lookup hands out the row's own pointer.
        EXPECT_EQ(text, englishRows[1].text);
    }
}

TEST(TextTable, FindsRowsSharedTextsAndNothingElse) {
    const TextTable<std::int32_t> table{englishRows};
    EXPECT_EQ(table.size(), 4u);
    EXPECT_STREQ(table.find(-1), "minus one");
    EXPECT_EQ(table.find(2), table.find(3));
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(INT32_MIN), nullptr);
}

TextRows<std::int32_t> plainEnglish() { return englishRows; }
TextRows<std::int32_t> plainRussian() { return russianRows; }

TEST(TextTable, LanguageOneIsRussianEveryOtherValueEnglishMissingKeysTheDefault) {
    auto lookUpPlain = [](std::int32_t key, Language language) {
        return localizedText<plainEnglish, plainRussian>(key, "none", "нет", language);
    };
    EXPECT_STREQ(lookUpPlain(1, kLanguageRussian), "один");
    EXPECT_STREQ(lookUpPlain(1, 7), "one");
    EXPECT_STREQ(lookUpPlain(1, -1), "one");
    EXPECT_STREQ(lookUpPlain(4, kLanguageEnglish), "none");
    EXPECT_STREQ(lookUpPlain(2, kLanguageRussian), "нет");
    EXPECT_STREQ(lookUpPlain(4, kLanguageRussian), "четыре");
}

}  // namespace
