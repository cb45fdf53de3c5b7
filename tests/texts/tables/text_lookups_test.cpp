#include "texts/text_lookups.hpp"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

TEST(TextLookups, DefaultsForKeysWithoutRows) {
    struct Case {
        const char* (*lookup)(std::int32_t, Language);
        std::int32_t key;
        const char* english;
        const char* russian;
    };
    const Case cases[] = {
        {errorText, 19, "Unknown error", "Неопознанная ошибка"},
        {commandName, 0, "Unknown command", "Неизвестная команда"},
        {cashRegisterName, 300, "Unknown error", "Неопознанная ошибка"},
        {cashRegisterExName, 100, "Unknown cash register number", "Неизвестный денежный регистр"},
        {operationRegisterName, 204, "Not used", "Не используется"},
        {deviceCodeName, 11, "Unknown device code", "'Неизвестный код устройства"},
        {modelParamDescription, -1, "Reserved", "Зарезервировано"},
        {modelParamDescription, 84, "Unknown property", "Неизвестный параметр"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(c.lookup(c.key, kLanguageEnglish), c.english);
        EXPECT_STREQ(c.lookup(c.key, kLanguageRussian), c.russian);
        EXPECT_STREQ(c.lookup(c.key, 2), c.english);
    }
}

}  // namespace
