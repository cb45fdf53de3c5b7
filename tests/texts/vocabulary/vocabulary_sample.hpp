#pragma once
// A sample of every vocabulary table in one language, one row a line, each text between
// double quotes so that leading, trailing and doubled blanks can be seen.
#include <string>

#include "texts/language.hpp"

namespace vocabularytest {

std::string vocabularySample(orvanta::Language language);

}  // namespace vocabularytest
