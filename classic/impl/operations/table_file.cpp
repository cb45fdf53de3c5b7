// Every field of the register's tables to a text file and back: one line per field of each
// row, "table,row,field,size,type,minimum,maximum,'name','value'", after a caption line.
//
// The export never leaves a half-written file: it writes a private temporary file beside the
// target and renames it over the target only when every line is written. The import never
// leaves a register half-restored by a bad file: it reads the file twice, first checking every
// line against the register's own table descriptions and only then writing, and it holds no
// more than one line of bounded length at a time, whatever the file's size.
#include <algorithm>
#include <charconv>
#include <istream>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/impl/replacing_file.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

constexpr std::string_view kCaption = "// ???????,??????,????,??????,???,???,????,'???????? ??\?','???????\?'";
constexpr const char* kFileNameProperty = "FileName";
// The register's answer to a table it does not have.
constexpr std::int32_t kNoSuchTable = 93;

// The register's refusals of one field that leave the rest of an import worth doing: a field
// it does not let be edited (122), a value it does not take (51), a password it does not
// accept (79).
constexpr std::int32_t kFieldNotEdited = 122;
constexpr std::int32_t kBadParameters = 51;
constexpr std::int32_t kInvalidPassword = 79;

bool skippableRefusal(std::int32_t code) {
    return code == kFieldNotEdited || code == kBadParameters || code == kInvalidPassword;
}

// A line that cannot be written as it stands fails the whole import before anything is
// written, with its number and what is wrong. The text never holds the line's value, which
// may be a password.
[[noreturn]] void badLine(std::size_t number, std::string_view why) {
    throw orvanta::OutOfRangeException(fmt::format("line {}: {}", number, why));
}

// The lines of an import file, one at a time. A line that cannot describe a field (empty, or
// not starting with a digit: the caption, comments) is passed over without being kept, so a
// file of any size costs no more than its longest field line, and no field line may be longer
// than any register field could need.
class ImportLines {
public:
    static constexpr std::size_t kLongestFieldLine = 64 * 1024;

    explicit ImportLines(std::istream& in) : in_(in) {}

    // The next field line without its line end (a CR before the LF included); nothing at the
    // end of the file.
    std::optional<std::string> next() {
        while (true) {
            const int first = in_.peek();
            if (first == std::char_traits<char>::eof()) return std::nullopt;
            ++number_;
            if (first < '0' || first > '9') {
                in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
                continue;
            }
            std::string text;
            for (int c = in_.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in_.get()) {
                if (text.size() == kLongestFieldLine)
                    badLine(number_, fmt::format("longer than {} bytes", kLongestFieldLine));
                text.push_back(static_cast<char>(c));
            }
            if (!text.empty() && text.back() == '\r') text.pop_back();
            return text;
        }
    }

    // The number of the line `next` gave last, counted from 1.
    std::size_t number() const { return number_; }

private:
    std::istream& in_;
    std::size_t number_ = 0;
};

// What an import takes from a field line: where the value goes, and the value.
struct FieldLine {
    std::uint32_t table = 0;
    std::uint32_t row = 0;
    std::uint32_t field = 0;
    std::string value;
};

// A column as the standard conversions read it: blanks, a sign, digits up to the first
// character that is none. Columns are counted from 1.
template <typename Convert>
auto numberColumn(const std::string& text, std::size_t column, std::size_t number, Convert convert) {
    try {
        return convert(text);
    } catch (const std::invalid_argument&) {
        badLine(number, fmt::format("column {} is no number: {}", column, text));
    } catch (const std::out_of_range&) {
        badLine(number, fmt::format("column {} is out of range: {}", column, text));
    }
}

std::uint32_t unsignedColumn(const std::string& text, std::size_t column, std::size_t number) {
    return numberColumn(text, column, number, [](const std::string& t) {
        const unsigned long long value = std::stoull(t);
        if (value > std::numeric_limits<std::uint32_t>::max()) throw std::out_of_range(t);
        return static_cast<std::uint32_t>(value);
    });
}

std::int64_t signedColumn(const std::string& text, std::size_t column, std::size_t number) {
    return numberColumn(text, column, number, [](const std::string& t) { return std::int64_t{std::stoll(t)}; });
}

// Seven columns, then the name between quotes and the value: from the first "','" after the
// name's opening quote to the last quote of the line, so a value may hold quotes; nothing
// inside either is escaped. Only the first three columns are used, but all seven must be
// numbers.
FieldLine parseFieldLine(std::string_view line, std::size_t number) {
    constexpr std::size_t kColumns = 7;
    std::string columns[kColumns];
    std::size_t at = 0;
    for (auto& column : columns) {
        const std::size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) badLine(number, "fewer than seven columns before the name");
        column.assign(line.substr(at, comma - at));
        at = comma + 1;
    }
    const std::string_view quoted = line.substr(at);
    if (quoted.empty() || quoted.front() != '\'') badLine(number, "no quote opening the name");
    const std::size_t separator = quoted.find("','", 1);
    const std::size_t closing = quoted.rfind('\'');
    if (separator == std::string_view::npos || closing < separator + 3)
        badLine(number, "no quoted value after the name");

    FieldLine parsed;
    parsed.table = unsignedColumn(columns[0], 1, number);
    parsed.row = unsignedColumn(columns[1], 2, number);
    parsed.field = unsignedColumn(columns[2], 3, number);
    for (std::size_t c = 3; c < 5; ++c) unsignedColumn(columns[c], c + 1, number);
    for (std::size_t c = 5; c < kColumns; ++c) signedColumn(columns[c], c + 1, number);
    parsed.value.assign(quoted.substr(separator + 3, closing - separator - 3));
    return parsed;
}

// A field line against the register's descriptions of its tables: the table, row and field
// must be the register's, and the value one the field takes, so that a file the register
// would refuse in part is refused whole before its first write.
class LineCheck {
public:
    explicit LineCheck(orvanta::DeviceTables& tables) : tables_(tables) {}

    void operator()(const FieldLine& line, std::size_t number) const {
        const orvanta::TableInfo table = tableOf(line.table, number);
        if (line.row < 1 || line.row > table.rowCount())
            badLine(number, fmt::format("table {} has rows 1 to {}, not {}", line.table, table.rowCount(), line.row));
        if (line.field < 1 || line.field > table.fieldCount())
            badLine(number,
                    fmt::format("table {} has fields 1 to {}, not {}", line.table, table.fieldCount(), line.field));
        const orvanta::FieldInfo field =
            tables_.getFieldStructure(table.number(), static_cast<std::uint8_t>(line.field));
        const std::string where = fmt::format("table {} field {}", line.table, line.field);
        if (field.isNumber()) {
            checkNumber(field, line.value, where, number);
        } else if (const std::size_t bytes = orvanta::toDeviceText(line.value).size(); bytes > field.size()) {
            badLine(number, fmt::format("the text of {} bytes is longer than the {} bytes of {}", bytes,
                                        field.size(), where));
        }
    }

private:
    orvanta::TableInfo tableOf(std::uint32_t table, std::size_t number) const {
        const std::string noTable = fmt::format("the register has no table {}", table);
        if (table < 1 || table > std::numeric_limits<std::uint8_t>::max()) badLine(number, noTable);
        try {
            return tables_.getTableStructure(static_cast<std::uint8_t>(table));
        } catch (const orvanta::BadCommandResultException& failure) {
            if (failure.code() == kNoSuchTable) badLine(number, noTable);
            throw;
        }
    }

    // A number field takes decimal digits and nothing else, up to what its bytes hold and
    // within the limits the register gives for it.
    static void checkNumber(const orvanta::FieldInfo& field, std::string_view value, const std::string& where,
                            std::size_t number) {
        std::uint64_t parsed = 0;
        const bool digits =
            !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        const std::errc error = std::from_chars(value.data(), value.data() + value.size(), parsed).ec;
        if (!digits || error != std::errc()) badLine(number, fmt::format("the value is no number {} can hold", where));
        const std::uint64_t largest = field.hasLimits()
                                          ? std::min(field.largestNumber(), static_cast<std::uint64_t>(field.maxValue()))
                                          : field.largestNumber();
        if (parsed > largest) badLine(number, fmt::format("the value is above the maximum {} of {}", largest, where));
        if (field.hasLimits() && parsed < static_cast<std::uint64_t>(field.minValue()))
            badLine(number, fmt::format("the value is below the minimum {} of {}", field.minValue(), where));
    }

    orvanta::DeviceTables& tables_;
};

}  // namespace

void classic_interface::Impl::ExportTables() {
    // Opened first: a file that cannot be written costs no exchange with the register.
    orvanta::ReplacingFile file(FileName.get(), kFileNameProperty, logger);
    auto& tables = *device->tables();
    const std::uint8_t count = tables.loadTableStructures();
    file.line(kCaption);
    for (unsigned t = 1; t <= count; ++t) {
        const auto table = static_cast<std::uint8_t>(t);
        const orvanta::TableInfo info = tables.getTableStructure(table);
        for (unsigned r = 1; r <= info.rowCount(); ++r) {
            const auto row = static_cast<std::uint16_t>(r);
            for (unsigned f = 1; f <= info.fieldCount(); ++f) {
                const auto field = static_cast<std::uint8_t>(f);
                const orvanta::FieldInfo structure = tables.getFieldStructure(table, field);
                // Passwords stay out of an export: a file of settings is no place for them.
                if (structure.holdsPassword()) continue;
                // The whole number: the text form of the cache keeps only its low 32 bits, and
                // a file holding those would put another number into a wider field on import.
                const std::string value =
                    structure.isNumber() ? std::to_string(tables.readUnsigned(table, row, field, orvanta::kSysAdmin))
                                         : tables.readString(table, row, field, orvanta::kSysAdmin);
                file.line(fmt::format("{},{},{},{},{},{},{},'{}','{}'", t, r, f, structure.size(),
                                      structure.isNumber() ? 0 : 1, structure.minValue(), structure.maxValue(),
                                      structure.name(), value));
            }
        }
    }
    file.commit();
}

void classic_interface::Impl::ImportTables() {
    std::ifstream in(FileName.get());
    if (!in.is_open()) orvanta::throwInvalidProperty(kFileNameProperty);
    auto& tables = *device->tables();
    LineCheck check(tables);
    // Each pass reads the file from its start; a file that opened but cannot be read (a
    // folder) or read again (a pipe) is no table file either.
    const auto eachLine = [&](const auto& take) {
        in.clear();
        if (!in.seekg(0)) orvanta::throwInvalidProperty(kFileNameProperty);
        ImportLines lines(in);
        while (const auto text = lines.next()) take(parseFieldLine(*text, lines.number()), lines.number());
        if (in.bad()) orvanta::throwInvalidProperty(kFileNameProperty);
    };
    eachLine(check);
    // The lines are checked again as they are written: what is written is what was checked.
    eachLine([&](const FieldLine& line, std::size_t number) {
        try {
            check(line, number);
            tables.writeString(static_cast<std::uint8_t>(line.table), static_cast<std::uint16_t>(line.row),
                               static_cast<std::uint8_t>(line.field), line.value, orvanta::kSysAdmin);
        } catch (const orvanta::Exception& failure) {
            const auto level = skippableRefusal(failure.code()) ? spdlog::level::warn : spdlog::level::err;
            logger->log(level, "table.field.row: {}.{}.{}: {}", line.table, line.field, line.row, failure.what());
            if (level != spdlog::level::warn) throw;
        }
    });
}
