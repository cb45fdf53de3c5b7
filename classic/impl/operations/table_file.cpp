// Every field of the register's tables to a text file and back: one line per field of each
// row, "table,row,field,size,type,minimum,maximum,'name','value'", after a caption line.
//
// The export never leaves a half-written file: it writes a private temporary file beside the
// target and renames it over the target only when every line is written. The import reads one
// line at a time and holds no more than one line of bounded length, whatever the file's size.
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
#include "device/protocol/range_checks.hpp"

namespace {

constexpr std::string_view kCaption = "// ???????,??????,????,??????,???,???,????,'???????? ??\?','???????\?'";
constexpr const char* kFileNameProperty = "FileName";
// A line that is no field line ends the import as the generic failure, with its number in the
// error log line.
constexpr std::int32_t kMalformedFile = -8;

// The users' passwords stay out of an export: a file of settings is no place for them.
constexpr std::uint8_t kUsersTable = 2;
constexpr std::uint8_t kPasswordField = 1;

// The register's refusals of one field that leave the rest of an import worth doing: a field
// it does not let be edited (122), a value it does not take (51), a password it does not
// accept (79).
constexpr std::int32_t kFieldNotEdited = 122;
constexpr std::int32_t kBadParameters = 51;
constexpr std::int32_t kInvalidPassword = 79;

bool skippableRefusal(std::int32_t code) {
    return code == kFieldNotEdited || code == kBadParameters || code == kInvalidPassword;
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
                    throw orvanta::Exception(kMalformedFile,
                                             fmt::format("line {}: longer than {} bytes", number_, kLongestFieldLine));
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

[[noreturn]] void malformed(std::size_t number, std::string_view why) {
    throw orvanta::Exception(kMalformedFile, fmt::format("line {}: {}", number, why));
}

// A column as the standard conversions read it: blanks, a sign, digits up to the first
// character that is none.
std::uint32_t unsignedColumn(const std::string& text, std::size_t number) {
    try {
        const unsigned long long value = std::stoull(text);
        if (value > std::numeric_limits<std::uint32_t>::max()) malformed(number, "number out of range: " + text);
        return static_cast<std::uint32_t>(value);
    } catch (const std::invalid_argument&) {
        malformed(number, "no number: " + text);
    } catch (const std::out_of_range&) {
        malformed(number, "number out of range: " + text);
    }
}

std::int64_t signedColumn(const std::string& text, std::size_t number) {
    try {
        return std::stoll(text);
    } catch (const std::invalid_argument&) {
        malformed(number, "no number: " + text);
    } catch (const std::out_of_range&) {
        malformed(number, "number out of range: " + text);
    }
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
        if (comma == std::string_view::npos) malformed(number, "fewer than seven columns before the name");
        column.assign(line.substr(at, comma - at));
        at = comma + 1;
    }
    const std::string_view quoted = line.substr(at);
    if (quoted.empty() || quoted.front() != '\'') malformed(number, "no quote opening the name");
    const std::size_t separator = quoted.find("','", 1);
    const std::size_t closing = quoted.rfind('\'');
    if (separator == std::string_view::npos || closing < separator + 3)
        malformed(number, "no quoted value after the name");

    FieldLine parsed;
    parsed.table = unsignedColumn(columns[0], number);
    parsed.row = unsignedColumn(columns[1], number);
    parsed.field = unsignedColumn(columns[2], number);
    for (std::size_t c = 3; c < 5; ++c) unsignedColumn(columns[c], number);
    for (std::size_t c = 5; c < kColumns; ++c) signedColumn(columns[c], number);
    parsed.value.assign(quoted.substr(separator + 3, closing - separator - 3));
    return parsed;
}

void checkCell(const FieldLine& line) {
    if (line.field > std::numeric_limits<std::uint8_t>::max()) orvanta::throwInvalidProperty("field");
    if (line.row > std::numeric_limits<std::uint16_t>::max()) orvanta::throwInvalidProperty("row");
    if (line.table > std::numeric_limits<std::uint8_t>::max()) orvanta::throwInvalidProperty("table");
}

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
                if (table == kUsersTable && field == kPasswordField) continue;
                const orvanta::FieldInfo structure = tables.getFieldStructure(table, field);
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
    ImportLines lines(in);
    while (const auto text = lines.next()) {
        const FieldLine line = parseFieldLine(*text, lines.number());
        try {
            checkCell(line);
            tables.writeString(static_cast<std::uint8_t>(line.table), static_cast<std::uint16_t>(line.row),
                               static_cast<std::uint8_t>(line.field), line.value, orvanta::kSysAdmin);
        } catch (const orvanta::Exception& failure) {
            const auto level = skippableRefusal(failure.code()) ? spdlog::level::warn : spdlog::level::err;
            logger->log(level, "table.field.row: {}.{}.{}: {}", line.table, line.field, line.row, failure.what());
            if (level != spdlog::level::warn) throw;
        }
    }
    // A file that opened but cannot be read (a folder) is no table file either.
    if (in.bad()) orvanta::throwInvalidProperty(kFileNameProperty);
}
