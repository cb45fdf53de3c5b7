// The settings tables: writing and reading a field (0x1E, 0x1F) and their structure (0x2D,
// 0x2E).
#include "emulator/model/command_table.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::emulator {

namespace {

constexpr std::uint8_t TABLE_UNDEFINED = 93;  // 0x5D
constexpr std::size_t NAME_WIDTH = 40;

std::string wireName(const std::string& utf8) { return ventrix::utf8ToCp1251(utf8); }

// Table 2, field 1 is the users' passwords themselves, not a copy: reading it shows the
// password every command is checked against, and writing it changes that password. Row n is
// user n (the system administrator at row 30).
constexpr std::uint8_t USERS_TABLE = 2;
constexpr std::uint8_t PASSWORD_FIELD = 1;

std::uint32_t* passwordCell(RegisterState& reg, std::uint8_t table, std::uint16_t row, std::uint8_t field) {
    if (table != USERS_TABLE || field != PASSWORD_FIELD || row == 0 || row > reg.passwords.operators.size())
        return nullptr;
    return &reg.passwords.operators[row - 1U];
}

// The table, row and field a request names, or the result that refuses them.
struct Cell {
    const TableDef* table = nullptr;
    const TableField* field = nullptr;
    std::uint16_t row = 0;
    std::uint8_t refusal = result::OK;
};

Cell cellOf(CommandCall& c) {
    Cell cell;
    std::uint8_t t = c.args.u8();
    cell.row = c.args.u16();
    std::uint8_t f = c.args.u8();
    cell.table = c.reg.settings.tables.table(t);
    if (!cell.table) {
        cell.refusal = TABLE_UNDEFINED;
        return cell;
    }
    cell.field = cell.table->field(f);
    if (!cell.field || cell.row == 0 || cell.row > cell.table->rows) cell.refusal = result::BAD_PARAMETERS;
    return cell;
}

std::uint8_t writeField(CommandCall& c) {
    Cell cell = cellOf(c);
    if (cell.refusal) return cell.refusal;
    Bytes value = c.args.rest();
    if (cell.field->text) {
        // A host sends a text with its own length; the register keeps it padded with zeros.
        if (value.size() > cell.field->size) return result::BAD_PARAMETERS;
        value.resize(cell.field->size, 0);
    } else {
        if (value.size() != cell.field->size) return result::BAD_PARAMETERS;
        const std::uint64_t v = ByteReader(value).unsignedOf(value.size());
        if (v < cell.field->min || v > cell.field->max) return result::BAD_PARAMETERS;
        if (auto* password = passwordCell(c.reg, cell.table->number, cell.row, cell.field->number)) {
            *password = static_cast<std::uint32_t>(v);
            return result::OK;
        }
    }
    c.reg.settings.tables.set(cell.table->number, cell.row, cell.field->number, std::move(value));
    return result::OK;
}

std::uint8_t readField(CommandCall& c) {
    Cell cell = cellOf(c);
    if (cell.refusal) return cell.refusal;
    if (const auto* password = passwordCell(c.reg, cell.table->number, cell.row, cell.field->number)) {
        c.answer.unsignedOf(*password, cell.field->size);
        return result::OK;
    }
    c.answer.bytes(c.reg.settings.tables.value(cell.table->number, cell.row, cell.field->number));
    return result::OK;
}

std::uint8_t tableStructure(CommandCall& c) {
    const TableDef* t = c.reg.settings.tables.table(c.args.u8());
    if (!t) return TABLE_UNDEFINED;
    c.answer.fixedText(wireName(t->name), NAME_WIDTH).u16(t->rows).u8(static_cast<std::uint8_t>(t->fields.size()));
    return result::OK;
}

std::uint8_t fieldStructure(CommandCall& c) {
    const TableDef* t = c.reg.settings.tables.table(c.args.u8());
    if (!t) return TABLE_UNDEFINED;
    const TableField* f = t->field(c.args.u8());
    if (!f) return result::BAD_PARAMETERS;
    c.answer.fixedText(wireName(f->name), NAME_WIDTH).u8(f->text ? 1 : 0).u8(f->size);
    // Only the sizes a 32-bit limit describes carry their limits.
    const bool limited = f->size == 1 || f->size == 2 || f->size == 4;
    if (!f->text && limited) c.answer.unsignedOf(f->min, f->size).unsignedOf(f->max, f->size);
    return result::OK;
}

}  // namespace

void addTableCommands(CommandTable& table) {
    table.add({0x1E, "write table", Access::Operator, writeField});
    table.add({0x1F, "read table", Access::Operator, readField});
    table.add({0x2D, "table structure", Access::Operator, tableStructure});
    table.add({0x2E, "field structure", Access::Operator, fieldStructure});
}

}  // namespace orvanta::emulator
