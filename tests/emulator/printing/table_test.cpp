// Settings tables: the schema file, field values of every size written and read back, the
// structure queries, and the writes the register refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <tuple>

#include "emulator/model/table_schema.hpp"
#include "tests/emulator/fs/register_bench.hpp"
#include "tools/codepage/code_pages.hpp"

namespace emubench {
namespace {

using orvanta::emulator::TableSchemaError;
using orvanta::emulator::TableStore;

// A cell and a value to write into it. The cell text ends in a space so that the value can be
// appended straight to it in a request.
struct FieldCase {
    std::string name;
    std::string cell;   // table, row, field
    std::string value;  // exactly the field's size
    // The number the store should hold, with the value read low byte first: D0 07 is 0x07D0, which
    // is 2000.
    std::uint64_t number;
};

class TableFields : public testing::TestWithParam<FieldCase> {};

// Writing and reading back over the wire would not reveal a byte order reversed both ways, so the
// number is also taken from the model and compared with one written out by hand.
TEST_P(TableFields, WrittenValueIsReadBack) {
    RegisterBench r;
    const auto& p = GetParam();
    ASSERT_EQ(hexOf(r.run("1E " + PW + p.cell + p.value)), "1E 00");
    EXPECT_EQ(hexOf(r.run("1F " + PW + p.cell)), "1F 00 " + p.value);
    Bytes cell = hex(p.cell);
    auto stored = r.state([&](RegisterState& s) {
        // The row travels as two bytes, low byte first, so 04 0E 00 02 means table 4, row 14,
        // field 2. The OR yields an int, hence the cast.
        return s.settings.tables.number(cell[0], static_cast<std::uint16_t>(cell[1] | cell[2] << 8), cell[3]);
    });
    EXPECT_EQ(stored, p.number);
}

// The cases cover widths of one, two, four and six bytes. FF E0 F5 05 is 0x05F5E0FF, or 99999999,
// and the six different bytes of the last width would expose a swapped or dropped one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TableFields,
    testing::Values(FieldCase{"OneByte", "01 01 00 04 ", "2A", 42},
                    FieldCase{"TwoBytes", "06 03 00 01 ", "D0 07", 2000},
                    FieldCase{"FourBytes", "01 01 00 06 ", "FF E0 F5 05", 99999999},
                    FieldCase{"SixBytes", "01 01 00 05 ", "01 02 03 04 05 06", 0x060504030201ULL},
                    FieldCase{"LastRow", "04 0E 00 02 ", "07", 7}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

// Table 2, field 1 is where the register keeps the users' passwords: what it shows is what
// commands are checked against, and a write changes it.
TEST(Tables, ThePasswordFieldOfTheUsersTableIsTheUsersPasswords) {
    RegisterBench r;
    // The array counts from 0 and the table rows from 1, so index 2 is row 3. The four bytes all
    // differ, which makes their order visible in the answer: 0D F0 E1 05.
    r.state([](RegisterState& s) { s.passwords.operators[2] = 0x05E1F00D; });
    EXPECT_EQ(hexOf(r.run("1F " + PW + "02 03 00 01")), "1F 00 0D F0 E1 05");
    EXPECT_EQ(hexOf(r.run("1F " + PW + "02 1E 00 01")), "1F 00 1E 00 00 00");

    // The system administrator gives itself password 31: the old one no longer opens anything.
    ASSERT_EQ(hexOf(r.run("1E " + PW + "02 1E 00 01 1F 00 00 00")), "1E 00");
    // 4F is 79, the refusal. The write took effect at once, so the very next command with the old
    // password already fails.
    EXPECT_EQ(hexOf(r.run("13 " + PW)), "13 4F");
    // The last byte, 1E, is the operator's number 30 and not the password, which is now 1F (31).
    EXPECT_EQ(hexOf(r.run("13 1F 00 00 00")), "13 00 1E");
    EXPECT_EQ(r.state([](RegisterState& s) { return s.passwords.operatorOf(31); }), 30);
}

TEST(Tables, TextFieldOfFortyBytesKeepsItsText) {
    RegisterBench r;
    std::string text = ventrix::utf8ToCp1251("Спасибо за покупку!");
    Bytes value(text.begin(), text.end());
    // In Windows-1251 the text takes 19 bytes, one a character, so 21 zeros fill the field to its
    // 40.
    value.resize(40, 0);
    ASSERT_EQ(hexOf(r.run("1E " + PW + "04 02 00 01 " + hexOf(value))), "1E 00");
    EXPECT_EQ(hexOf(r.run("1F " + PW + "04 02 00 01")), "1F 00 " + hexOf(value));
    // The model gives the text back in UTF-8 and without the padding, unlike the wire, which
    // carries Windows-1251 and the full width.
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.tables.text(4, 2, 1); }), "Спасибо за покупку!");
    // Unwritten rows read as the schema's initial value.
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.tables.text(2, 5, 2); }), "Кассир");
}

// A host sends a text with its own length: a shorter one is kept padded with zeros, one longer
// than the field is refused and leaves the stored text as it was.
TEST(Tables, TextShorterThanItsFieldIsPaddedWithZeros) {
    RegisterBench r;
    const std::string name = ventrix::utf8ToCp1251("Петров");
    Bytes padded(name.begin(), name.end());
    padded.resize(21, 0);
    // Six bytes are sent for a field of 21; the answer to the read has them followed by 15 zeros.
    ASSERT_EQ(hexOf(r.run("1E " + PW + "02 1E 00 02 " + hexOf(Bytes(name.begin(), name.end())))), "1E 00");
    EXPECT_EQ(hexOf(r.run("1F " + PW + "02 1E 00 02")), "1F 00 " + hexOf(padded));
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.tables.text(2, 30, 2); }), "Петров");

    // One byte over the width of 21 is refused with 51 rather than cut, and the next check shows
    // that the old name survived.
    EXPECT_EQ(r.result("1E " + PW + "02 1E 00 02 " + hexOf(Bytes(22, 0x41))), 51);
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.tables.text(2, 30, 2); }), "Петров");

    // A text that fills the field exactly leaves no room for a closing zero, so reading it must
    // stop at the field's width.
    ASSERT_EQ(hexOf(r.run("1E " + PW + "02 1E 00 02 " + hexOf(Bytes(21, 0x41)))), "1E 00");
    EXPECT_EQ(r.state([](RegisterState& s) { return s.settings.tables.text(2, 30, 2); }), std::string(21, 'A'));
    // A write with no value bytes is valid for a text field and clears it to zeros.
    ASSERT_EQ(hexOf(r.run("1E " + PW + "02 1E 00 02")), "1E 00");
    EXPECT_EQ(hexOf(r.run("1F " + PW + "02 1E 00 02")), "1F 00 " + hexOf(Bytes(21, 0)));
}

TEST(Tables, StructureOfTablesAndFields) {
    RegisterBench r;
    std::string name = ventrix::utf8ToCp1251("Налоговые ставки");
    Bytes field(name.begin(), name.end());
    field.resize(40, 0);
    // After the 40-byte name come the number of rows as two bytes, 06 00, and the number of fields
    // as one, 02.
    EXPECT_EQ(hexOf(r.run("2D " + PW + "06")), "2D 00 " + hexOf(field) + " 06 00 02");
    Bytes a = r.run("2E " + PW + "06 01");
    // Code and result take 2 bytes, the name 40, type and size 2, and the two limits 2 each, as
    // wide as the field itself. The limits read 0 and 0x2710, which is 10000.
    ASSERT_EQ(a.size(), 2u + 40 + 2 + 4);
    EXPECT_EQ(hexOf(Bytes(a.begin() + 42, a.end())), "00 02 00 00 10 27");
    Bytes t = r.run("2E " + PW + "04 01");
    // A text field has no limits, so its answer ends after the type, 01, and the size, 0x28 or 40.
    ASSERT_EQ(t.size(), 2u + 40 + 2);
    EXPECT_EQ(hexOf(Bytes(t.begin() + 42, t.end())), "01 28");
    Bytes six = r.run("2E " + PW + "01 05");
    // The size byte stands at 43: two bytes of code and result, 40 of name and one of type come
    // before it.
    EXPECT_EQ(six[43], 6);
}

struct RefusedWrite {
    std::string name;
    std::string request;
    std::uint8_t result;
};

class TableRefusals : public testing::TestWithParam<RefusedWrite> {};

TEST_P(TableRefusals, AnswerTheRegisterResult) {
    RegisterBench r;
    EXPECT_EQ(r.result(GetParam().request), GetParam().result);
}

// Rows count from 1, so row 0 is refused, as is row 31 (1F) of a table whose last row is 30. A
// number must have exactly its field's width, while a text may be shorter. The value 11 27 is
// 10001, one above the limit of 10000. The cut request stops after the row's low byte and gives
// 126, not 51.
INSTANTIATE_TEST_SUITE_P(
    Writes, TableRefusals,
    testing::Values(RefusedWrite{"UnknownTable", "1E " + PW + "63 01 00 01 00", 93},
                    RefusedWrite{"UnknownTableRead", "1F " + PW + "63 01 00 01", 93},
                    RefusedWrite{"UnknownTableStructure", "2D " + PW + "63", 93},
                    RefusedWrite{"RowZero", "1E " + PW + "01 00 00 04 01", 51},
                    RefusedWrite{"RowPastTheLast", "1F " + PW + "02 1F 00 01", 51},
                    RefusedWrite{"UnknownField", "1E " + PW + "01 01 00 33 01", 51},
                    RefusedWrite{"UnknownFieldStructure", "2E " + PW + "01 33", 51},
                    RefusedWrite{"ValueShorterThanTheField", "1E " + PW + "06 01 00 01 01", 51},
                    RefusedWrite{"ValueLongerThanTheField", "1E " + PW + "01 01 00 04 01 00", 51},
                    RefusedWrite{"BelowTheMinimum", "1E " + PW + "01 01 00 04 00", 51},
                    RefusedWrite{"AboveTheMaximum", "1E " + PW + "06 01 00 01 11 27", 51},
                    RefusedWrite{"CutRequest", "1F " + PW + "01 01", 126}),
    [](const testing::TestParamInfo<RefusedWrite>& info) { return info.param.name; });

struct BadSchema {
    std::string name;
    std::string text;
    std::string where;
};

class TableSchemaErrors : public testing::TestWithParam<BadSchema> {};

// Parsing has to throw: reaching FAIL means a bad schema was accepted, and an exception of another
// type escapes the catch and fails the test too.
TEST_P(TableSchemaErrors, NameTheLine) {
    try {
        TableStore::parse(GetParam().text);
        FAIL() << "parsed";
    } catch (const TableSchemaError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().where), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TableSchemaErrors,
    testing::Values(BadSchema{"FieldBeforeTable", "field|1|A|number|1|0|1|0", "line 1"},
                    BadSchema{"UnknownLine", "table|1|1|A\nrow|1", "line 2"},
                    BadSchema{"NumberOfNoBytes", "table|1|1|A\nfield|1|B|number|0|0|0|0", "line 2"},
                    BadSchema{"NumberOfNineBytes", "table|1|1|A\nfield|1|B|number|9|0|1|0", "line 2"},
                    BadSchema{"TextOf41Bytes", "table|1|1|A\n# note\nfield|1|B|text|41|", "line 3"},
                    BadSchema{"InitialOutsideRange", "table|1|1|A\nfield|1|B|number|1|5|9|1", "line 2"},
                    BadSchema{"ValueTooBigForItsSize", "table|1|1|A\nfield|1|B|number|1|0|256|0", "line 2"},
                    BadSchema{"TextTooLongForItsField", "table|1|1|A\nfield|1|B|text|2|abc", "line 2"},
                    BadSchema{"RepeatedTable", "table|1|1|A\ntable|1|2|B", "line 2"},
                    BadSchema{"RepeatedField", "table|1|1|A\nfield|1|B|number|1|0|1|0\nfield|1|C|number|1|0|1|0",
                              "line 3"},
                    BadSchema{"NoRows", "table|1|0|A", "line 1"},
                    BadSchema{"NameTooLong", "table|1|1|" + std::string(41, 'x'), "line 1"},
                    BadSchema{"RangeWithoutItsEnd", "table|1|1|A\nfields|7|B|number|1|0|1|0", "line 2"},
                    BadSchema{"RangeRunningDownwards", "table|1|1|A\nfields|9-7|B|number|1|0|1|0", "line 2"},
                    BadSchema{"RangeOverAField", "table|1|1|A\nfield|8|B|number|1|0|1|0\nfields|7-9|C|number|1|0|1|0",
                              "line 3"},
                    BadSchema{"RangeNameTooLongWithItsNumber",
                              "table|1|1|A\nfields|9-10|" + std::string(38, 'x') + "|number|1|0|1|0", "line 2"}),
    [](const testing::TestParamInfo<BadSchema>& info) { return info.param.name; });

void expectSameFields(const orvanta::emulator::TableDef& got, const orvanta::emulator::TableDef& want) {
    // The sizes must agree before the loop indexes both lists with one counter. A fatal failure
    // here leaves this helper but not the test that called it.
    ASSERT_EQ(got.fields.size(), want.fields.size());
    for (std::size_t i = 0; i < want.fields.size(); ++i) {
        const auto& g = got.fields[i];
        const auto& w = want.fields[i];
        // Tying the members compares seven of them in one expectation without copying, and the
        // message names the field that differs.
        EXPECT_EQ(std::tie(g.number, g.name, g.text, g.size, g.min, g.max, g.initial),
                  std::tie(w.number, w.name, w.text, w.size, w.min, w.max, w.initial))
            << "field " << int(w.number);
    }
}

TEST(Tables, AFieldRangeLineIsItsFieldsOneLineEach) {
    // The range 2-4 named "Поле" becomes "Поле 2", "Поле 3" and "Поле 4". A range of a single
    // number, 6-6, still gets its number appended: "D 6".
    TableStore ranged = TableStore::parse("table|1|1|A\nfield|1|B|text|3|x\nfields|2-4|Поле|number|2|1|300|7\n"
                                          "field|5|C|number|1|0|1|0\nfields|6-6|D|text|4|ab");
    TableStore spelled = TableStore::parse(
        "table|1|1|A\nfield|1|B|text|3|x\nfield|2|Поле 2|number|2|1|300|7\nfield|3|Поле 3|number|2|1|300|7\n"
        "field|4|Поле 4|number|2|1|300|7\nfield|5|C|number|1|0|1|0\nfield|6|D 6|text|4|ab");
    expectSameFields(*ranged.table(1), *spelled.table(1));
}

// The built-in tables keep their filler fields one by one on the wire: every number, with its
// own name, between the named fields around it.
TEST(Tables, BuiltInFillerFieldsAreNumberedAndNamedOneByOne) {
    // A run of filler fields, with first and last both included, and the number of fields its
    // whole table must have.
    struct Run {
        std::uint8_t table;
        std::uint8_t first, last;
        std::string name;
        std::size_t fieldsInTable;
    };
    TableStore store = TableStore::builtIn();
    // Table 17 appears twice because the named field 7 splits its fillers: five in 2-6, four in
    // 8-11, and the named 1, 7 and 12 make 12.
    for (const Run& run : {Run{1, 7, 49, "Параметр", 50}, Run{3, 2, 17, "Параметр", 18}, Run{17, 2, 6, "Параметр", 12},
                           Run{17, 8, 11, "Параметр", 12}, Run{23, 2, 10, "Поле", 11}}) {
        const auto* table = store.table(run.table);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->fields.size(), run.fieldsInTable) << "table " << int(run.table);
        for (std::size_t i = 0; i < table->fields.size(); ++i)
            EXPECT_EQ(table->fields[i].number, i + 1) << "table " << int(run.table);
        // The expected fillers are written as a schema of their own, one line a field. It starts
        // at the run's first number, so the parser has to accept a table whose numbers do not
        // begin at 1.
        std::string spelled = "table|" + std::to_string(run.table) + "|1|T\n";
        for (int n = run.first; n <= run.last; ++n)
            spelled += "field|" + std::to_string(n) + "|" + run.name + " " + std::to_string(n) + "|number|1|0|255|0\n";
        // The definition is copied out because the parsed store is a temporary that is gone at the
        // end of this statement.
        orvanta::emulator::TableDef fillers = *TableStore::parse(spelled).table(run.table);
        orvanta::emulator::TableDef builtIn;
        for (const auto& f : table->fields)
            if (f.number >= run.first && f.number <= run.last) builtIn.fields.push_back(f);
        expectSameFields(builtIn, fillers);
    }
    // The named fields right after the runs would shift or lose their names if a range were
    // expanded one field too long or too short.
    EXPECT_EQ(store.table(1)->field(50)->name, "Печать реквизитов");
    EXPECT_EQ(store.table(17)->field(7)->name, "Отключение печати");
    EXPECT_EQ(store.table(17)->field(12)->name, "Печать реквизитов");
    EXPECT_EQ(store.table(3)->field(18)->name, "Отключение печати");
}

TEST(Tables, SchemaIsLoadedFromAFile) {
    std::string path = testing::TempDir() + "emulator_tables.txt";
    {
        // The inner block closes the stream, which flushes the text to disk before the file is
        // loaded.
        std::ofstream out(path);
        // The lines end in CR LF; the carriage return must not become part of the last column,
        // here the initial text "Отдел".
        out << "# a register with one table\r\ntable|7|2|Отделы\r\nfield|1|Название|text|20|Отдел\r\n";
    }
    TableStore store = TableStore::load(path);
    // Removing the file before the checks keeps it from being left behind when one of them ends
    // the test, and sets up the failed load at the end.
    std::remove(path.c_str());
    ASSERT_NE(store.table(7), nullptr);
    EXPECT_EQ(store.table(7)->rows, 2);
    EXPECT_EQ(store.text(7, 2, 1), "Отдел");
    // A loaded schema replaces the built-in tables instead of adding to them.
    EXPECT_EQ(store.table(1), nullptr);
    EXPECT_THROW(TableStore::load(path), TableSchemaError);
}

}  // namespace
}  // namespace emubench
