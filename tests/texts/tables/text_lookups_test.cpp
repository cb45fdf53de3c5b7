/*
 * Checks the public text lookups as a caller sees them: the default for a key without a row, the
 * fall back to English for an unknown language, and the cost of a lookup once its table is built.
 * The cost is measured by replacing the global operator new and delete, which feed one counter for
 * the whole binary. A shared helper sweeps a wide key range and appends every returned pointer in
 * a fixed order, so two sweeps can be compared element by element.
 */
#include "texts/text_lookups.hpp"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Counts every allocation of this test binary, to show that a lookup of a built table
// allocates nothing.
namespace {
// The total includes what gtest and the standard library allocate through operator new, so only
// the difference between two loads means anything.
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    // Relaxed order is enough, as the count publishes no other data.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Forwards to the form above, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// The memory comes from malloc, so every replaced delete form has to end in free, the sized ones
// included.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace orvanta;

using IntLookup = const char* (*)(std::int32_t, Language);

struct DefaultCase {
    IntLookup lookup;
    std::int32_t key;
    const char* english;
    const char* russian;
};

// modelParamDescription has two defaults here: -1 and INT32_MIN read "Reserved", while 84 and
// INT32_MAX read "Unknown property". The leading apostrophe in the Russian device text is part of
// the expected string.
TEST(TextLookups, KeysWithoutRowsGiveTheExactDefaultInEveryLanguage) {
    const DefaultCase cases[] = {
        {errorText, 19, "Unknown error", "Неопознанная ошибка"},
        {errorText, INT32_MIN, "Unknown error", "Неопознанная ошибка"},
        {errorText, INT32_MAX, "Unknown error", "Неопознанная ошибка"},
        {commandName, 0, "Unknown command", "Неизвестная команда"},
        {commandName, INT32_MIN, "Unknown command", "Неизвестная команда"},
        {commandName, INT32_MAX, "Unknown command", "Неизвестная команда"},
        {cashRegisterName, 300, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterName, INT32_MIN, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterExName, 100, "Unknown cash register number", "Неизвестный денежный регистр"},
        {cashRegisterExName, INT32_MAX, "Unknown cash register number", "Неизвестный денежный регистр"},
        {operationRegisterName, 204, "Not used", "Не используется"},
        {operationRegisterName, INT32_MIN, "Not used", "Не используется"},
        {deviceCodeName, 11, "Unknown device code", "'Неизвестный код устройства"},
        {deviceCodeName, -1, "Unknown device code", "'Неизвестный код устройства"},
        {modelParamDescription, -1, "Reserved", "Зарезервировано"},
        {modelParamDescription, INT32_MIN, "Reserved", "Зарезервировано"},
        {modelParamDescription, 84, "Unknown property", "Неизвестный параметр"},
        {modelParamDescription, INT32_MAX, "Unknown property", "Неизвестный параметр"},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(c.lookup(c.key, kLanguageEnglish), c.english);
        EXPECT_STREQ(c.lookup(c.key, kLanguageRussian), c.russian);
        // None of these values names a language, and each must give the English default.
        for (Language other : {2, -1, INT32_MAX}) {
            EXPECT_STREQ(c.lookup(c.key, other), c.english);
        }
    }
}

TEST(TextLookups, ModeLookupsTakeTheWholeByteAndDefaultInEveryLanguage) {
    // Submodes stop at 5; 6 and above have no row in either language.
    for (unsigned submode : {6u, 0x80u, 0xFFu}) {
        // 0x80 and 0xFF would turn negative if the byte were read as signed.
        SCOPED_TRACE(submode);
        EXPECT_STREQ(deviceSubmodeName(static_cast<std::uint8_t>(submode), kLanguageEnglish),
                     "Unknown device advanced mode");
        EXPECT_STREQ(deviceSubmodeName(static_cast<std::uint8_t>(submode), kLanguageRussian),
                     "'Неизвестный подрежим устройства");
        EXPECT_STREQ(deviceSubmodeName(static_cast<std::uint8_t>(submode), 2), "Unknown device advanced mode");
    }
    // Every mode byte has a text, and any language but Russian reads English.
    for (unsigned mode = 0; mode <= 0xFF; ++mode) {
        // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop
        // would never end.
        const auto byte = static_cast<std::uint8_t>(mode);
        ASSERT_NE(deviceModeName(byte, kLanguageRussian), nullptr);
        EXPECT_STREQ(deviceModeName(byte, 2), deviceModeName(byte, kLanguageEnglish));
        EXPECT_STREQ(deviceModeName(byte, -7), deviceModeName(byte, kLanguageEnglish));
    }
}

// Every lookup in both languages over the whole key range worth asking: warms every table.
void lookUpEverything(std::vector<const char*>& seen) {
    for (Language language : {kLanguageEnglish, kLanguageRussian}) {
        // 4701 keys, ten lookups and two languages make 94020 pointers, which fits the 200000 the
        // callers reserve.
        for (std::int32_t key = -300; key <= 4400; ++key) {
            seen.push_back(errorText(key, language));
            seen.push_back(commandName(key, language));
            // Reaches the keys 0xFF00 to 0xFFFF, far above the loop's own range; key -1 gives
            // 0xFFFF.
            seen.push_back(commandName(0xFF00 + (key & 0xFF), language));
            seen.push_back(cashRegisterName(key, language));
            seen.push_back(cashRegisterExName(key, language));
            seen.push_back(operationRegisterName(key, language));
            seen.push_back(deviceCodeName(key, language));
            seen.push_back(modelParamDescription(key, language));
            seen.push_back(deviceModeName(static_cast<std::uint8_t>(key), language));
            seen.push_back(deviceSubmodeName(static_cast<std::uint8_t>(key), language));
        }
    }
}

TEST(TextLookups, BuiltTablesAnswerWithoutAllocatingAndWithStablePointers) {
    std::vector<const char*> first;
    first.reserve(200000);
    lookUpEverything(first);
    std::vector<const char*> second;
    // Reserved before the counter is read, since a growing vector would otherwise be counted
    // against the lookups.
    second.reserve(first.size());

    const long before = allocations.load();
    lookUpEverything(second);
    const long during = allocations.load() - before;
    // The counter itself counts: a vector that escapes must show up.
    static std::vector<int>* volatile escaped = nullptr;
    // Storing through a volatile pointer keeps the compiler from dropping this new and delete
    // pair, which it may otherwise do.
    escaped = new std::vector<int>(16);
    delete escaped;
    EXPECT_GT(allocations.load() - before, during);
    EXPECT_EQ(during, 0);
    // Compares addresses, not characters: equal text at another address fails.
    EXPECT_EQ(first, second);
}

TEST(TextLookups, ThirtyTwoThreadsMakingTheFirstLookupsGetIdenticalPointers) {
    constexpr int kThreads = 32;
    std::vector<std::vector<const char*>> results(kThreads);
    for (auto& r : results) r.reserve(200000);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Takes i by value because the loop goes on changing it. Each thread writes only its own
        // vector, so no lock is needed.
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            // Spins until all 32 threads have arrived, so that the sweeps overlap.
            while (ready.load() < kThreads) {
            }
            lookUpEverything(results[i]);
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(results[i], results[0]) << "thread " << i;
    }
}

TEST(TextLookups, TablesOfOneKeyRangeKeepTheirOwnRowsWhateverTheOrderOfFirstCalls) {
    // Each register lookup answers from its own table: its default for a key only another
    // table has shows that no lookup reads another's map.
    for (Language language : {kLanguageEnglish, kLanguageRussian}) {
        // Key 5 has a cash register row and 4096 is an extended register key; asked of the wrong
        // lookup, each must read like a key without a row.
        EXPECT_STREQ(cashRegisterExName(5, language), cashRegisterExName(100, language));
        EXPECT_STREQ(operationRegisterName(4096, language), operationRegisterName(-5, language));
        EXPECT_STREQ(cashRegisterName(4096, language), cashRegisterName(-5, language));
    }
}

}  // namespace
