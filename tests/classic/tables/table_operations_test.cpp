// Reading, writing and describing the register's table fields through the classic model,
// against the emulator in both framings.
#include <cstdint>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/emulated_classic.hpp"

namespace {

using namespace orvanta::test;
using Impl = classic_interface::Impl;
using ::testing::HasSubstr;

constexpr std::uint8_t kWidthsTable = 9;  // fields 1 to 8: numbers of 1 to 8 bytes; 9: a text
constexpr std::uint8_t kUsersTable = 2;   // field 2: the user's name

// Each test gets its own emulated register and runs once per Road. The usual course is to store
// the input properties in impl, run one operation through classic.run, which gives back the result
// code, and then compare the properties it left with what the emulator holds.
class TableOperations : public ::testing::TestWithParam<Road> {
protected:
    // Takes full 32-bit numbers so that the range cases can hand in -1 or 65536. Refusing them is
    // left to the operation that runs next.
    void point(std::int32_t table, std::int32_t row, std::int32_t field) {
        impl.TableNumber.store(table);
        impl.RowNumber.store(row);
        impl.FieldNumber.store(field);
    }
    // Sums the recorded requests over the table command codes, the two structure reads 2D and 2E
    // among them, so 0 means that not even a structure was asked for.
    std::size_t tableCommands() {
        std::size_t count = 0;
        for (const std::uint16_t code : {0x1E, 0x1F, 0x2D, 0x2E}) count += classic.device().requestsOf(code).size();
        return count;
    }

    EmulatedClassic classic{GetParam().framing, GetParam().port};
    // A reference into classic, which therefore has to be declared, and so constructed, before it.
    Impl& impl = classic.impl();
};

// A number field of each width: what is written lands zero-extended in the register and
// reads back as the low 32 bits, so -1 stands for 4294967295 in any field of 4 bytes or more.
TEST_P(TableOperations, NumberFieldsOfEveryWidthRoundTrip) {
    struct Case {
        std::uint8_t field;
        std::int32_t written;
        // 64 bits wide, so that a wrongly extended sign would show: -2 in the 7-byte field must be
        // stored as 4294967294, not as 0xFFFFFFFFFFFFFE.
        std::uint64_t stored;
    };
    const Case cases[] = {
        {1, 200, 200},           {2, 65535, 65535},           {3, 0x123456, 0x123456},     {4, -1, 4294967295U},
        {5, -1, 4294967295U},    {6, 0x7FFFFFFF, 0x7FFFFFFF}, {7, -2, 4294967294U},        {8, 42, 42},
    };
    for (const auto& c : cases) {
        // The cast prints a number; a uint8_t would stream as a raw character.
        SCOPED_TRACE(int(c.field));
        point(kWidthsTable, 1, c.field);
        impl.ValueOfFieldInteger.store(c.written);
        ASSERT_EQ(classic.run("WriteTable", &Impl::WriteTable), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(classic.device().tableNumber(kWidthsTable, 1, c.field), c.stored);

        // The written value is wiped first, so the read has to bring it back itself. The text is a
        // marker: reading a number field must leave ValueOfFieldString alone.
        impl.ValueOfFieldInteger.store(0);
        impl.ValueOfFieldString.store("untouched");
        ASSERT_EQ(classic.run("ReadTable", &Impl::ReadTable), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(impl.ValueOfFieldInteger.get(), c.written);
        EXPECT_EQ(impl.ValueOfFieldString.get(), "untouched");
    }
}

TEST_P(TableOperations, AFieldHoldingTheLargest32BitNumberReadsMinusOne) {
    // The bytes go straight into the emulator's state, so this checks the read without relying on
    // WriteTable. All four are equal, so their order plays no part.
    classic.emulator().model().with([](emu::RegisterState& s) {
        s.settings.tables.set(kWidthsTable, 2, 4, {0xFF, 0xFF, 0xFF, 0xFF});
    });
    point(kWidthsTable, 2, 4);
    impl.ValueOfFieldString.store("untouched");
    ASSERT_EQ(classic.run("ReadTable", &Impl::ReadTable), 0);
    EXPECT_EQ(impl.ValueOfFieldInteger.get(), -1);
    EXPECT_EQ(impl.ValueOfFieldString.get(), "untouched");
}

TEST_P(TableOperations, TextFieldsRoundTripInUtf8) {
    struct Case {
        std::uint8_t table;
        std::uint16_t row;
        std::uint8_t field;
        std::string text;
    };
    // The ten digits fill field 9 to its size of 10. The name is 13 characters but 25 bytes in
    // UTF-8, so bytes and characters cannot be confused unnoticed. The empty text must come back
    // empty.
    const Case cases[] = {{kWidthsTable, 2, 9, "0987654321"}, {kUsersTable, 1, 2, "Кассир Иванов"}, {kUsersTable, 30, 2, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        point(c.table, c.row, c.field);
        impl.ValueOfFieldString.store(c.text);
        ASSERT_EQ(classic.run("WriteTable", &Impl::WriteTable), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(classic.device().tableText(c.table, c.row, c.field), c.text);

        // Both properties get markers: "stale" must be replaced, even by an empty text, while 77
        // must survive because a text field does not touch ValueOfFieldInteger.
        impl.ValueOfFieldString.store("stale");
        impl.ValueOfFieldInteger.store(77);
        ASSERT_EQ(classic.run("ReadTable", &Impl::ReadTable), 0);
        EXPECT_EQ(impl.ValueOfFieldString.get(), c.text);
        EXPECT_EQ(impl.ValueOfFieldInteger.get(), 77);
    }
}

// Every number is checked before any command, whichever kind of field it names.
TEST_P(TableOperations, NumbersOutOfRangeFailBeforeAnyCommand) {
    struct Case {
        // Wider than the types in the other Case structs, since 65536, 256 and -1 would be cut to
        // valid numbers in narrower ones.
        std::int32_t table, row, field;
        const char* property;
    };
    // One number is wrong in each row, so the description can be held to naming exactly that
    // property. 65536 is the first row beyond 16 bits, 256 the first table or field beyond 8.
    const Case cases[] = {
        {kWidthsTable, 65536, 4, "RowNumber"}, {kWidthsTable, 65536, 9, "RowNumber"},
        {kWidthsTable, -1, 1, "RowNumber"},    {256, 1, 1, "TableNumber"},
        {kWidthsTable, 1, 256, "FieldNumber"}, {-1, 1, 1, "TableNumber"},
    };
    for (const auto& c : cases) {
        // The list deduces a single pair type, so an operation added here needs the same signature
        // as these two.
        for (const auto& [name, operation] : {std::pair{"ReadTable", &Impl::ReadTable}, std::pair{"WriteTable", &Impl::WriteTable}}) {
            SCOPED_TRACE(std::string(name) + " " + c.property + " " + std::to_string(c.row));
            point(c.table, c.row, c.field);
            EXPECT_EQ(classic.run(name, operation), -9);
            EXPECT_THAT(impl.ResultCodeDescription.get(), HasSubstr(c.property));
        }
    }
    // Counted once after all twelve runs: a single request from any of them would show.
    EXPECT_EQ(tableCommands(), 0U);
}

TEST_P(TableOperations, GetTableStructGivesTheTablesExtent) {
    impl.TableNumber.store(kWidthsTable);
    ASSERT_EQ(classic.run("GetTableStruct", &Impl::GetTableStruct), 0);
    EXPECT_EQ(impl.TableName.get(), "Счётчики разной ширины");
    // RowNumber and FieldNumber are outputs here: they receive the table's row and field counts.
    EXPECT_EQ(impl.RowNumber.get(), 2);
    EXPECT_EQ(impl.FieldNumber.get(), 9);

    impl.TableNumber.store(256);
    EXPECT_EQ(classic.run("GetTableStruct", &Impl::GetTableStruct), -9);
}

// RowNumber is no input of GetFieldStruct; a maximum beyond 32 bits comes as its low 32 bits.
TEST_P(TableOperations, GetFieldStructDescribesTheField) {
    struct Case {
        std::uint8_t field;
        const char* name;
        bool text;
        std::int32_t size, min, max;
    };
    const Case cases[] = {{2, "Два байта", false, 2, 0, 65535},
                          {4, "Четыре байта", false, 4, 0, -1},
                          {9, "Текст", true, 10, 0, 0}};
    // ReadTable refuses this row with -9, so a result of 0 below shows that the row is not checked
    // here.
    impl.RowNumber.store(65536);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        impl.TableNumber.store(kWidthsTable);
        impl.FieldNumber.store(c.field);
        ASSERT_EQ(classic.run("GetFieldStruct", &Impl::GetFieldStruct), 0) << impl.ResultCodeDescription.get();
        EXPECT_EQ(impl.FieldName.get(), c.name);
        EXPECT_EQ(impl.FieldType.get(), c.text);
        EXPECT_EQ(impl.FieldSize.get(), c.size);
        EXPECT_EQ(impl.MINValueOfField.get(), c.min);
        EXPECT_EQ(impl.MAXValueOfField.get(), c.max);
    }
}

// A register still printing answers 80; the cache asks again and the operation goes through.
TEST_P(TableOperations, StructureReadsAnsweredWith80AreRetried) {
    // Each fault is expected to spoil one request, hence the counts of 2 below: the one answered
    // with 80 and its repeat.
    classic.control("fault result code=2D value=80");
    classic.control("fault result code=2E value=80");
    point(kWidthsTable, 1, 1);
    ASSERT_EQ(classic.run("ReadTable", &Impl::ReadTable), 0) << impl.ResultCodeDescription.get();
    EXPECT_EQ(impl.ValueOfFieldInteger.get(), 1);
    EXPECT_EQ(classic.device().requestsOf(0x2D).size(), 2U);
    EXPECT_EQ(classic.device().requestsOf(0x2E).size(), 2U);
}

TEST_P(TableOperations, RefusalsEndWithTheRegistersCode) {
    point(kWidthsTable, 1, 1);
    impl.ValueOfFieldInteger.store(256);  // more than one byte holds: refused before sending
    EXPECT_EQ(classic.run("WriteTable", &Impl::WriteTable), -9);
    // Row 3 fits in 16 bits and passes the driver's own check, so the answer is the register's 51
    // and not -9. Table 40 below likewise gets as far as the register.
    point(kWidthsTable, 3, 1);  // the table has two rows
    EXPECT_EQ(classic.run("ReadTable", &Impl::ReadTable), 51);
    point(40, 1, 1);
    EXPECT_EQ(classic.run("ReadTable", &Impl::ReadTable), 93);
}

// Every TEST_P above runs on each of these roads; a new road needs only a new value here.
INSTANTIATE_TEST_SUITE_P(Roads, TableOperations,
                         ::testing::Values(Road{"V1Tcp", emu::Framing::V1, Port::Tcp},
                                           Road{"V2Tcp", emu::Framing::V2, Port::Tcp},
                                           Road{"V2Pty", emu::Framing::V2, Port::Pty}),
                         roadName);

}  // namespace
