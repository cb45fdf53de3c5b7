// Exporting the register's tables to a text file and importing them back, against the
// emulator: the file's lines and their order, what survives a round trip, hand-written and
// broken files, and a target that is never left half-written.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"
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

const std::string kCaption = "// ???????,??????,????,??????,???,???,????,'???????? ??\?','???????\?'";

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

class TableFile : public ::testing::Test {
protected:
    TableFile() { testsupport::LogLines::clear(); }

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
// cost no more than a line.
TEST_F(TableFile, AHugeFileOfCommentsImportsNothing) {
    const fs::path file = folder / "comments.txt";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string line = "// " + std::string(96, '-') + "\n";
        for (int i = 0; i < 900 * 1024; ++i) out << line;
        out << "#" << std::string(10 * 1024 * 1024, 'x');
    }
    impl.FileName.store(file.string());
    EXPECT_EQ(classic.run("ImportTables", &Impl::ImportTables), 0) << impl.ResultCodeDescription.get();
    EXPECT_TRUE(classic.device().requestsOf(0x1E).empty());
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

}  // namespace
