#pragma once
// The register's settings tables: their structure, read from a small data file, and the values
// written into them. Numeric fields are 1 to 8 bytes wide, text fields up to 40 bytes
// (Windows-1251 on the wire).
//
// The data file has one line per table or field, fields after their table:
//     table|4|14|Receipt texts
//     field|1|Line|text|40|
//     field|2|Font|number|1|1|7|1
// A field line gives its number, name, kind and size; a number field its minimum, maximum and
// initial value, a text field its initial text (UTF-8 in the file). A run of alike fields is one
// line, numbered first-last and each named by the name and its own number:
//     fields|7-49|Parameter|number|1|0|255|0
// '#' starts a comment line.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

class TableSchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TableField {
    std::uint8_t number = 0;
    std::string name;  // UTF-8
    bool text = false;
    std::uint8_t size = 0;
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    Bytes initial;  // exactly `size` bytes as they go on the wire
};

struct TableDef {
    std::uint8_t number = 0;
    std::string name;  // UTF-8
    std::uint16_t rows = 0;
    std::vector<TableField> fields;

    const TableField* field(std::uint8_t number) const;
};

class TableStore {
public:
    // Throws TableSchemaError naming the line that does not describe a table or field.
    static TableStore parse(std::string_view text);
    static TableStore load(const std::string& path);
    // The tables this emulator starts with.
    static TableStore builtIn();

    const TableDef* table(std::uint8_t number) const;
    // The stored value of a field: exactly its size in bytes. The row and field must exist.
    Bytes value(std::uint8_t table, std::uint16_t row, std::uint8_t field) const;
    void set(std::uint8_t table, std::uint16_t row, std::uint8_t field, Bytes value);
    // Every field back to its initial value.
    void restoreInitialValues() { values_.clear(); }

    // For tests: a number field's value, a text field's text in UTF-8.
    std::uint64_t number(std::uint8_t table, std::uint16_t row, std::uint8_t field) const;
    std::string text(std::uint8_t table, std::uint16_t row, std::uint8_t field) const;

private:
    std::map<std::uint8_t, TableDef> tables_;
    std::map<std::tuple<std::uint8_t, std::uint16_t, std::uint8_t>, Bytes> values_;
};

// The built-in schema, in the data file's own format.
extern const std::string_view BUILT_IN_TABLES;

}  // namespace orvanta::emulator
