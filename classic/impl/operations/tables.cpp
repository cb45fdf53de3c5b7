// The register's settings tables, one field at a time, through the device object's table
// cache. Table access of the classic model always runs as the system administrator.
#include <limits>

#include "classic/impl/impl.hpp"
#include "device/protocol/range_checks.hpp"
#include "device/services/tables/device_tables.hpp"

namespace {

using Impl = classic_interface::Impl;

// The field the table properties name. All three numbers are checked before any command, for
// either kind of field, so a row out of range never costs a structure read.
struct TableCell {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
};

TableCell checkedCell(const Impl& impl) {
    const auto field = orvanta::checkedByteProperty(impl.FieldNumber, "FieldNumber");
    const auto table = orvanta::checkedByteProperty(impl.TableNumber, "TableNumber");
    const auto row = orvanta::checkedWordProperty(impl.RowNumber, "RowNumber");
    return {table, row, field};
}

// The low 32 bits, as the interface's 32-bit properties carry them.
std::int32_t low32(std::uint64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

void classic_interface::Impl::ReadTable() {
    const TableCell cell = checkedCell(*this);
    auto& tables = *device->tables();
    const bool number = tables.getFieldStructure(cell.table, cell.field).isNumber();
    if (number) {
        ValueOfFieldInteger.set(low32(tables.readUnsigned(cell.table, cell.row, cell.field, orvanta::kSysAdmin)));
    } else {
        ValueOfFieldString.set(tables.readString(cell.table, cell.row, cell.field, orvanta::kSysAdmin));
    }
}

void classic_interface::Impl::WriteTable() {
    const TableCell cell = checkedCell(*this);
    auto& tables = *device->tables();
    if (tables.getFieldStructure(cell.table, cell.field).isNumber()) {
        // A negative integer stands for the upper half of the 32-bit range.
        const auto value = static_cast<std::uint32_t>(ValueOfFieldInteger.get());
        tables.writeUnsigned(cell.table, cell.row, cell.field, value, orvanta::kSysAdmin);
    } else {
        tables.writeString(cell.table, cell.row, cell.field, ValueOfFieldString.get(), orvanta::kSysAdmin);
    }
}

bool classic_interface::Impl::currentFieldHoldsPassword() const {
    const auto table = TableNumber.get();
    const auto field = FieldNumber.get();
    constexpr std::int32_t kLargest = std::numeric_limits<std::uint8_t>::max();
    if (table < 0 || table > kLargest || field < 0 || field > kLargest) return false;
    const auto t = static_cast<std::uint8_t>(table), f = static_cast<std::uint8_t>(field);
    return device ? device->tables()->holdsPassword(t, f) : orvanta::isSecretTableField(t, f);
}

void classic_interface::Impl::GetTableStruct() {
    const auto table = orvanta::checkedByteProperty(TableNumber, "TableNumber");
    const orvanta::TableInfo info = device->tables()->getTableStructure(table);
    TableName.set(info.name());
    RowNumber.set(info.rowCount());
    FieldNumber.set(info.fieldCount());
}

void classic_interface::Impl::GetFieldStruct() {
    const auto field = orvanta::checkedByteProperty(FieldNumber, "FieldNumber");
    const auto table = orvanta::checkedByteProperty(TableNumber, "TableNumber");
    // A copy: the properties' callbacks may reach the cache again.
    const orvanta::FieldInfo info = device->tables()->getFieldStructure(table, field);
    FieldName.set(info.name());
    FieldType.set(!info.isNumber());
    FieldSize.set(info.size());
    MINValueOfField.set(low32(static_cast<std::uint64_t>(info.minValue())));
    MAXValueOfField.set(low32(static_cast<std::uint64_t>(info.maxValue())));
}
