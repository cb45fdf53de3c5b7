// Exporting the register's tables to a text file and importing them back, against the
// emulator: the file's lines and their order, what survives a round trip, hand-written and
// broken files, and a target that is never left half-written.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <tuple>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
#include "tools/codepage/code_pages.hpp"
#include "tests/support/log_lines.hpp"
#include "tests/support/subprocess.hpp"

namespace {

using namespace orvanta::test;
using Impl = classic_interface::Impl;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

const bool kLogCaught = testsupport::LogLines::catchAll();

// The format's caption, byte for byte.
const std::string kCaption = R"(// ???????,??????,????,??????,???,???,????,'???????? ????','????????')";

// Two tables: the first of one row and three fields, the second (the users) of two rows, whose
// password field stays out of the file.
constexpr std::string_view kTwoTables = R"(
table|1|1|Первая
field|1|Один|number|1|0|255|7
field|2|Два|number|2|0|65535|300
field|3|Имя|text|10|abc
table|2|2|Users
field|1|Пароль|number|4|0|99999999|5
field|2|Name|text|8|x
)";

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class TableFileOver {
protected:
    explicit TableFileOver(emu::Framing framing) : classic(framing) { testsupport::LogLines::clear(); }

    void useTables(std::string_view schema) {
        classic.emulator().model().with([&](emu::RegisterState& s) { s.settings.tables = emu::TableStore::parse(schema); });
        classic.connect();
    }
    int exportTo(const fs::path& file) {
        impl.FileName.store(file.string());
        return classic.run("ExportTables", &Impl::ExportTables);
    }
    int importText(const std::string& text) {
        writeFile(folder / "import.txt", text);
        impl.FileName.store((folder / "import.txt").string());
        return classic.run("ImportTables", &Impl::ImportTables);
    }
    emu::TableStore tablesNow() {
        return classic.emulator().model().with([](emu::RegisterState& s) { return s.settings.tables; });
    }
    // Every field of every row of the tables holds in the register what it holds in `expected`.
    void expectEveryFieldAs(const emu::TableStore& expected) {
        const emu::TableStore now = tablesNow();
        for (std::uint8_t t = 1; expected.table(t) != nullptr; ++t) {
            const auto* table = expected.table(t);
            for (std::uint16_t r = 1; r <= table->rows; ++r)
                for (const auto& field : table->fields)
                    EXPECT_EQ(now.value(t, r, field.number), expected.value(t, r, field.number))
                        << int(t) << "." << r << "." << int(field.number);
        }
    }
    std::vector<std::string> filesInFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    testsupport::TempDir temporary;
    fs::path folder = temporary.path();
    EmulatedClassic classic;
    Impl& impl = classic.impl();
};

class TableFile : public TableFileOver, public ::testing::Test {
protected:
    TableFile() : TableFileOver(emu::Framing::V1) {}
};

TEST_F(TableFile, ExportWritesTheCaptionAndEveryFieldInOrder) {
    useTables(kTwoTables);
    ASSERT_EQ(exportTo(folder / "tables.txt"), 0) << impl.ResultCodeDescription.get();
    EXPECT_THAT(linesOf(folder / "tables.txt"), ElementsAre(kCaption, "1,1,1,1,0,0,255,'Один','7'",
                                                            "1,1,2,2,0,0,65535,'Два','300'",
                                                            "1,1,3,10,1,0,0,'Имя','abc'",
                                                            "2,1,2,8,1,0,0,'Name','x'",
                                                            "2,2,2,8,1,0,0,'Name','x'"));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "tables.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_THAT(filesInFolder(), ElementsAre("tables.txt"));
    // Each structure is asked for once (the password field's too: its name tells), each
    // value once.
    EXPECT_EQ(classic.device().requestsOf(0x2E).size(), 5U);
    EXPECT_EQ(classic.device().requestsOf(0x1F).size(), 5U);
}

TEST_F(TableFile, ImportOfAnExportRestoresEveryValue) {
    useTables(kTwoTables);
    const fs::path file = folder / "tables.txt";
    ASSERT_EQ(exportTo(file), 0) << impl.ResultCodeDescription.get();
    const emu::TableStore original = tablesNow();
    classic.emulator().model().with([](emu::RegisterState& s) {
        s.settings.tables.set(1, 1, 1, {9});
        s.settings.tables.set(1, 1, 2, {0x10, 0x00});
        s.settings.tables.set(1, 1, 3, emu::Bytes(10, 'Z'));
        s.settings.tables.set(2, 2, 2, {'y', 0, 0, 0, 0, 0, 0, 0});
    });
    impl.FileName.store(file.string());
    ASSERT_EQ(classic.run("ImportTables", &Impl::ImportTables), 0) << impl.ResultCodeDescription.get();
    expectEveryFieldAs(original);
}

// A fresh register's own export writes back whole, every table: the numbers in their fields'
// full width (the 10-digit maximum of a receipt included), every field once, and the import
// ends with success.
TEST_F(TableFile, AFreshRegistersExportImportsBackWhole) {
    const fs::path file = folder / "tables.txt";
    ASSERT_EQ(exportTo(file), 0) << impl.ResultCodeDescription.get();
    const auto lines = linesOf(file);
    EXPECT_EQ(lines.at(5), "1,1,5,6,0,0,0,'Максимальная сумма чека','9999999999'");
    // The passwords stay out: the service centre's and the users'.
    const std::regex password("^(1,1,6|2,[0-9]+,1),.*");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, password); }), 0);
    const emu::TableStore original = tablesNow();
    classic.emulator().model().with([](emu::RegisterState& s) {
        s.settings.tables.set(1, 1, 5, {5, 0, 0, 0, 0, 0});
        s.settings.tables.set(9, 2, 8, emu::Bytes(8, 0xFF));
        s.settings.tables.set(18, 1, 2, emu::Bytes(12, '9'));
    });
    impl.FileName.store(file.string());
    ASSERT_EQ(classic.run("ImportTables", &Impl::ImportTables), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(classic.device().requestsOf(0x1E).size(), lines.size() - 1);
    EXPECT_EQ(classic.device().tableNumber(1, 1, 5), 9999999999U);
    expectEveryFieldAs(original);
}

// What a person may write by hand reads as an export does: a negative minimum, a maximum
// beyond 32 bits, comments, blank lines, CR LF line ends, a quote inside a value.
TEST_F(TableFile, HandWrittenFilesImportAlike) {
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        classic.emulator().reset();
        std::string text;
        for (const char* line : {"// a comment", "", " 9,1,1,1,0,0,255,'indented: not a field line','99'",
                                 "9,1,1,1,0,-5,255,'Один байт','9'", "9,1,5,5,0,0,9999999999,'Пять байт','1099511627775'",
                                 "9,1,9,10,1,0,0,'Te'xt','O'Brien'", "2,1,2,21,1,0,0,'Имя','Кассир Петров'"})
            text += std::string(line) + end;
        ASSERT_EQ(importText(text), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(classic.device().tableNumber(9, 1, 1), 9U);
        EXPECT_EQ(classic.device().tableNumber(9, 1, 5), 1099511627775U);
        EXPECT_EQ(classic.device().tableText(9, 1, 9), "O'Brien");
        EXPECT_EQ(classic.device().tableText(2, 1, 2), "Кассир Петров");
        EXPECT_EQ(classic.device().requestsOf(0x1E, 0).size(), end[0] == '\r' ? 8U : 4U);
    }
}

TEST_F(TableFile, ImportStillWritesTheUsersPasswordField) {
    ASSERT_EQ(importText("2,1,1,4,0,0,99999999,'Пароль','7'\n"), 0) << impl.ResultCodeDescription.get();
    impl.TableNumber.store(2);
    impl.RowNumber.store(1);
    impl.FieldNumber.store(1);
    ASSERT_EQ(classic.run("ReadTable", &Impl::ReadTable), 0);
    EXPECT_EQ(impl.ValueOfFieldInteger.get(), 7);
}

TEST_F(TableFile, AFieldTheRegisterRefusesIsSkippedWithAWarning) {
    classic.control("fault result code=1E value=122");
    ASSERT_EQ(importText("9,1,1,1,0,0,255,'a','5'\n9,1,2,2,0,0,65535,'c','7'\n"), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(classic.device().tableNumber(9, 1, 1), 1U);  // refused, as the register started
    EXPECT_EQ(classic.device().tableNumber(9, 1, 2), 7U);
    const auto warned = testsupport::LogLines::startingWith("table.field.row: 9.1.1: ");
    ASSERT_EQ(warned.size(), 1U);
    EXPECT_TRUE(testsupport::LogLines::contains('W', warned.front()));
}

TEST_F(TableFile, AnotherRefusalEndsTheImport) {
    classic.control("fault result code=1E value=93");
    EXPECT_EQ(importText("9,1,1,1,0,0,255,'a','5'\n9,1,2,2,0,0,65535,'c','7'\n"), 93);
    EXPECT_EQ(classic.device().requestsOf(0x1E).size(), 1U);
}

// A file with one line that cannot be written as it stands writes nothing: the register's
// table descriptions are read, no field, and the failure names the line and what is wrong.
// Table 9 has 2 rows of 9 fields: numbers of 1 to 8 bytes, then a text of 10.
TEST_F(TableFile, AnyBadLineFailsTheWholeFileBeforeItsFirstWrite) {
    const struct {
        const char* line;  // the third line of the file
        const char* says;
    } cases[] = {
        {"9,1,x2,2,0,0,65535,'c','7'", "column 3 is no number: x2"},
        {"9,1,2,2,0,,65535,'c','7'", "column 6 is no number: "},
        {"9,1,2,4294967296,0,0,65535,'c','7'", "column 4 is out of range: 4294967296"},
        {"9,1,2,2,0,0,99999999999999999999,'c','7'", "column 7 is out of range: 99999999999999999999"},
        {"9,1,2,2,0,0", "fewer than seven columns before the name"},
        {"9,1,2,2,0,0,65535'c','7'", "no quoted value after the name"},
        {"9,1,2,2,0,0,65535,c,'7'", "no quote opening the name"},
        {"9,1,2,2,0,0,65535,'c'", "no quoted value after the name"},
        {"9,1,2,2,0,0,65535,'c','7", "no quoted value after the name"},
        {"9,1,300,1,0,0,255,'b','6'", "table 9 has fields 1 to 9, not 300"},
        {"9,1,10,1,0,0,255,'b','6'", "table 9 has fields 1 to 9, not 10"},
        {"9,1,0,1,0,0,255,'b','6'", "table 9 has fields 1 to 9, not 0"},
        {"9,3,1,1,0,0,255,'b','6'", "table 9 has rows 1 to 2, not 3"},
        {"9,0,1,1,0,0,255,'b','6'", "table 9 has rows 1 to 2, not 0"},
        {"9,65536,1,1,0,0,255,'b','6'", "table 9 has rows 1 to 2, not 65536"},
        {"26,1,1,1,0,0,255,'b','6'", "the register has no table 26"},
        {"300,1,1,1,0,0,255,'b','6'", "the register has no table 300"},
        {"9,1,1,1,0,0,255,'a','256'", "the value is above the maximum 255 of table 9 field 1"},
        {"1,1,4,1,0,1,99,'a','100'", "the value is above the maximum 99 of table 1 field 4"},
        {"1,1,4,1,0,1,99,'a','0'", "the value is below the minimum 1 of table 1 field 4"},
        {"9,1,6,6,0,0,0,'a','281474976710656'", "the value is above the maximum 281474976710655 of table 9 field 6"},
        {"9,1,8,8,0,0,0,'a','18446744073709551616'", "the value is no number table 9 field 8 can hold"},
        {"9,1,2,2,0,0,65535,'a','12a'", "the value is no number table 9 field 2 can hold"},
        {"9,1,2,2,0,0,65535,'a',''", "the value is no number table 9 field 2 can hold"},
        {"9,1,9,10,1,0,0,'t','Одиннадцать'", "the text of 11 bytes is longer than the 10 bytes of table 9 field 9"},
        // The value of a password field stays out of the text.
        {"2,1,1,4,0,0,99999999,'Пароль','123456789'", "the value is above the maximum 99999999 of table 2 field 1"},
    };
    for (const auto& c : cases) {
        for (const bool last : {false, true}) {
            SCOPED_TRACE(std::string(c.line) + (last ? ", cut short at the end of the file" : ""));
            classic.emulator().reset();
            std::string text = std::string("// caption\n9,1,1,1,0,0,255,'a','5'\n") + c.line;
            if (!last) text += "\n9,1,3,3,0,0,1,'d','1'\n";
            EXPECT_EQ(importText(text), -9);
            EXPECT_EQ(impl.ResultCodeDescription.get(), std::string("line 3: ") + c.says);
            EXPECT_THAT(impl.ResultCodeDescription.get(), Not(HasSubstr("123456789")));
            EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
            EXPECT_EQ(classic.device().tableNumber(9, 1, 1), 1U);
        }
    }
}

TEST_F(TableFile, AFileThatCannotBeReadIsAnInvalidFileName) {
    for (const fs::path& name : {folder / "missing.txt", folder}) {
        SCOPED_TRACE(name.string());
        impl.FileName.store(name.string());
        EXPECT_EQ(classic.run("ImportTables", &Impl::ImportTables), -9);
        EXPECT_THAT(impl.ResultCodeDescription.get(), HasSubstr("FileName"));
    }
    EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
}

// The import holds one line at a time: 100 MB of comments, one of them a single 10 MB line,
// cost no more than a line, and the field line after them is written.
TEST_F(TableFile, AHugeFileOfCommentsCostsNoMoreThanALine) {
    const fs::path file = folder / "comments.txt";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string line = "// " + std::string(96, '-') + "\n";
        for (int i = 0; i < 900 * 1024; ++i) out << line;
        out << "#" << std::string(10 * 1024 * 1024, 'x') << "\n9,1,1,1,0,0,255,'a','5'\n";
    }
    impl.FileName.store(file.string());
    EXPECT_EQ(classic.run("ImportTables", &Impl::ImportTables), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(classic.device().requestsOf(0x1E).size(), 1U);
    EXPECT_EQ(classic.device().tableNumber(9, 1, 1), 5U);
}

TEST_F(TableFile, AnUnwritableTargetFailsBeforeAnyCommand) {
    for (const fs::path& target : {folder / "no-such-folder" / "tables.txt", fs::path()}) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(exportTo(target), -9);
        EXPECT_THAT(impl.ResultCodeDescription.get(), HasSubstr("FileName"));
    }
    EXPECT_TRUE(classic.device().requestsOf(0x2D).empty());
}

TEST_F(TableFile, ALinkLostMidExportKeepsTheOldFile) {
    const fs::path target = folder / "tables.txt";
    writeFile(target, "the old export\n");
    classic.control("fault close-mid-answer code=1F");
    EXPECT_NE(exportTo(target), 0);
    EXPECT_THAT(linesOf(target), ElementsAre("the old export"));
    EXPECT_THAT(filesInFolder(), ElementsAre("tables.txt"));
}

// Files as other editors save them: each is read as it was written, or refused with -9 naming
// its line before any field is written; never 0 with fewer or other writes than its lines.

std::string joined(const std::vector<std::string>& lines, std::string_view end) {
    std::string text;
    for (const auto& line : lines) text += line + std::string(end);
    return text;
}

// UTF-8 text of the Basic Multilingual Plane as UTF-16 in either byte order, with or without
// its byte-order mark.
std::string utf16(std::string_view text, bool bigEndian, bool marked) {
    std::string out = marked ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1FU : lead & 0x0FU;
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
        i += length;
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

std::string gzipped(const fs::path& folder, const std::string& bytes) {
    writeFile(folder / "plain.txt", bytes);
    const auto zipped = testsupport::runProcess(
        "/usr/bin/gzip", testsupport::ProcessOptions().arg("-9").arg("-n").arg("-c").arg((folder / "plain.txt").string()));
    EXPECT_TRUE(zipped.exitedWith(0)) << zipped.describe();
    return zipped.out;
}

// Where a field line's value goes and what it is, as the line says.
struct Written {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
    bool text;
    std::string value;
    bool operator==(const Written&) const = default;
};

Written writtenBy(const std::string& line) {
    std::vector<std::string> columns;
    std::stringstream in(line);
    for (std::string column; columns.size() < 5 && std::getline(in, column, ',');) columns.push_back(column);
    const std::size_t from = line.rfind("','") + 3;
    return {static_cast<std::uint8_t>(std::stoul(columns[0])), static_cast<std::uint16_t>(std::stoul(columns[1])),
            static_cast<std::uint8_t>(std::stoul(columns[2])), columns[4] == "1",
            line.substr(from, line.rfind('\'') - from)};
}

// A password line of the users' table: the system administrator's (row 30) is the password
// every table write of the import goes with.
bool isUsersPassword(const Written& w) { return w.table == 2 && w.field == 1; }
int turnOf(const Written& w) { return !isUsersPassword(w) ? 0 : w.row == 30 ? 2 : 1; }

constexpr int kFirstLineOfTheFile = -1;
constexpr int kSomeLine = -2;

struct EditedFile {
    const char* name;
    std::vector<std::string> lines;  // the field lines, as the editor's user meant them
    // The file's bytes from its lines (the caption first, when it has one).
    std::function<std::string(const std::vector<std::string>&, const fs::path& folder)> save;
    // 0: every line is written; n: the n-th of `lines` is refused; or one of the two above.
    int refusedAt = 0;
    const char* says = "";  // what the refusal says after "line N: "
};

using namespace std::string_literals;

const std::vector<std::string> kEdited = {
    "9,1,1,1,0,0,255,'Один байт','9'",
    "9,1,9,10,1,0,0,'Текст','Привет'",
    "2,1,2,21,1,0,0,'Имя кассира','Кассир Петров'",
    "4,2,1,40,1,0,0,'Строка','Спасибо за покупку'",
};

std::vector<EditedFile> editedFiles() {
    const auto lf = [](const std::vector<std::string>& l, const fs::path&) { return joined(l, "\n"); };
    return {
        {"a UTF-8 byte-order mark", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) { return "\xEF\xBB\xBF" + joined(l, "\n"); }},
        {"Windows-1251, CR LF", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) { return ventrix::utf8ToCp1251(joined(l, "\r\n")); },
         1, "byte 18 is not UTF-8; a table file is UTF-8 text"},
        {"UTF-16 little-endian", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) { return utf16(joined(l, "\r\n"), false, true); },
         kFirstLineOfTheFile, "the file is UTF-16 text; a table file is UTF-8"},
        {"UTF-16 big-endian", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) { return utf16(joined(l, "\n"), true, true); },
         kFirstLineOfTheFile, "the file is UTF-16 text; a table file is UTF-8"},
        {"UTF-16 without its mark", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) { return utf16(joined(l, "\n"), false, false); },
         kFirstLineOfTheFile, "byte 2 is a NUL byte; a table file is UTF-8 text"},
        {"CR alone", kEdited, [](const std::vector<std::string>& l, const fs::path&) { return joined(l, "\r"); }},
        {"LF, CR and CR LF mixed", kEdited,
         [](const std::vector<std::string>& l, const fs::path&) {
             std::string text;
             const char* ends[] = {"\n", "\r", "\r\n"};
             for (std::size_t i = 0; i < l.size(); ++i) text += l[i] + ends[i % 3];
             return text;
         }},
        {"compressed", kEdited,
         [](const std::vector<std::string>& l, const fs::path& folder) { return gzipped(folder, joined(l, "\n")); },
         kSomeLine},
        {"the password in use changed first",
         {"2,30,1,4,0,0,99999999,'Пароль','4321'", "9,1,1,1,0,0,255,'Один байт','9'",
          "2,1,1,4,0,0,99999999,'Пароль','11'", "9,2,2,2,0,0,65535,'Два байта','500'",
          "2,1,2,21,1,0,0,'Имя кассира','Кассир Петров'"},
         lf},
        {"a comment in Windows-1251", {kEdited[0], "// \xEA\xEE\xEC\xEC\xE5\xED\xF2", kEdited[1]}, lf, 2,
         "byte 4 is not UTF-8; a table file is UTF-8 text"},
        {"two files joined, each with its mark", {kEdited[0], "\xEF\xBB\xBF" + kEdited[1]}, lf, 2,
         "a byte-order mark inside the file"},
        {"a NUL byte in a value", {kEdited[0], "9,1,9,10,1,0,0,'t','a\0b'"s}, lf, 2,
         "byte 22 is a NUL byte; a table file is UTF-8 text"},
        {"a character cut off at the line's end", {kEdited[0], "9,1,9,10,1,0,0,'t','ab'\xD0"}, lf, 2,
         "byte 24 is not UTF-8; a table file is UTF-8 text"},
    };
}

class TableFileOfEditors : public TableFileOver, public ::testing::TestWithParam<emu::Framing> {
protected:
    TableFileOfEditors() : TableFileOver(GetParam()) {}

    std::vector<Written> writesSince(std::size_t before) {
        std::vector<Written> writes;
        const auto all = classic.device().requestsOf(0x1E);
        for (std::size_t i = before; i < all.size(); ++i) {
            const auto& r = all[i].request;  // code, password, table, row, field, value
            EXPECT_EQ(all[i].result, 0) << "write " << i - before + 1;
            writes.push_back({r.at(5), static_cast<std::uint16_t>(r.at(6) | (r.at(7) << 8)), r.at(8), false, ""});
        }
        return writes;
    }
    void expectHeld(const Written& w) {
        SCOPED_TRACE(fmt::format("{}.{}.{}", w.table, w.row, w.field));
        if (isUsersPassword(w)) {
            const auto password = classic.emulator().model().with(
                [&](emu::RegisterState& s) { return s.passwords.operators.at(w.row - 1U); });
            EXPECT_EQ(password, std::stoul(w.value));
        } else if (w.text) {
            EXPECT_EQ(classic.device().tableText(w.table, w.row, w.field), w.value);
        } else {
            EXPECT_EQ(classic.device().tableNumber(w.table, w.row, w.field), std::stoull(w.value));
        }
    }
};

TEST_P(TableFileOfEditors, EachIsReadAsWrittenOrRefusedAtItsLine) {
    for (const EditedFile& edited : editedFiles()) {
        for (const bool captioned : {false, true}) {
            SCOPED_TRACE(std::string(edited.name) + (captioned ? ", with the caption" : ", without the caption"));
            classic.emulator().reset();
            std::vector<std::string> lines = edited.lines;
            if (captioned) lines.insert(lines.begin(), kCaption);
            const std::size_t before = classic.device().requestsOf(0x1E).size();
            writeFile(folder / "import.txt", edited.save(lines, folder));
            impl.FileName.store((folder / "import.txt").string());
            const int result = classic.run("ImportTables", &Impl::ImportTables);
            const std::string said = impl.ResultCodeDescription.get();
            const std::vector<Written> writes = writesSince(before);

            if (edited.refusedAt == 0) {
                ASSERT_EQ(result, 0) << said;
                // Every line once: the other lines in the file's order, then the passwords,
                // the one in use last.
                std::vector<Written> meant;
                for (const auto& line : edited.lines) meant.push_back(writtenBy(line));
                std::stable_sort(meant.begin(), meant.end(),
                                 [](const Written& a, const Written& b) { return turnOf(a) < turnOf(b); });
                ASSERT_EQ(writes.size(), meant.size());
                for (std::size_t i = 0; i < meant.size(); ++i) {
                    EXPECT_EQ(std::tie(writes[i].table, writes[i].row, writes[i].field),
                              std::tie(meant[i].table, meant[i].row, meant[i].field))
                        << "write " << i + 1;
                    expectHeld(meant[i]);
                }
                continue;
            }
            EXPECT_EQ(result, -9) << said;
            EXPECT_TRUE(writes.empty()) << writes.size() << " writes";
            if (edited.refusedAt == kSomeLine) {
                EXPECT_TRUE(std::regex_search(said, std::regex("^line [0-9]+: "))) << said;
            } else {
                const int line = edited.refusedAt == kFirstLineOfTheFile ? 1 : edited.refusedAt + (captioned ? 1 : 0);
                EXPECT_EQ(said, fmt::format("line {}: {}", line, edited.says));
            }
        }
    }
}

// The export's caption is the format's, byte for byte, and an export reads back whole.
TEST_P(TableFileOfEditors, AnExportStartsWithTheCaptionAndImportsBack) {
    const fs::path file = folder / "tables.txt";
    ASSERT_EQ(exportTo(file), 0) << impl.ResultCodeDescription.get();
    const std::string bytes = testsupport::readFile(file.string());
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), kCaption + "\n");
    const emu::TableStore original = tablesNow();
    classic.emulator().model().with([](emu::RegisterState& s) {
        s.settings.tables.set(9, 1, 1, {200});
        s.settings.tables.set(4, 2, 1, emu::Bytes(40, 'Q'));
    });
    impl.FileName.store(file.string());
    ASSERT_EQ(classic.run("ImportTables", &Impl::ImportTables), 0) << impl.ResultCodeDescription.get();
    expectEveryFieldAs(original);
}

INSTANTIATE_TEST_SUITE_P(Framings, TableFileOfEditors, ::testing::Values(emu::Framing::V1, emu::Framing::V2),
                         [](const auto& info) { return std::string(emu::framingName(info.param)); });

TEST_F(TableFile, AnEmptyFileImportsNothingAndSucceeds) {
    EXPECT_EQ(importText(""), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
}

// A file that is not empty but holds no field line is most likely not the file meant.
TEST_F(TableFile, AFileWithoutAFieldLineIsRefused) {
    for (const std::string& text : {kCaption + "\n", "// one\n\n// two\r\n"s, "\xEF\xBB\xBF"s, "\n"s,
                                    " 9,1,1,1,0,0,255,'indented','5'\n"s}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(importText(text), -9);
        EXPECT_EQ(impl.ResultCodeDescription.get(), "the file holds no table line");
    }
    EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
}

// Once the password in use has changed no later write would be let in: a file can set it once.
TEST_F(TableFile, ThePasswordInUseSetTwiceIsRefused) {
    EXPECT_EQ(importText("2,30,1,4,0,0,99999999,'Пароль','31'\n9,1,1,1,0,0,255,'a','5'\n"
                         "2,30,1,4,0,0,99999999,'Пароль','32'\n"),
              -9);
    EXPECT_EQ(impl.ResultCodeDescription.get(), "line 3: sets the password in use again after line 1; only one can be written");
    EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
}

}  // namespace
