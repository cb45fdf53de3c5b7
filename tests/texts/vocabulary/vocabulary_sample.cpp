/*
 * Builds one text that shows picked rows of the lookup tables in a given language. The public
 * function writes a first line with the language value, then hands the growing string by reference
 * to a helper template, one call for each table, so the order of the calls is the order of the
 * output. The helper knows nothing of the tables: it gets the lookup, the keys and the key's
 * format from its caller.
 */
#include "vocabulary_sample.hpp"

#include <cstdint>
#include <initializer_list>

#include <fmt/format.h>

#include "texts/text_lookups.hpp"

namespace vocabularytest {

namespace {

using namespace orvanta;

// Key is named at each call because a braced list of plain numbers would be deduced as int, not as
// the byte type; Lookup is deduced.
template <class Key, class Lookup>
void appendTable(std::string& out, const char* title, Lookup lookup, std::initializer_list<Key> keys,
                 Language language, const char* keyFormat = "{}") {
    out += title;
    out += '\n';
    for (Key key : keys) {
        // The key is formatted first, then padded to eight columns: 0x18 gives six blanks, 0x18, a
        // blank and the quoted text. The pattern is a parameter, so fmt needs runtime() to accept
        // it.
        out += fmt::format("  {:>8} \"{}\"\n", fmt::format(fmt::runtime(keyFormat), key), lookup(key, language));
    }
}

}  // namespace

// Each table shows a few ordinary rows, the rows with odd blanks or characters, and a key
// without a row (its default).
std::string vocabularySample(Language language) {
    std::string out = fmt::format("Language {}\n", language);
    appendTable<std::int32_t>(out, "Result codes", errorText, {0, 1, 0x7E, -1, -8, -9, -12, 1000}, language);
    appendTable<std::int32_t>(out, "Command names", commandName, {0x11, 0x85, 0xFF39, 0xFF60, 0xFF61, 0x8E}, language,
                              "0x{:02X}");
    appendTable<std::int32_t>(out, "Cash registers", cashRegisterName, {0, 7, 98, 103, 120, 195, 210, 253, 256},
                              language);
    appendTable<std::int32_t>(out, "Extended cash registers", cashRegisterExName, {4096, 4146, 4215, 4224, 4226},
                              language);
    appendTable<std::int32_t>(out, "Operation registers", operationRegisterName, {0, 74, 140, 170, 185, 190, 200},
                              language);
    appendTable<std::uint8_t>(out, "Device modes", deviceModeName, {0x00, 0x02, 0x18, 0x4C, 0x6E, 0x12}, language,
                              "0x{:02X}");
    appendTable<std::uint8_t>(out, "Device submodes", deviceSubmodeName, {0, 1, 5, 6}, language);
    appendTable<std::int32_t>(out, "Device codes", deviceCodeName, {0, 4, 134, 11, -1}, language);
    appendTable<std::int32_t>(out, "Model parameters", modelParamDescription, {0, 23, 29, 30, 33, 50, 63, 64, 73, 84},
                              language);
    return out;
}

}  // namespace vocabularytest
