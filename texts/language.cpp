/*
 * Chooses the language of the texts from environment variables. currentLanguage asks
 * languageFromEnvironment first and falls back to systemLanguage, which judges the name
 * userLocaleName finds. Both answers are kept in function-local statics, so changing the variables
 * after the first call has no effect.
 */
#include "texts/language.hpp"

#include <cstdlib>

namespace orvanta {

namespace {

// Read by name only: `std::locale("")` throws for a locale that is not installed, and
// `setlocale` would change the host's number formatting.
std::string_view firstNonEmptyVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A variable that is set but empty decides nothing, just like an unset one, since neither search
// finds a match in it.
std::optional<Language> languageFromEnvironment() {
    const char* value = std::getenv("ORVANTA_LANG");
    if (value == nullptr) {
        return std::nullopt;
    }
    return languageFromSetting(value);
}

}  // namespace

std::optional<Language> languageFromSetting(std::string_view value) {
    // Tested before "en", so a value holding both, such as "en,ru", gives Russian.
    if (value.find("ru") != std::string_view::npos) {
        return kLanguageRussian;
    }
    if (value.find("en") != std::string_view::npos) {
        return kLanguageEnglish;
    }
    return std::nullopt;
}

Language languageOfLocaleName(std::string_view localeName) {
    // The length test comes first because a shorter name has no second character to read.
    // "ru_RU.UTF-8" and "RU" both give Russian.
    if (localeName.size() >= 2 && asciiLower(localeName[0]) == 'r' && asciiLower(localeName[1]) == 'u') {
        return kLanguageRussian;
    }
    return kLanguageEnglish;
}

std::string userLocaleName() {
    std::string_view name = firstNonEmptyVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
    return std::string(name.empty() ? std::string_view("C") : name);
}

Language systemLanguage() {
    static const Language language = languageOfLocaleName(userLocaleName());
    return language;
}

Language currentLanguage() {
    static const std::optional<Language> fromEnvironment = languageFromEnvironment();
    return fromEnvironment ? *fromEnvironment : systemLanguage();
}

}  // namespace orvanta
