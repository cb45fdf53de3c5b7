// The table file's line reader, without a register: the input as a whole file through the
// text reader, each field line it hands out through the line reader, and the input as one line
// of its own. Nothing may crash or read past a line; a refusal names the line it refuses; a
// line handed out is exactly one line of the file, as text; a line taken for writing is one the
// register's descriptions say it holds, with a value the line spells and the field takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "classic/impl/table_file_line.hpp"
#include "classic/impl/table_file_text.hpp"
#include "device/protocol/native_fiscal_printer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/utf8_check.hpp"
#include "texts/driver_exception.hpp"

namespace {

using orvanta::FieldInfo;
using orvanta::TableInfo;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A few tables of the kinds a register has: limited and unlimited numbers of every width,
// texts, the users' passwords and a password named as one; table 3 is missing.
class FixedTables final : public orvanta::TableDescriptions {
public:
    FixedTables() {
        add({1, "Тип и режим кассы", 4, 1}, {{"Номер в зале", FieldInfo::kNumber, 1, 1, 99},
                                             {"Максимальная сумма чека", FieldInfo::kNumber, 6, 0, 0},
                                             {"Заголовок", FieldInfo::kText, 10, 0, 0},
                                             {"Пароль сервисного центра", FieldInfo::kNumber, 4, 0, 99999999}});
        add({2, "Пароли кассиров и администраторов", 2, 30},
            {{"Пароль", FieldInfo::kNumber, 4, 0, 99999999}, {"Имя кассира", FieldInfo::kText, 21, 0, 0}});
        add({9, "Счётчики разной ширины", 9, 2},
            {{"Один байт", FieldInfo::kNumber, 1, 0, 255},
             {"Два байта", FieldInfo::kNumber, 2, 0, 65535},
             {"Три байта", FieldInfo::kNumber, 3, 0, 0},
             {"Четыре байта", FieldInfo::kNumber, 4, 0, 4294967295},
             {"Пять байт", FieldInfo::kNumber, 5, 0, 0},
             {"Шесть байт", FieldInfo::kNumber, 6, 0, 0},
             {"Семь байт", FieldInfo::kNumber, 7, 0, 0},
             {"Восемь байт", FieldInfo::kNumber, 8, 0, 0},
             {"Текст", FieldInfo::kText, 10, 0, 0}});
        add({255, "Last", 1, 65535}, {{"Service password", FieldInfo::kNumber, 2, 0, 9999}});
    }

    std::optional<TableInfo> table(std::uint8_t number) override {
        const auto found = tables_.find(number);
        if (found == tables_.end()) return std::nullopt;
        return found->second;
    }
    FieldInfo field(std::uint8_t table, std::uint8_t field) override {
        // The reader asks only for fields of a table it was given, within its count.
        const auto found = fields_.find({table, field});
        FUZZ_CHECK(found != fields_.end());
        return found->second;
    }

private:
    struct Field {
        const char* name;
        std::uint8_t type;
        std::uint8_t size;
        std::int64_t min;
        std::int64_t max;
    };
    void add(const TableInfo& table, const std::vector<Field>& fields) {
        tables_[table.number()] = table;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto number = static_cast<std::uint8_t>(i + 1);
            const Field& f = fields[i];
            fields_[{table.number(), number}] = FieldInfo(table.number(), number, f.name, f.type, f.size, f.min, f.max);
        }
    }

    std::map<std::uint8_t, TableInfo> tables_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, FieldInfo> fields_;
};

bool digitsOnly(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool startsWithDigit(std::string_view line) { return !line.empty() && line.front() >= '0' && line.front() <= '9'; }

std::string linePrefix(std::size_t number) { return "line " + std::to_string(number) + ": "; }

// What the line reader made of `line`, the `number`-th of its file.
void judgeReading(std::string_view line, std::size_t number, FixedTables& tables) {
    const auto reading = orvanta::readTableFileLine(line, number, tables);
    // Nothing but the descriptions is asked: the same line reads the same again.
    const auto again = orvanta::readTableFileLine(line, number, tables);
    FUZZ_CHECK(reading.index() == again.index());

    FUZZ_CHECK(orvanta::isTableFieldLine(line) == startsWithDigit(line));
    FUZZ_CHECK(std::holds_alternative<orvanta::NotAFieldLine>(reading) == !startsWithDigit(line));

    if (const auto* refusal = std::get_if<orvanta::TableFileRefusal>(&reading)) {
        FUZZ_CHECK(refusal->text.starts_with(linePrefix(number)));
        FUZZ_CHECK(refusal->text.size() > linePrefix(number).size());
        FUZZ_CHECK(refusal->text == std::get<orvanta::TableFileRefusal>(again).text);
        return;
    }
    const auto* taken = std::get_if<orvanta::TableFileLine>(&reading);
    if (taken == nullptr) return;
    const auto& same = std::get<orvanta::TableFileLine>(again);
    FUZZ_CHECK(same.table == taken->table && same.row == taken->row && same.field == taken->field &&
               same.value == taken->value && same.turn == taken->turn);

    // The place is one the register has.
    const std::optional<TableInfo> table = tables.table(taken->table);
    FUZZ_CHECK(table.has_value());
    FUZZ_CHECK(taken->row >= 1 && taken->row <= table->rowCount());
    FUZZ_CHECK(taken->field >= 1 && taken->field <= table->fieldCount());
    // Where the first columns are plain short numbers, they are the place.
    const auto columnAt = [&](std::size_t index) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < index; ++i) from = line.find(',', from) + 1;
        return line.substr(from, line.find(',', from) - from);
    };
    const unsigned place[] = {taken->table, taken->row, taken->field};
    for (std::size_t c = 0; c < 3; ++c) {
        const std::string_view column = columnAt(c);
        if (digitsOnly(column) && column.size() < 10) FUZZ_CHECK(std::stoul(std::string(column)) == place[c]);
    }
    // The value is what the line spells up to its last quote.
    const std::size_t closing = line.rfind('\'');
    FUZZ_CHECK(closing != std::string_view::npos && closing >= taken->value.size());
    FUZZ_CHECK(line.substr(closing - taken->value.size(), taken->value.size()) == taken->value);
    // And one the field takes.
    const FieldInfo field = tables.field(taken->table, taken->field);
    if (field.isNumber()) {
        FUZZ_CHECK(digitsOnly(taken->value));
        const std::uint64_t value = std::stoull(taken->value);
        FUZZ_CHECK(value <= field.largestNumber());
        if (field.hasLimits())
            FUZZ_CHECK(static_cast<std::int64_t>(value) >= field.minValue() &&
                       static_cast<std::int64_t>(value) <= field.maxValue());
    } else {
        FUZZ_CHECK(orvanta::toDeviceText(taken->value).size() <= field.size());
    }
    // Passwords wait for every other line; the system administrator's for every other one.
    using orvanta::WriteTurn;
    const bool inUse = taken->table == 2 && taken->row == 30 && taken->field == 1;
    FUZZ_CHECK(taken->turn == (!field.holdsPassword() ? WriteTurn::Settings
                               : inUse                ? WriteTurn::PasswordInUse
                                                      : WriteTurn::Password));
}

// The file's lines as the format ends them (CR LF, LF, CR alone), one mark at its start left
// out.
std::vector<std::string_view> linesOf(std::string_view file) {
    if (file.starts_with(kUtf8Mark)) file.remove_prefix(kUtf8Mark.size());
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < file.size()) {
        const std::size_t end = std::min(file.find_first_of("\r\n", from), file.size());
        lines.push_back(file.substr(from, end - from));
        from = end + (file.substr(end).starts_with("\r\n") ? 2 : 1);
    }
    return lines;
}

// Whether a line is the format's text: UTF-8 without a NUL byte, no mark at its start, and no
// longer than a field line may be when it is one.
bool isTextLine(std::string_view line) {
    if (!isValidUtf8(line) || line.find('\0') != std::string_view::npos || line.starts_with(kUtf8Mark)) return false;
    return !startsWithDigit(line) || line.size() <= orvanta::TableFileText::kLongestFieldLine;
}

bool passedOver(std::string_view line) { return isTextLine(line) && !startsWithDigit(line); }

void judgeFile(std::string_view file, FixedTables& tables) {
    const std::vector<std::string_view> lines = linesOf(file);
    const bool utf16 = file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
    std::istringstream in{std::string(file)};
    orvanta::TableFileText text(in);
    std::size_t last = 0;
    try {
        while (const auto line = text.next()) {
            // Exactly the line of that number, and one to write: nothing of the next.
            FUZZ_CHECK(!utf16);
            FUZZ_CHECK(text.number() > last && text.number() <= lines.size());
            FUZZ_CHECK(*line == lines[text.number() - 1]);
            FUZZ_CHECK(startsWithDigit(*line) && isTextLine(*line));
            // Every line passed over was the format's text too.
            for (std::size_t skipped = last + 1; skipped < text.number(); ++skipped)
                FUZZ_CHECK(passedOver(lines[skipped - 1]));
            last = text.number();
            judgeReading(*line, text.number(), tables);
        }
    } catch (const orvanta::OutOfRangeException& refusal) {
        // Refused at a line that is not the format's text, and only there.
        const std::string why = refusal.what();
        FUZZ_CHECK(why.starts_with(linePrefix(text.number())));
        FUZZ_CHECK(text.number() >= 1 && text.number() > last);
        if (utf16) {
            FUZZ_CHECK(text.number() == 1);
            return;
        }
        FUZZ_CHECK(text.number() <= lines.size());
        FUZZ_CHECK(!isTextLine(lines[text.number() - 1]));
        for (std::size_t skipped = last + 1; skipped < text.number(); ++skipped)
            FUZZ_CHECK(passedOver(lines[skipped - 1]));
        return;
    }
    // Read to the end: every line was the format's text.
    FUZZ_CHECK(!utf16);
    for (std::size_t skipped = last + 1; skipped <= lines.size(); ++skipped) FUZZ_CHECK(passedOver(lines[skipped - 1]));
    FUZZ_CHECK(text.heldAnything() == !file.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FixedTables tables;
    // libFuzzer's buffer is exactly the input: a read past the line is a read past it.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    judgeReading(input, 7, tables);
    judgeFile(input, tables);
    return 0;
}
