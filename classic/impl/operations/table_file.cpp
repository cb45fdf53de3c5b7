// Every field of the register's tables to a text file and back: one line per field of each
// row, "table,row,field,size,type,minimum,maximum,'name','value'", after a caption line.
//
// The export never leaves a half-written file: it writes a private temporary file beside the
// target and renames it over the target only when every line is written. The import never
// leaves a register half-restored by a bad file: it reads the file first only to check every
// line, as text and against the register's own table descriptions, and only then reads it
// again to write; it holds no more than one line of bounded length at a time, whatever the
// file's size.
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "classic/impl/impl.hpp"
#include "classic/impl/replacing_file.hpp"
#include "classic/impl/table_file_line.hpp"
#include "classic/impl/table_file_text.hpp"
#include "device/protocol/device_context.hpp"
#include "device/protocol/range_checks.hpp"

namespace {

// The format's caption, the file's first line.
constexpr std::string_view kCaption = R"(// ???????,??????,????,??????,???,???,????,'???????? ????','????????')";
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

// The register's descriptions through the device object's table cache, each asked for once.
class RegisterTables final : public orvanta::TableDescriptions {
public:
    explicit RegisterTables(orvanta::DeviceTables& tables) : tables_(tables) {}

    std::optional<orvanta::TableInfo> table(std::uint8_t number) override {
        try {
            return tables_.getTableStructure(number);
        } catch (const orvanta::BadCommandResultException& failure) {
            if (failure.code() == kNoSuchTable) return std::nullopt;
            throw;
        }
    }
    orvanta::FieldInfo field(std::uint8_t table, std::uint8_t field) override {
        return tables_.getFieldStructure(table, field);
    }

private:
    orvanta::DeviceTables& tables_;
};

// The field lines of the file at FileName, each read from its start; a line that is not the
// format's text, or cannot be written as it stands, fails the import with -9 naming it.
class ImportFile {
public:
    explicit ImportFile(const std::string& name) : in_(name, std::ios::binary) {
        if (!in_.is_open()) orvanta::throwInvalidProperty(kFileNameProperty);
    }

    // Reads the whole file, giving `take` every field line and its number; whether the file
    // held any byte.
    template <typename Take>
    bool eachLine(orvanta::TableDescriptions& tables, const Take& take) {
        // A file that opened but cannot be read (a folder) or read again (a pipe) is no table
        // file either.
        in_.clear();
        if (!in_.seekg(0)) orvanta::throwInvalidProperty(kFileNameProperty);
        orvanta::TableFileText text(in_);
        while (const auto line = text.next()) {
            const auto reading = orvanta::readTableFileLine(*line, text.number(), tables);
            if (const auto* refusal = std::get_if<orvanta::TableFileRefusal>(&reading))
                throw orvanta::OutOfRangeException(refusal->text);
            if (const auto* field = std::get_if<orvanta::TableFileLine>(&reading)) take(*field, text.number());
        }
        if (in_.bad()) orvanta::throwInvalidProperty(kFileNameProperty);
        return text.heldAnything();
    }

private:
    std::ifstream in_;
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
    ImportFile file(FileName.get());
    RegisterTables tables(*device->tables());
    std::array<bool, orvanta::kWriteTurns> turns{};
    bool anyLine = false;
    std::size_t passwordInUseAt = 0;
    const bool heldAnything = file.eachLine(tables, [&](const orvanta::TableFileLine& line, std::size_t number) {
        anyLine = true;
        turns[static_cast<std::size_t>(line.turn)] = true;
        // Once the password in use is changed, no later write would be let in.
        if (line.turn != orvanta::WriteTurn::PasswordInUse) return;
        if (passwordInUseAt != 0)
            throw orvanta::OutOfRangeException(fmt::format(
                "line {}: sets the password in use again after line {}; only one can be written", number,
                passwordInUseAt));
        passwordInUseAt = number;
    });
    // A file of nothing but comments is most likely not the file meant.
    if (!anyLine && heldAnything) throw orvanta::OutOfRangeException("the file holds no table line");
    auto& cache = *device->tables();
    // One pass per turn, each line checked again as it is written: what is written is what
    // was checked.
    for (std::size_t turn = 0; turn < turns.size(); ++turn) {
        if (!turns[turn]) continue;
        file.eachLine(tables, [&](const orvanta::TableFileLine& line, std::size_t) {
            if (static_cast<std::size_t>(line.turn) != turn) return;
            try {
                cache.writeString(line.table, line.row, line.field, line.value, orvanta::kSysAdmin);
            } catch (const orvanta::Exception& failure) {
                const auto level = skippableRefusal(failure.code()) ? spdlog::level::warn : spdlog::level::err;
                logger->log(level, "table.field.row: {}.{}.{}: {}", line.table, line.field, line.row, failure.what());
                if (level != spdlog::level::warn) throw;
            }
        });
    }
}
