#pragma once
// The driver's own messages that carry values, worded per language and filled by fmt.
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "texts/driver_exception.hpp"
#include "texts/language.hpp"

namespace orvanta {

// The format string of a message number in a language (1 Russian, else English), or nullptr
// when the number has no message.
const char* messageFormat(std::int32_t number, Language language);

// The texts of a message number without a row.
const char* unknownMessageEnglish();
const char* unknownMessageRussian();

// A message filled with values of the wrong kind for its format (a text for "{:02d}").
// The caller's mistake surfaces as this driver exception with the generic failure code -8,
// never as fmt's own exception type.
class MessageFormatException : public Exception {
public:
    MessageFormatException(std::int32_t number, const std::string& reason);
    std::int32_t number() const noexcept { return number_; }

private:
    std::int32_t number_;
};

// The message `number` in `language`, filled with `values`. A number without a message gives
// the language's "Unknown error" text unchanged, whatever the values.
template <class... Values>
std::string formatMessage(std::int32_t number, Language language, const Values&... values) {
    const char* format = messageFormat(number, language);
    if (format == nullptr) {
        return language == kLanguageRussian ? unknownMessageRussian() : unknownMessageEnglish();
    }
    try {
        return fmt::vformat(format, fmt::make_format_args(values...));
    } catch (const fmt::format_error& error) {
        throw MessageFormatException(number, error.what());
    }
}

}  // namespace orvanta
