// Exchange settings of the ports (0x14, 0x15), the factory settings (0x16), the tables'
// initial values (0x24), the decimal point (0x20), the clock (0x21, 0x22, 0x23), the serial number of a register without fiscal storage (0x60), the self-test
// (0x19, 0x2B), the service-centre password (0xF3), and the service commands that reboot the
// register (FE F3) and program its factory serial number (FE F5).
#include <ctime>
#include <optional>

#include "emulator/model/command_table.hpp"

namespace orvanta::emulator {

namespace {

std::uint8_t setExchange(CommandCall& c) {
    std::uint8_t port = c.args.u8();
    PortSettings s{c.args.u8(), c.args.u8()};
    auto& ports = c.reg.settings.ports;
    if (port >= ports.size()) return result::BAD_PARAMETERS;
    ports[port] = s;
    return result::OK;
}

std::uint8_t getExchange(CommandCall& c) {
    std::uint8_t port = c.args.u8();
    const auto& ports = c.reg.settings.ports;
    if (port >= ports.size()) return result::BAD_PARAMETERS;
    c.answer.u8(c.operatorNumber).u8(ports[port].baudCode).u8(ports[port].timeoutCode);
    return result::OK;
}

std::tm registerLocalTime(const RegisterState& reg) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + reg.clockOffset);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The moment `wanted` names in local time; none when it is no real moment, such as
// 31 February or 25 o'clock.
std::optional<std::time_t> momentOf(std::tm wanted) {
    std::tm check = wanted;
    check.tm_isdst = -1;
    std::time_t t = std::mktime(&check);
    if (t == -1 || check.tm_mday != wanted.tm_mday || check.tm_mon != wanted.tm_mon || check.tm_year != wanted.tm_year ||
        check.tm_hour != wanted.tm_hour || check.tm_min != wanted.tm_min || check.tm_sec != wanted.tm_sec)
        return std::nullopt;
    return t;
}

bool moveClock(RegisterState& reg, const std::tm& wanted) {
    auto t = momentOf(wanted);
    if (!t) return false;
    reg.clockOffset = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::from_time_t(*t) -
                                                                       std::chrono::system_clock::now());
    return true;
}

std::uint8_t setTime(CommandCall& c) {
    std::tm t = registerLocalTime(c.reg);
    t.tm_hour = c.args.u8();
    t.tm_min = c.args.u8();
    t.tm_sec = c.args.u8();
    return moveClock(c.reg, t) ? result::OK : result::BAD_PARAMETERS;
}

std::array<std::uint8_t, 3> readDate(ByteReader& args) {
    std::array<std::uint8_t, 3> d{};
    for (auto& b : d) b = args.u8();
    return d;
}

std::tm withDate(std::tm t, const std::array<std::uint8_t, 3>& d) {
    t.tm_mday = d[0];
    t.tm_mon = d[1] - 1;
    t.tm_year = d[2] + 100;
    return t;
}

// A new date takes effect only when 0x23 confirms it with the same bytes.
std::uint8_t programDate(CommandCall& c) {
    auto d = readDate(c.args);
    if (!momentOf(withDate(registerLocalTime(c.reg), d))) return result::BAD_PARAMETERS;
    c.reg.settings.pendingDate = d;
    syncMode(c.reg);
    return result::OK;
}

std::uint8_t confirmDate(CommandCall& c) {
    auto d = readDate(c.args);
    auto& pending = c.reg.settings.pendingDate;
    if (!pending) return result::WRONG_MODE;
    const bool same = *pending == d;
    pending.reset();
    syncMode(c.reg);
    if (!same) return result::BAD_PARAMETERS;
    return moveClock(c.reg, withDate(registerLocalTime(c.reg), d)) ? result::OK : result::BAD_PARAMETERS;
}

// 0xF3 comes with the current service-centre password (the dispatcher checks it) and keeps
// the new one where the register's settings show it, with that field's own range.
std::uint8_t setServiceCentrePassword(CommandCall& c) {
    constexpr std::uint8_t TABLE = SettingsState::SC_PASSWORD_TABLE, ROW = SettingsState::SC_PASSWORD_ROW,
                           FIELD = SettingsState::SC_PASSWORD_FIELD;
    const std::uint32_t password = c.args.u32();
    TableStore& tables = c.reg.settings.tables;
    const TableDef* table = tables.table(TABLE);
    const TableField* field = table ? table->field(FIELD) : nullptr;
    if (!field || field->text) return result::OK;  // a schema without the field keeps nothing
    if (password < field->min || password > field->max) return result::BAD_PARAMETERS;
    Bytes value(field->size, 0);
    for (std::size_t i = 0; i < value.size() && i < 4; ++i) value[i] = static_cast<std::uint8_t>(password >> (8 * i));
    tables.set(TABLE, ROW, FIELD, std::move(value));
    return result::OK;
}

std::uint8_t setPointPosition(CommandCall& c) {
    const std::uint8_t position = c.args.u8();
    if (position > 1) return result::BAD_PARAMETERS;
    c.reg.settings.pointPosition = position;
    return result::OK;
}

// Model parameter 43: the register has a fiscal storage, whose serial number comes from FE F5.
constexpr std::uint64_t FS_SUPPORT_FLAG = std::uint64_t{1} << 43;

// 0x60 belongs to registers without fiscal storage: eight ASCII digits, zero bytes after the
// last one.
std::uint8_t setSerialNumber(CommandCall& c) {
    if ((c.reg.model.flags & FS_SUPPORT_FLAG) != 0) return result::NOT_SUPPORTED;
    const Bytes field = c.args.bytes(8);
    std::uint64_t serial = 0;
    std::size_t digits = 0;
    for (; digits < field.size() && field[digits] != 0; ++digits) {
        if (field[digits] < '0' || field[digits] > '9') return result::BAD_PARAMETERS;
        serial = serial * 10 + (field[digits] - '0');
    }
    for (std::size_t i = digits; i < field.size(); ++i)
        if (field[i] != 0) return result::BAD_PARAMETERS;
    if (digits == 0) return result::BAD_PARAMETERS;
    c.reg.status.serialNumber = serial;
    return result::OK;
}

std::uint8_t selfTest(CommandCall& c) {
    const std::uint8_t minutes = c.args.u8();
    if (minutes < 1 || minutes > 99) return result::BAD_PARAMETERS;
    c.reg.settings.selfTestMinutes = minutes;
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t interruptSelfTest(CommandCall& c) {
    c.reg.settings.selfTestMinutes = 0;
    syncMode(c.reg);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t reboot(CommandCall& c) {
    c.args.bytes(4);
    c.reg.settings.reboots++;
    c.dropConnection = true;
    return result::OK;
}

// The settings a register leaves the factory with: its tables' initial values, the exchange
// settings of its ports and no decimal point. Passwords, counters and the fiscal storage stay.
std::uint8_t resetSettings(CommandCall& c) {
    SettingsState& s = c.reg.settings;
    s.tables.restoreInitialValues();
    s.ports = SettingsState{}.ports;
    s.pointPosition = 0;
    return result::OK;
}

std::uint8_t initTables(CommandCall& c) {
    c.reg.settings.tables.restoreInitialValues();
    return result::OK;
}

std::uint8_t factorySerial(CommandCall& c) {
    Bytes digits = c.args.bytes(16);
    std::uint64_t serial = 0;
    for (std::uint8_t d : digits) {
        if (d < '0' || d > '9') return result::BAD_PARAMETERS;
        serial = serial * 10 + (d - '0');
    }
    c.reg.status.serialNumber = serial;
    return result::OK;
}

}  // namespace

std::uint32_t SettingsState::serviceCentrePassword() const {
    const TableDef* table = tables.table(SC_PASSWORD_TABLE);
    const TableField* field = table ? table->field(SC_PASSWORD_FIELD) : nullptr;
    if (!field || field->text) return 0;
    return static_cast<std::uint32_t>(tables.number(SC_PASSWORD_TABLE, SC_PASSWORD_ROW, SC_PASSWORD_FIELD));
}

void addSettingsCommands(CommandTable& table) {
    table.add({0x14, "set exchange options", Access::Operator, setExchange});
    table.add({0x16, "reset settings", Access::NoPassword, resetSettings});
    table.add({0x15, "get exchange options", Access::Operator, getExchange});
    table.add({0x19, "self-test", Access::Operator, selfTest});
    table.add({0x20, "decimal point position", Access::SysAdmin, setPointPosition});
    table.add({0x21, "set time", Access::Operator, setTime});
    table.add({0x22, "set date", Access::Operator, programDate});
    table.add({0x23, "confirm date", Access::Operator, confirmDate});
    table.add({0x24, "initialise tables", Access::SysAdmin, initTables});
    table.add({0x2B, "interrupt self-test", Access::Operator, interruptSelfTest});
    table.add({0x60, "serial number", Access::SysAdmin, setSerialNumber});
    table.add({0xF3, "set service-centre password", Access::ServiceCentre, setServiceCentrePassword});
    table.add({0xFEF3, "reboot", Access::NoPassword, reboot});
    table.add({0xFEF5, "factory serial number", Access::NoPassword, factorySerial});
}

}  // namespace orvanta::emulator
