#pragma once
// The mechanism every vocabulary table shares.
//
// A table is one topic in one language: a hash map from a key to a constant UTF-8 text of
// static lifetime. It is built once, at its first lookup, from the fixed rows its builder
// hands out, and only read afterwards, so lookups on any thread need no lock and allocate
// nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "texts/language.hpp"

namespace orvanta {

template <class Key>
struct TextRow {
    Key key;
    const char* text;
};

// The rows of one table. The span and every text in it live until the process ends.
template <class Key>
using TextRows = std::span<const TextRow<Key>>;

// A builder hands out the rows of one table in one language (see texts/text_rows.hpp).
template <class Key>
using TextRowsBuilder = TextRows<Key> (*)();

template <class Key>
class TextTable {
public:
    explicit TextTable(TextRows<Key> rows) {
        map_.reserve(rows.size());
        for (const TextRow<Key>& row : rows) {
            map_.emplace(row.key, row.text);
        }
    }

    // The text of `key`, or nullptr when the table has no row for it.
    const char* find(Key key) const noexcept {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }

    std::size_t size() const noexcept { return map_.size(); }

private:
    std::unordered_map<Key, const char*> map_;
};

template <class Key>
TextTable(TextRows<Key>) -> TextTable<Key>;

// The table of one builder: its own function-local static, built at the first call (the
// one-time initialisation makes concurrent first calls build it once and wait for it).
template <auto Builder>
const auto& textTable() {
    static const TextTable table(Builder());
    return table;
}

// A plain lookup: the language's table (1 Russian, every other value English), or the
// language's default when the key has no row. Each pair of builders gets its own tables,
// so tables that share a key range never see each other's rows.
template <auto EnglishBuilder, auto RussianBuilder, class Key>
const char* localizedText(Key key, const char* englishDefault, const char* russianDefault, Language language) {
    if (language == kLanguageRussian) {
        const char* text = textTable<RussianBuilder>().find(key);
        return text != nullptr ? text : russianDefault;
    }
    const char* text = textTable<EnglishBuilder>().find(key);
    return text != nullptr ? text : englishDefault;
}

}  // namespace orvanta
