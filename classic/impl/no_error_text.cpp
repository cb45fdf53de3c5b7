/*
 * Fixes the success text at the first call, whatever language is set later.
 */
#include "classic/impl/no_error_text.hpp"

#include "texts/language.hpp"
#include "texts/text_lookups.hpp"

const char* noErrorText() {
    static const char* const text = orvanta::errorText(0, orvanta::currentLanguage());
    return text;
}
