#pragma once
// One field line of a table file, read and checked as the import writes it:
// "table,row,field,size,type,minimum,maximum,'name','value'". The line is judged against the
// register's own descriptions of its tables, so that a line the register would refuse, or
// write as something other than the file says, is refused before any line is written.
//
// Reading a line asks nothing but the descriptions and changes nothing: the same line against
// the same descriptions always reads the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "device/services/tables/device_tables.hpp"

namespace orvanta {

// What the register says of its tables, as far as reading a table file needs it.
class TableDescriptions {
public:
    virtual ~TableDescriptions() = default;
    // Nothing when the register has no table `number`.
    virtual std::optional<TableInfo> table(std::uint8_t number) = 0;
    // A field of a table the register has, within its field count.
    virtual FieldInfo field(std::uint8_t table, std::uint8_t field) = 0;
};

// When a line is written: passwords after every other line, and the password the import's own
// writes go with (the system administrator's) last of all, so that changing it cannot lock
// the rest of the file out.
enum class WriteTurn : std::uint8_t { Settings, Password, PasswordInUse };
inline constexpr std::size_t kWriteTurns = 3;

// A line the register can take as it stands: where its value goes, and the value.
struct TableFileLine {
    std::uint8_t table = 0;
    std::uint16_t row = 0;
    std::uint8_t field = 0;
    std::string value;
    WriteTurn turn = WriteTurn::Settings;
};

// A line that cannot be written as it stands: "line N: " and what is wrong. The text never
// holds the line's value, which may be a password.
struct TableFileRefusal {
    std::string text;
};

// A line that describes no field (empty, or not starting with a digit: the caption, a
// comment), which the import passes over.
struct NotAFieldLine {};

using TableFileLineReading = std::variant<NotAFieldLine, TableFileLine, TableFileRefusal>;

// Whether the line is one the import writes, or passes over.
bool isTableFieldLine(std::string_view line) noexcept;

// The line `number` of a file (without its line end) as the import takes it. Fails only when
// the descriptions do (the register's link or answers).
TableFileLineReading readTableFileLine(std::string_view line, std::size_t number, TableDescriptions& tables);

}  // namespace orvanta
