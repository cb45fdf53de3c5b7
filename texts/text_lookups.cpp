#include "texts/text_lookups.hpp"

#include "texts/text_rows.hpp"
#include "texts/text_table.hpp"

namespace orvanta {

namespace {

constexpr const char* kUnknownErrorEnglish = "Unknown error";
constexpr const char* kUnknownErrorRussian = "Неопознанная ошибка";

// The first table, in the order given, that holds the code answers; a table later in the
// order is built only when a code reaches it.
template <auto... Builders>
const char* firstTextOf(std::int32_t code, const char* fallback) {
    const char* text = nullptr;
    ((text = textTable<Builders>().find(code)) || ...);
    return text != nullptr ? text : fallback;
}

}  // namespace

const char* errorText(std::int32_t code, Language language) {
    if (language == kLanguageRussian) {
        return firstTextOf<rows::fnResultCodeTextsRussian, rows::fnResultCodeTextsRussianSecondPart,
                           rows::resultCodeTextsRussian>(code, kUnknownErrorRussian);
    }
    return firstTextOf<rows::fnResultCodeTextsEnglish, rows::resultCodeTextsEnglish>(code, kUnknownErrorEnglish);
}

const char* commandName(std::int32_t code, Language language) {
    return localizedText<rows::commandNamesEnglish, rows::commandNamesRussian>(
        code, "Unknown command", "Неизвестная команда", language);
}

const char* cashRegisterName(std::int32_t number, Language language) {
    return localizedText<rows::cashRegisterNamesEnglish, rows::cashRegisterNamesRussian>(
        number, kUnknownErrorEnglish, kUnknownErrorRussian, language);
}

const char* cashRegisterExName(std::int32_t number, Language language) {
    return localizedText<rows::cashRegisterExNamesEnglish, rows::cashRegisterExNamesRussian>(
        number, "Unknown cash register number", "Неизвестный денежный регистр", language);
}

const char* operationRegisterName(std::int32_t number, Language language) {
    return localizedText<rows::operationRegisterNamesEnglish, rows::operationRegisterNamesRussian>(
        number, "Not used", "Не используется", language);
}

const char* deviceCodeName(std::int32_t code, Language language) {
    return localizedText<rows::deviceCodeNamesEnglish, rows::deviceCodeNamesRussian>(
        code, "Unknown device code", "'Неизвестный код устройства", language);
}

const char* deviceModeName(std::uint8_t mode, Language language) {
    return localizedText<rows::deviceModeNamesEnglish, rows::deviceModeNamesRussian>(
        mode, "Unknown device mode", "Неизвестный режим", language);
}

const char* deviceSubmodeName(std::uint8_t submode, Language language) {
    return localizedText<rows::deviceSubmodeNamesEnglish, rows::deviceSubmodeNamesRussian>(
        submode, "Unknown device advanced mode", "'Неизвестный подрежим устройства", language);
}

const char* modelParamDescription(std::int32_t number, Language language) {
    // Numbers below 64 are flag bits, so a missing one is a reserved bit; from 64 on they are
    // numeric parameters this driver does not know.
    const bool flagBit = number < 64;
    // [ru-review] the Russian "Unknown property" is our own wording.
    return localizedText<rows::modelParamDescriptionsEnglish, rows::modelParamDescriptionsRussian>(
        number, flagBit ? "Reserved" : "Unknown property", flagBit ? "Зарезервировано" : "Неизвестный параметр",
        language);
}

}  // namespace orvanta
