#pragma once
// The language of every text the driver shows or logs.
//
// The choice is made once per process: `ORVANTA_LANG` decides when it names a language,
// otherwise the name of the user's default locale does. Nothing can change it afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// 0 English, 1 Russian. Every lookup reads 1 as Russian and every other value as English,
// so a caller may pass any integer it was handed.
using Language = std::int32_t;
inline constexpr Language kLanguageEnglish = 0;
inline constexpr Language kLanguageRussian = 1;

// The process's language; decided at the first call, cheap afterwards, safe from any thread.
Language currentLanguage();

// The language of the user's default locale (Russian when its name, lower-cased, begins with
// "ru"). Decided at the first call.
Language systemLanguage();

// What a value of `ORVANTA_LANG` decides: Russian when it contains "ru" anywhere, else
// English when it contains "en", else nothing. Case-sensitive: "RU" decides nothing.
std::optional<Language> languageFromSetting(std::string_view value);

// Russian when `localeName`, lower-cased (ASCII only), begins with "ru"; English otherwise.
Language languageOfLocaleName(std::string_view localeName);

// The name of the user's default locale: the first non-empty of LC_ALL, LC_MESSAGES, LANG,
// read from the environment by name. The locale is never constructed or installed, so a
// name the system does not have installed still counts, and the host's own locale settings
// stay untouched. "C" when none is set, as POSIX has it.
std::string userLocaleName();

}  // namespace orvanta
