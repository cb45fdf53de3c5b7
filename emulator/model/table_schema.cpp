/*
 * Parses the text that describes the settings tables, then holds the value of each cell. The
 * parser goes line by line: a table line becomes the current table and the field lines after it
 * are appended to that one, while a line that breaks a rule throws TableSchemaError with its
 * number. Values are sparse: only written cells are stored, keyed by table, row and field, and any
 * other cell reads as its field's initial bytes. Sizes and ranges are checked for the schema text
 * alone, so whoever writes a cell has to check the new bytes first.
 */
#include "emulator/model/table_schema.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "tools/codepage/code_pages.hpp"

namespace orvanta::emulator {

namespace {

// Limits names and text fields alike. The table commands send names in a NAME_WIDTH of 40, so the
// two values change together.
constexpr std::size_t TEXT_MAX = 40;

// Names travel as 40 bytes of Windows-1251.
std::string nameOf(std::string_view s, const std::string& where) {
    bool ok = false;
    // Converted only to be measured, since the name is kept in UTF-8: 40 Cyrillic letters are 80
    // bytes there but 40 in Windows-1251, and they fit.
    std::string cp = ventrix::utf8ToCp1251(s, &ok);
    if (!ok || cp.empty() || cp.size() > TEXT_MAX) throw TableSchemaError(where + ": a name is 1 to 40 characters");
    return std::string(s);
}

bool numericSize(std::size_t size) { return size >= 1 && size <= 8; }

// Empty parts are kept, also after a last bar: "field|1|Line|text|40|" gives six parts, the sixth
// empty, which is how an empty initial text passes the count check. The parts are views into the
// line and must not outlive it.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t bar = line.find('|', at);
        parts.push_back(line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at));
        if (bar == std::string_view::npos) return parts;
        at = bar + 1;
    }
}

// The whole part must be digits: an empty part, a sign, a blank or a trailing letter is refused.
// The check against max is what lets callers cast the result to a narrower type without loss.
std::uint64_t numberOf(std::string_view s, std::uint64_t max, const std::string& where) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v > max) throw TableSchemaError(where + ": bad number \"" + std::string(s) + "\"");
    return v;
}

// Never looks at p[0], so a "fields" line can be passed through here once its number and name are
// replaced.
TableField parseField(const std::vector<std::string_view>& p, const std::string& where) {
    if (p.size() < 6) throw TableSchemaError(where + ": a field needs number, name, kind and size");
    TableField f;
    f.number = static_cast<std::uint8_t>(numberOf(p[1], 255, where));
    f.name = nameOf(p[2], where);
    f.text = p[3] == "text";
    if (!f.text && p[3] != "number") throw TableSchemaError(where + ": kind is \"number\" or \"text\"");
    f.size = static_cast<std::uint8_t>(numberOf(p[4], 255, where));
    if (f.text) {
        if (p.size() != 6 || f.size == 0 || f.size > TEXT_MAX) throw TableSchemaError(where + ": text fields are 1 to 40 bytes");
        bool ok = false;
        // The fit is judged in wire bytes, then the rest is filled with zeros: "Кассир" in a
        // 21-byte field is 6 letters and 15 zeros.
        std::string initial = ventrix::utf8ToCp1251(p[5], &ok);
        if (!ok || initial.size() > f.size) throw TableSchemaError(where + ": initial text does not fit");
        f.initial.assign(initial.begin(), initial.end());
        f.initial.resize(f.size, 0);
        f.max = 0;
        return f;
    }
    if (p.size() != 8 || !numericSize(f.size)) throw TableSchemaError(where + ": number fields are 1 to 8 bytes");
    // The largest value the size can hold, 65535 for 2 bytes. Eight bytes are a case apart because
    // shifting a 64-bit value by 64 is undefined.
    std::uint64_t top = f.size >= 8 ? ~0ULL : (1ULL << (8 * f.size)) - 1;
    f.min = numberOf(p[5], top, where);
    f.max = numberOf(p[6], top, where);
    std::uint64_t initial = numberOf(p[7], top, where);
    if (f.min > f.max || initial < f.min || initial > f.max) throw TableSchemaError(where + ": initial value outside its range");
    f.initial = ByteWriter().unsignedOf(initial, f.size).take();
    return f;
}

// A run of alike fields, "first-last" in place of the number: each is named by the line's name
// and its own number ("Параметр 7", "Параметр 8", ...), with the line's kind, size and values.
std::vector<TableField> parseFieldRange(const std::vector<std::string_view>& p, const std::string& where) {
    // A line that is too short is treated like one without a dash, so p[1] is not touched before
    // the count is known.
    std::size_t dash = p.size() < 6 ? std::string_view::npos : p[1].find('-');
    if (dash == std::string_view::npos) throw TableSchemaError(where + ": a field range is \"first-last\"");
    std::uint64_t first = numberOf(p[1].substr(0, dash), 255, where);
    std::uint64_t last = numberOf(p[1].substr(dash + 1), 255, where);
    if (first > last) throw TableSchemaError(where + ": a field range runs upwards");
    std::vector<TableField> fields;
    std::vector<std::string_view> one = p;
    // The counter is wider than a field number, so a range ending at 255 still stops; an 8-bit one
    // would wrap to 0.
    for (std::uint64_t n = first; n <= last; ++n) {
        std::string number = std::to_string(n);
        std::string name = std::string(p[2]) + " " + number;
        // These views point at strings that live for one pass only. That is enough because
        // parseField copies the name, and both views are replaced before the next use.
        one[1] = number;
        one[2] = name;
        fields.push_back(parseField(one, where));
    }
    return fields;
}

}  // namespace

const TableField* TableDef::field(std::uint8_t n) const {
    for (const TableField& f : fields)
        if (f.number == n) return &f;
    return nullptr;
}

TableStore TableStore::parse(std::string_view text) {
    TableStore store;
    // Points into the map, whose elements stay in place when later tables are added.
    TableDef* current = nullptr;
    std::size_t lineNumber = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // Counts blank and comment lines too, so that the number in an error is the one an editor
        // shows.
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '#') continue;
        std::string where = "line " + std::to_string(lineNumber);
        auto p = split(std::string_view(line).substr(start));
        if (p[0] == "table") {
            if (p.size() != 4) throw TableSchemaError(where + ": a table needs number, rows and name");
            TableDef t;
            t.number = static_cast<std::uint8_t>(numberOf(p[1], 255, where));
            t.rows = static_cast<std::uint16_t>(numberOf(p[2], 0xFFFF, where));
            t.name = nameOf(p[3], where);
            // Repeats are refused here because emplace would silently keep the first table and
            // drop the new one.
            if (t.rows == 0 || store.tables_.count(t.number)) throw TableSchemaError(where + ": empty or repeated table");
            current = &store.tables_.emplace(t.number, std::move(t)).first->second;
        } else if (p[0] == "field" || p[0] == "fields") {
            if (!current) throw TableSchemaError(where + ": a field before any table");
            // Both branches yield a vector, so a single field and a range share one loop. A range
            // is parsed in full before its first field is added.
            for (TableField& f : p[0] == "field" ? std::vector{parseField(p, where)} : parseFieldRange(p, where)) {
                // Numbers 0 to 255 would allow 256 fields, but the table structure answer gives
                // the count in one byte.
                if (current->field(f.number) || current->fields.size() == 255) throw TableSchemaError(where + ": repeated field");
                current->fields.push_back(std::move(f));
            }
        } else {
            throw TableSchemaError(where + ": neither a table nor a field");
        }
    }
    return store;
}

TableStore TableStore::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TableSchemaError("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

TableStore TableStore::builtIn() { return parse(BUILT_IN_TABLES); }

const TableDef* TableStore::table(std::uint8_t number) const {
    auto it = tables_.find(number);
    return it == tables_.end() ? nullptr : &it->second;
}

Bytes TableStore::value(std::uint8_t t, std::uint16_t row, std::uint8_t f) const {
    auto it = values_.find({t, row, f});
    if (it != values_.end()) return it->second;
    // The initial value belongs to the field and not to a row, so all unwritten rows read alike.
    return table(t)->field(f)->initial;
}

void TableStore::set(std::uint8_t t, std::uint16_t row, std::uint8_t f, Bytes value) {
    values_[{t, row, f}] = std::move(value);
}

std::uint64_t TableStore::number(std::uint8_t t, std::uint16_t row, std::uint8_t f) const {
    const Bytes bytes = value(t, row, f);
    // The cap matters when the field is a text: of a 10-byte one, only the first 8 bytes are read
    // as a number.
    return ByteReader(bytes).unsignedOf(std::min<std::size_t>(bytes.size(), 8));
}

std::string TableStore::text(std::uint8_t t, std::uint16_t row, std::uint8_t f) const {
    Bytes v = value(t, row, f);
    std::string raw(v.begin(), v.end());
    // Drops the zero padding. A text that fills its field has no zero and is kept whole.
    raw.resize(raw.find('\0') == std::string::npos ? raw.size() : raw.find('\0'));
    return ventrix::cp1251ToUtf8(raw);
}

}  // namespace orvanta::emulator
