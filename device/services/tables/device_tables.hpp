#pragma once
// The register's settings tables: single fields read and written by table, row and field
// number in the caller's units (unsigned numbers, UTF-8 texts), with the table and field
// descriptions cached, since they never change while a register is connected. Field values
// are never cached: every read and write is a device command.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/protocol/answers/command_fields.hpp"

namespace orvanta {

class ZelmorFiscalPrinter;

// A table as the register describes it. A default record is not valid: the register has not
// been asked about that table.
class TableInfo {
public:
    TableInfo() = default;
    TableInfo(std::uint8_t number, std::string name, std::uint8_t fieldCount, std::uint16_t rowCount)
        : number_(number), name_(std::move(name)), fieldCount_(fieldCount), rowCount_(rowCount), valid_(true) {}

    std::uint8_t number() const noexcept { return number_; }
    const std::string& name() const noexcept { return name_; }
    std::uint8_t fieldCount() const noexcept { return fieldCount_; }
    std::uint16_t rowCount() const noexcept { return rowCount_; }
    bool valid() const noexcept { return valid_; }

private:
    std::uint8_t number_ = 0;
    std::string name_;  // UTF-8
    std::uint8_t fieldCount_ = 0;
    std::uint16_t rowCount_ = 0;
    bool valid_ = false;
};

// A field as the register describes it: a number of `size` bytes or a text of at most
// `size` bytes. Only number fields of 1, 2 or 4 bytes come with their limits.
class FieldInfo {
public:
    static constexpr std::uint8_t kNumber = 0;
    static constexpr std::uint8_t kText = 1;

    FieldInfo() = default;
    FieldInfo(std::uint8_t table, std::uint8_t field, std::string name, std::uint8_t type, std::uint8_t size,
              std::int64_t minValue, std::int64_t maxValue)
        : table_(table), field_(field), name_(std::move(name)), type_(type), size_(size), minValue_(minValue),
          maxValue_(maxValue), valid_(true),
          holdsPassword_(isSecretTableField(table, field) || isPasswordFieldName(name_)) {}

    std::uint8_t table() const noexcept { return table_; }
    std::uint8_t field() const noexcept { return field_; }
    const std::string& name() const noexcept { return name_; }
    std::uint8_t type() const noexcept { return type_; }
    bool isNumber() const noexcept { return type_ == kNumber; }
    std::uint8_t size() const noexcept { return size_; }
    std::int64_t minValue() const noexcept { return minValue_; }
    std::int64_t maxValue() const noexcept { return maxValue_; }
    bool valid() const noexcept { return valid_; }
    // Whether `minValue` and `maxValue` are the register's limits: its description carries
    // them for number fields of 1, 2 and 4 bytes only, and leaves them 0 for the others.
    bool hasLimits() const noexcept { return isNumber() && (size_ == 1 || size_ == 2 || size_ == 4); }
    // The largest number `size` bytes hold (all 64 bits for fields of 8 bytes and more).
    std::uint64_t largestNumber() const noexcept;
    // Its value never reaches a log line: the register names it a password, or it is one of
    // the known password fields.
    bool holdsPassword() const noexcept { return holdsPassword_; }

private:
    std::uint8_t table_ = 0;
    std::uint8_t field_ = 0;
    std::string name_;  // UTF-8
    std::uint8_t type_ = kNumber;
    std::uint8_t size_ = 0;
    std::int64_t minValue_ = 0;
    std::int64_t maxValue_ = 0;
    bool valid_ = false;
    bool holdsPassword_ = false;
};

// The number a table text holds: blanks first, then at least one decimal digit; reading stops
// at the first character that is no digit. Nothing when the text does not start with a
// number or the number does not fit 64 bits.
std::optional<std::uint64_t> tableTextNumber(std::string_view text) noexcept;

// Every operation runs under a password guard with the password of the user kind it is given
// (0 service centre, 1 operator, 30 system administrator): the protocol lock is held for the
// whole operation, so no other thread's command comes between the description and the value,
// and the cache's own lock is taken after it. A register still printing (80) gets the same
// request again until the protocol timeout; any other refusal fails with the register's code.
class DeviceTables {
public:
    explicit DeviceTables(ZelmorFiscalPrinter& owner);

    // A text field's text in UTF-8, a number field's decimal digits.
    std::string readString(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint8_t userKind);
    // A number field's value, a text field's number (-9 "can't convert string to unsigned
    // long" when it holds none).
    std::uint64_t readUnsigned(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint8_t userKind);
    // A text longer than a text field, or no number for a number field: -9, nothing sent.
    // Characters Windows-1251 lacks go as "?".
    void writeString(std::uint8_t table, std::uint16_t row, std::uint8_t field, const std::string& text,
                     std::uint8_t userKind);
    // A value the field cannot hold (above 2^(8·size) - 1): -9, nothing sent.
    void writeUnsigned(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint64_t value,
                       std::uint8_t userKind);

    TableInfo getTableStructure(std::uint8_t table);
    // The cached record; it lives as long as this cache.
    const FieldInfo& getFieldStructure(std::uint8_t table, std::uint8_t field);
    // Whether the field is known to hold a password, from its cached description or the list
    // of known password fields; asks the register nothing, so a trace may ask it.
    bool holdsPassword(std::uint8_t table, std::uint8_t field);
    // Asks for tables 1, 2, ... until the register answers 93 (no such table), once per cache;
    // the number of tables.
    std::uint8_t loadTableStructures();

private:
    struct FieldKey {
        std::uint8_t table;
        std::uint8_t field;
        bool operator==(const FieldKey&) const = default;
    };
    struct FieldKeyHash {
        std::size_t operator()(const FieldKey& key) const noexcept { return (std::size_t{key.table} << 8) | key.field; }
    };

    // The value of one field, read as its description says, under the guard of `userKind`.
    ReadTableCommand::Fields readValue(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                       std::uint8_t userKind);
    // Text bytes in the register's code page.
    void writeText(std::uint8_t table, std::uint16_t row, std::uint8_t field, const std::string& text,
                   std::uint8_t userKind);

    ZelmorFiscalPrinter& owner_;
    std::vector<TableInfo> tables_;  // element n - 1 is table n
    std::unordered_map<FieldKey, FieldInfo, FieldKeyHash> fields_;
    bool allTablesLoaded_ = false;
    std::recursive_mutex mutex_;
};

}  // namespace orvanta
