/*
 * Reads and writes single table fields, letting the field's description decide how a value
 * travels. Both reads go through readValue, which fetches the description first and then the
 * value. A write that meets the other kind of field crosses over once: writeText hands number
 * fields to writeUnsigned, which hands text fields to writeText. Descriptions come from a cache
 * shared by all threads under a recursive mutex, recursive because getFieldStructure and
 * loadTableStructures call getTableStructure while holding it.
 */
#include "device/services/tables/device_tables.hpp"

#include <cctype>
#include <limits>

#include "device/protocol/exceptions.hpp"
#include "device/services/busy_retry.hpp"
#include "device/services/zelmor_fiscal_printer.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta {

namespace {

constexpr std::int32_t kNoSuchTable = 93;

}  // namespace

std::uint64_t FieldInfo::largestNumber() const noexcept {
    constexpr unsigned kBytesOfTheValue = sizeof(std::uint64_t);
    // Shifting a 64-bit value by 64 is undefined, so wide fields are answered before the shift.
    // Below that, size 1 gives 255 and size 2 gives 65535.
    if (size_ >= kBytesOfTheValue) return std::numeric_limits<std::uint64_t>::max();
    return (std::uint64_t{1} << (8U * size_)) - 1U;
}

std::optional<std::uint64_t> tableTextNumber(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    // A sign is no digit, so "-5" gives nothing, as does an empty or blank text, while " 12ab"
    // gives 12.
    if (at == text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) return std::nullopt;
    std::uint64_t number = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before multiplying, because unsigned overflow would wrap unnoticed. With
        // 1844674407370955161 read so far, a next digit 5 still fits (exactly the 64-bit maximum)
        // and a 6 is refused.
        if (number > (kMax - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

DeviceTables::DeviceTables(ZelmorFiscalPrinter& owner) : owner_(owner) {}

ReadTableCommand::Fields DeviceTables::readValue(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                                std::uint8_t userKind) {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.passwordOfKind(userKind));
    // The description is fetched inside this guard, but getFieldStructure's own administrator
    // guard ends before the value is requested.
    const FieldInfo info = getFieldStructure(table, field);
    auto answer = sendWhileBusy(*printer->getProtocol(), [&] {
        // The flag is 1 for a number, the reverse of the register's type code, where kNumber is 0.
        return owner_.nativePrinter()->readTable(table, row, field, info.isNumber() ? 1 : 0, info.size(),
                                                 info.holdsPassword());
    });
    throwIfFailed(answer);
    return answer;
}

std::string DeviceTables::readString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                     std::uint8_t userKind) {
    const auto answer = readValue(table, row, field, userKind);
    if (answer.isString()) return ventrix::cp1251ToUtf8(answer.text);
    return std::to_string(static_cast<std::uint32_t>(answer.number));
}

std::uint64_t DeviceTables::readUnsigned(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                         std::uint8_t userKind) {
    const auto answer = readValue(table, row, field, userKind);
    if (!answer.isString()) return answer.number;
    const auto number = tableTextNumber(ventrix::cp1251ToUtf8(answer.text));
    if (!number) throw Exception(kResultOutOfRange, "can't convert string to unsigned long");
    return *number;
}

void DeviceTables::writeString(std::uint8_t table, std::uint16_t row, std::uint8_t field, const std::string& text,
                               std::uint8_t userKind) {
    // Converted before writeText checks the length, so a Cyrillic letter counts as one byte there,
    // not as the two it takes in UTF-8.
    writeText(table, row, field, toDeviceText(text), userKind);
}

void DeviceTables::writeText(std::uint8_t table, std::uint16_t row, std::uint8_t field, const std::string& text,
                             std::uint8_t userKind) {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.passwordOfKind(userKind));
    const FieldInfo info = getFieldStructure(table, field);
    if (info.isNumber()) {
        // Only the leading number counts: "12 pcs" writes 12 to a number field.
        const auto number = tableTextNumber(text);
        if (!number) throw BadCommandResultException(kResultOutOfRange);
        writeUnsigned(table, row, field, *number, userKind);
        return;
    }
    if (text.size() > info.size()) throw BadCommandResultException(kResultOutOfRange);
    throwIfFailed(sendWhileBusy(*printer->getProtocol(), [&] {
        return owner_.nativePrinter()->writeTable(table, row, field, text, info.size(), info.holdsPassword());
    }));
}

void DeviceTables::writeUnsigned(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint64_t value,
                                 std::uint8_t userKind) {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.passwordOfKind(userKind));
    const FieldInfo info = getFieldStructure(table, field);
    if (!info.isNumber()) {
        // The digits then face the text field's length check: 12345 is refused by a field of 4
        // bytes.
        writeText(table, row, field, std::to_string(value), userKind);
        return;
    }
    // Tests the width alone: a 1-byte field takes 255 and refuses 256. The description's minValue
    // and maxValue play no part.
    if (value > info.largestNumber()) throw BadCommandResultException(kResultOutOfRange);
    throwIfFailed(sendWhileBusy(*printer->getProtocol(), [&] {
        return owner_.nativePrinter()->writeTable(table, row, field, value, info.size(), info.holdsPassword());
    }));
}

// Returns a copy, since a later resize of the cache may move its records.
TableInfo DeviceTables::getTableStructure(std::uint8_t table) {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.getSysAdminPassword());
    // Taken after the guard wherever both are needed; the opposite order in one method could leave
    // two threads waiting for each other.
    const std::lock_guard lock(mutex_);
    if (table >= 1 && table <= tables_.size() && tables_[table - 1U].valid()) return tables_[table - 1U];
    const auto answer = sendWhileBusy(*printer->getProtocol(), [&] { return owner_.nativePrinter()->tableStructure(table); });
    throwIfFailed(answer);
    // Asking for table 5 first makes five elements; 1 to 4 stay default records, not valid, and
    // are requested when needed. A refused table never gets here, so it does not lengthen the
    // cache.
    if (tables_.size() < table) tables_.resize(table);
    TableInfo info(table, ventrix::cp1251ToUtf8(answer.name), answer.fieldCount, answer.rowCount);
    // Table 0 is no table; a register that describes it anyway is answered but not cached.
    if (table >= 1) tables_[table - 1U] = info;
    return info;
}

const FieldInfo& DeviceTables::getFieldStructure(std::uint8_t table, std::uint8_t field) {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.getSysAdminPassword());
    const std::lock_guard lock(mutex_);
    // The result is dropped on purpose: a table the register refuses fails here, before its field
    // is looked up or asked for.
    getTableStructure(table);
    if (const auto cached = fields_.find({table, field}); cached != fields_.end()) return cached->second;
    const auto answer = sendWhileBusy(*printer->getProtocol(),
                                      [&] { return owner_.nativePrinter()->tableFieldStructure(table, field); });
    throwIfFailed(answer);
    FieldInfo info(table, field, ventrix::cp1251ToUtf8(answer.name), answer.type, answer.size,
                   static_cast<std::int64_t>(answer.minValue), static_cast<std::int64_t>(answer.maxValue));
    // The key was just found absent under the same lock, so this inserts. References to
    // unordered_map elements survive rehashing and nothing here erases, which keeps the returned
    // one valid.
    return fields_.insert_or_assign({table, field}, std::move(info)).first->second;
}

bool DeviceTables::holdsPassword(std::uint8_t table, std::uint8_t field) {
    // Needs neither lock nor cache, so the known fields are recognised even before their
    // description has been read.
    if (isSecretTableField(table, field)) return true;
    const std::lock_guard lock(mutex_);
    const auto cached = fields_.find({table, field});
    return cached != fields_.end() && cached->second.holdsPassword();
}

std::uint8_t DeviceTables::loadTableStructures() {
    auto& printer = owner_.nativePrinter();
    PasswordGuard guard(*printer, owner_.getSysAdminPassword());
    const std::lock_guard lock(mutex_);
    if (allTablesLoaded_) return static_cast<std::uint8_t>(tables_.size());
    try {
        // The counter is wider than a table number: a std::uint8_t would wrap from 255 to 0 and
        // the loop would not end.
        for (unsigned table = 1; table <= std::numeric_limits<std::uint8_t>::max(); ++table)
            getTableStructure(static_cast<std::uint8_t>(table));
    } catch (const BadCommandResultException& e) {
        // With 12 tables, number 13 brings this code and ends the walk. Another failure leaves
        // allTablesLoaded_ false, so the next call walks again, taking the tables already
        // described from the cache.
        if (e.code() != kNoSuchTable) throw;
    }
    allTablesLoaded_ = true;
    return static_cast<std::uint8_t>(tables_.size());
}

}  // namespace orvanta
