#include "classic/impl/table_file_line.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "device/protocol/device_context.hpp"
#include "device/protocol/native_fiscal_printer.hpp"

namespace orvanta {

namespace {

// The users' table keeps each user's password in field 1 of the user's row; the import writes
// as the system administrator, whose row is the number of that user kind.
constexpr std::uint8_t kUsersTable = 2;
constexpr std::uint8_t kUsersPasswordField = 1;
constexpr std::uint16_t kPasswordInUseRow = kSysAdmin;

// Why the line being read cannot be written; `readTableFileLine` gives it its line number.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refused{std::move(why)}; }

// What a field line says before it is judged against the register.
struct Columns {
    std::uint32_t table = 0;
    std::uint32_t row = 0;
    std::uint32_t field = 0;
    std::string_view value;
};

// A column as the standard conversions read it: blanks, a sign, digits up to the first
// character that is none. Columns are counted from 1.
template <typename Convert>
auto numberColumn(const std::string& text, std::size_t column, Convert convert) {
    try {
        return convert(text);
    } catch (const std::invalid_argument&) {
        refuse(fmt::format("column {} is no number: {}", column, text));
    } catch (const std::out_of_range&) {
        refuse(fmt::format("column {} is out of range: {}", column, text));
    }
}

std::uint32_t unsignedColumn(const std::string& text, std::size_t column) {
    return numberColumn(text, column, [](const std::string& t) {
        const unsigned long long value = std::stoull(t);
        if (value > std::numeric_limits<std::uint32_t>::max()) throw std::out_of_range(t);
        return static_cast<std::uint32_t>(value);
    });
}

void signedColumn(const std::string& text, std::size_t column) {
    numberColumn(text, column, [](const std::string& t) { return std::int64_t{std::stoll(t)}; });
}

// Seven columns, then the name between quotes and the value: from the first "','" after the
// name's opening quote to the last quote of the line, so a value may hold quotes; nothing
// inside either is escaped. Only the first three columns are used, but all seven must be
// numbers.
Columns columnsOf(std::string_view line) {
    constexpr std::size_t kColumns = 7;
    std::string columns[kColumns];
    std::size_t at = 0;
    for (auto& column : columns) {
        const std::size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) refuse("fewer than seven columns before the name");
        column.assign(line.substr(at, comma - at));
        at = comma + 1;
    }
    const std::string_view quoted = line.substr(at);
    if (quoted.empty() || quoted.front() != '\'') refuse("no quote opening the name");
    const std::size_t separator = quoted.find("','", 1);
    const std::size_t closing = quoted.rfind('\'');
    if (separator == std::string_view::npos || closing < separator + 3) refuse("no quoted value after the name");

    Columns parsed;
    parsed.table = unsignedColumn(columns[0], 1);
    parsed.row = unsignedColumn(columns[1], 2);
    parsed.field = unsignedColumn(columns[2], 3);
    for (std::size_t c = 3; c < 5; ++c) unsignedColumn(columns[c], c + 1);
    for (std::size_t c = 5; c < kColumns; ++c) signedColumn(columns[c], c + 1);
    parsed.value = quoted.substr(separator + 3, closing - separator - 3);
    return parsed;
}

// A number field takes decimal digits and nothing else, up to what its bytes hold and within
// the limits the register gives for it.
void checkNumber(const FieldInfo& field, std::string_view value, const std::string& where) {
    std::uint64_t parsed = 0;
    const bool digits =
        !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::errc error = std::from_chars(value.data(), value.data() + value.size(), parsed).ec;
    if (!digits || error != std::errc()) refuse(fmt::format("the value is no number {} can hold", where));
    const std::uint64_t largest = field.hasLimits()
                                      ? std::min(field.largestNumber(), static_cast<std::uint64_t>(field.maxValue()))
                                      : field.largestNumber();
    if (parsed > largest) refuse(fmt::format("the value is above the maximum {} of {}", largest, where));
    if (field.hasLimits() && parsed < static_cast<std::uint64_t>(field.minValue()))
        refuse(fmt::format("the value is below the minimum {} of {}", field.minValue(), where));
}

// The table, row and field must be the register's, and the value one the field takes.
TableFileLine checked(const Columns& line, TableDescriptions& tables) {
    const std::string noTable = fmt::format("the register has no table {}", line.table);
    if (line.table < 1 || line.table > std::numeric_limits<std::uint8_t>::max()) refuse(noTable);
    const std::optional<TableInfo> table = tables.table(static_cast<std::uint8_t>(line.table));
    if (!table) refuse(noTable);
    if (line.row < 1 || line.row > table->rowCount())
        refuse(fmt::format("table {} has rows 1 to {}, not {}", line.table, table->rowCount(), line.row));
    if (line.field < 1 || line.field > table->fieldCount())
        refuse(fmt::format("table {} has fields 1 to {}, not {}", line.table, table->fieldCount(), line.field));
    const FieldInfo field = tables.field(static_cast<std::uint8_t>(line.table), static_cast<std::uint8_t>(line.field));
    const std::string where = fmt::format("table {} field {}", line.table, line.field);
    if (field.isNumber()) {
        checkNumber(field, line.value, where);
    } else if (const std::size_t bytes = toDeviceText(line.value).size(); bytes > field.size()) {
        refuse(fmt::format("the text of {} bytes is longer than the {} bytes of {}", bytes, field.size(), where));
    }

    TableFileLine taken;
    taken.table = static_cast<std::uint8_t>(line.table);
    taken.row = static_cast<std::uint16_t>(line.row);
    taken.field = static_cast<std::uint8_t>(line.field);
    taken.value.assign(line.value);
    if (field.holdsPassword())
        taken.turn = taken.table == kUsersTable && taken.field == kUsersPasswordField && taken.row == kPasswordInUseRow
                         ? WriteTurn::PasswordInUse
                         : WriteTurn::Password;
    return taken;
}

}  // namespace

bool isTableFieldLine(std::string_view line) noexcept { return !line.empty() && line.front() >= '0' && line.front() <= '9'; }

TableFileLineReading readTableFileLine(std::string_view line, std::size_t number, TableDescriptions& tables) {
    if (!isTableFieldLine(line)) return NotAFieldLine{};
    try {
        return checked(columnsOf(line), tables);
    } catch (const Refused& refusal) {
        return TableFileRefusal{fmt::format("line {}: {}", number, refusal.why)};
    }
}

}  // namespace orvanta
