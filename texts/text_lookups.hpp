#pragma once
// The vocabulary lookups: (key, language) -> text.
//
// Every result is a NUL-terminated UTF-8 text that is never null and stays valid for the life
// of the process. A key without a row is no error: it yields the lookup's default text. The
// language is that of currentLanguage() or any other value: 1 selects Russian, every other
// value English.
#include <cstdint>

#include "texts/language.hpp"

namespace orvanta {

// The text of a result code (0 success, positive the register's, negative the driver's).
// Default "Unknown error" / "Неопознанная ошибка".
const char* errorText(std::int32_t code, Language language);

// The name of a register command (0x01..0xFF72). Default "Unknown command" / "Неизвестная команда".
const char* commandName(std::int32_t code, Language language);

// Cash register 0..255. Default "Unknown error" / "Неопознанная ошибка".
const char* cashRegisterName(std::int32_t number, Language language);

// Extended cash register 4096..4225. Default "Unknown cash register number" /
// "Неизвестный денежный регистр".
const char* cashRegisterExName(std::int32_t number, Language language);

// Operation register 0..203. Default "Not used" / "Не используется".
const char* operationRegisterName(std::int32_t number, Language language);

// Device code 0..10 and 134. Default "Unknown device code" / "'Неизвестный код устройства".
const char* deviceCodeName(std::int32_t code, Language language);

// The whole mode byte. Default "Unknown device mode" / "Неизвестный режим".
const char* deviceModeName(std::uint8_t mode, Language language);

// Submode 0..5. Default "Unknown device advanced mode" / "'Неизвестный подрежим устройства".
const char* deviceSubmodeName(std::uint8_t submode, Language language);

// Model parameter 0..83. Without a row: "Reserved" / "Зарезервировано" below 64 (negative
// numbers too), "Unknown property" / "Неизвестный параметр" from 64.
const char* modelParamDescription(std::int32_t number, Language language);

}  // namespace orvanta
