// Prints a sample of every vocabulary table in the language the environment picks
// (ORVANTA_LANG, else the user's locale).
#include <cstdio>

#include "texts/language.hpp"
#include "vocabulary_sample.hpp"

int main() {
    const std::string sample = vocabularytest::vocabularySample(orvanta::currentLanguage());
    std::fwrite(sample.data(), 1, sample.size(), stdout);
    return 0;
}
