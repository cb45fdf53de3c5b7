#include "dapi/day_document.hpp"

#include <memory>

#include "dapi/check_document.hpp"
#include "dapi/document.hpp"
#include "dapi/json_readers.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/base_command.hpp"
#include "device/protocol/range_checks.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::dapi {

namespace {

// Where the register keeps the name it prints for the cashier: the users' table, the row of
// the system administrator, the name field.
constexpr std::uint8_t kUsersTable = 2;
constexpr std::uint16_t kAdministratorRow = 30;
constexpr std::uint8_t kNameField = 2;

using OpenShiftCommand = TemplatePasswordCommand<0xE0, BaseOperatorNumberResponse>;
using CloseShiftCommand = TemplatePasswordCommand<0x41, BaseOperatorNumberResponse>;

// The name as the register stores it: each character Windows-1251 lacks becomes "?". The
// length goes as it is: a name longer than the register's field is the register's to refuse.
std::string wireName(const std::string& cashier) {
    bool converted = false;
    std::string name = ventrix::utf8ToCp1251(cashier, &converted, '?');
    if (!converted || name.size() > WriteTableCommand::kMaxFieldSize) throwInvalidProperty("cashier");
    return name;
}

template <class ShiftCommand>
std::int32_t buildDayCommands(document& doc, const day_document& day) {
    // An empty name would blank the one the register holds; it is left as it is instead.
    if (day.cashier && !day.cashier->empty()) {
        std::string name = wireName(*day.cashier);
        const auto size = static_cast<std::uint32_t>(name.size());
        doc.commands.push_back(std::make_unique<doc_command<WriteTableCommand>>(
            doc.password(), kUsersTable, kAdministratorRow, kNameField, std::move(name), size));
        doc.commands.back()->setMember("cashier");
    }
    doc.commands.push_back(std::make_unique<doc_command<ShiftCommand>>(doc.password()));
    return 0;
}

}  // namespace

day_document readDayDocument(const boost::json::value& input) {
    const auto& o = readObject(input);
    day_document day;
    day.cashier = optional<readString>(o, "cashier");
    validateMember(o, document_meta);
    return day;
}

std::int32_t buildDayOpenCommands(document& doc, const day_document& day) {
    return buildDayCommands<OpenShiftCommand>(doc, day);
}

std::int32_t buildDayCloseCommands(document& doc, const day_document& day) {
    return buildDayCommands<CloseShiftCommand>(doc, day);
}

std::int32_t buildDayOpen(document& doc) { return buildDayOpenCommands(doc, readDayDocument(doc.input)); }

std::int32_t buildDayClose(document& doc) { return buildDayCloseCommands(doc, readDayDocument(doc.input)); }

}  // namespace orvanta::dapi
