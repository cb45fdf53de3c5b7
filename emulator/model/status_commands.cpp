// Identity and status: the model queries 0xFC and 0xF7, the short and long state 0x10 and
// 0x11, the beep 0x13 and the error text 0x6B.
#include "emulator/model/command_table.hpp"
#include "emulator/model/error_texts.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::emulator {

namespace {

std::uint8_t deviceModel(CommandCall& c) {
    const DeviceIdentity& id = c.reg.identity;
    c.answer.u8(id.type).u8(id.subtype).u8(id.protocolMajor).u8(id.protocolMinor).u8(id.model).u8(id.codePage);
    c.answer.text(id.description);
    return result::OK;
}

std::uint8_t deviceModelWide(CommandCall& c) {
    if (c.args.u8() != 1) return result::BAD_PARAMETERS;
    const ModelParameters& m = c.reg.model;
    c.answer.unsignedOf(m.flags, 8);
    c.answer.u8(m.font1Width).u8(m.font2Width).u8(m.firstDrawLine);
    c.answer.u8(m.innDigits).u8(m.rnmDigits).u8(m.longRnmDigits).u8(m.longSerialDigits);
    c.answer.u32(m.taxPassword).u32(m.adminPassword);
    c.answer.u8(m.bluetoothTable).u8(m.taxField).u16(m.maxCommandLength);
    c.answer.u8(m.drawLineWidth).u8(m.drawLineWidth512).u16(m.drawLineCount512);
    // Both limits are needed: tablesSent can cut the list short, and a list shorter than
    // tablesSent ends the answer early. With tablesSent at 10 and 7 entries, 7 bytes go out.
    for (std::size_t i = 0; i < m.tablesSent && i < m.tables.size(); ++i) c.answer.u8(m.tables[i]);
    return result::OK;
}

// The submode while the printer prints an operation.
constexpr std::uint8_t PRINTING_OPERATION = 5;
// 0xD1, last byte: bit 0 set while the printer is ready.
constexpr std::uint8_t PRINTER_READY = 0x01;

// An active script overrides both the stored mode and the printing submode. takeBusyPoll is called
// even then, and the step taken here also settles what a 0xD1 right after it shows.
std::uint8_t shortStatus(CommandCall& c) {
    const RegisterStatus& s = c.reg.status;
    std::uint8_t mode = s.mode;
    std::uint8_t submode = c.reg.printer.takeBusyPoll() ? PRINTING_OPERATION : s.submode;
    if (c.reg.statusScript.active()) {
        const StatusStep& step = c.reg.statusScript.takeShortState();
        mode = step.mode;
        submode = step.submode;
    }
    c.answer.u8(c.operatorNumber).u16(s.flags).u8(mode).u8(submode);
    // The count travels in two halves, the low byte here and the high byte after the error bytes:
    // 300 is 0x012C, so 0x2C goes now and 0x01 later.
    c.answer.u8(static_cast<std::uint8_t>(s.operationCount));
    c.answer.u8(s.batteryRaw).u8(s.supplyRaw).u8(s.fmError).u8(s.eklzError);
    c.answer.u8(static_cast<std::uint8_t>(s.operationCount >> 8));
    c.answer.u8(0).u8(0).u8(0);
    return result::OK;
}

void writeFirmware(ByteWriter& w, const Firmware& f) {
    w.u8(static_cast<std::uint8_t>(f.version[0])).u8(static_cast<std::uint8_t>(f.version[1]));
    w.u16(f.build).u8(f.date[0]).u8(f.date[1]).u8(f.date[2]);
}

// Reports the stored mode and submode without asking the printer or the script, so it uses up no
// step and can differ from a 0x10 answer. The document number comes from the registers in the
// books, not from the status.
std::uint8_t longStatus(CommandCall& c) {
    const RegisterStatus& s = c.reg.status;
    ByteWriter& w = c.answer;
    w.u8(c.operatorNumber);
    writeFirmware(w, c.reg.firmware);
    const Books& books = c.reg.books;
    w.u8(s.logicalNumber).u16(books.registers.operationOf(reg::OP_DOCUMENT_NUMBER)).u16(s.flags).u8(s.mode).u8(s.submode).u8(s.portNumber);
    writeFirmware(w, c.reg.fmFirmware);
    for (auto b : registerDate(c.reg)) w.u8(b);
    for (auto b : registerTime(c.reg)) w.u8(b);
    // Only the low 32 bits of the serial number fit here; the next 16 close the answer. Serial
    // 4294967301 is 2^32 + 5, sent as 5 here and 1 there.
    w.u8(s.fmFlags).u32(static_cast<std::uint32_t>(s.serialNumber));
    w.u16(lastClosedShift(books)).u16(s.freeFmRecords).u8(s.registrations).u8(s.registrationsLeft);
    w.unsignedOf(s.inn, 6);
    // Newer firmware adds two bytes and the serial number's bits 32 to 47.
    w.u8(0).u8(0).u16(static_cast<std::uint16_t>(s.serialNumber >> 32));
    return result::OK;
}

std::uint8_t printerStatus(CommandCall& c) {
    bool busy = c.reg.printer.takeBusyPoll();
    // An active script replaces the printer's own answer. Only the step's busy flag matters, as
    // this answer has no mode or submode.
    if (c.reg.statusScript.active()) busy = c.reg.statusScript.takePrinterState().printerBusy;
    c.answer.u8(c.operatorNumber).unsignedOf(0, 8).u8(busy ? 0 : PRINTER_READY);
    return result::OK;
}

std::uint8_t beep(CommandCall& c) {
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t errorDescription(CommandCall& c) {
    // Without a code byte the text describes the register's last result.
    std::uint8_t code = c.args.remaining() > 0 ? c.args.u8() : c.reg.lastResult;
    const auto set = c.reg.errorTexts.find(code);
    // An entry in errorTexts takes precedence over the built-in text. Entries are converted from
    // UTF-8 to CP1251 for the answer, while errorText's result goes out as it is.
    c.answer.text(set != c.reg.errorTexts.end() ? ventrix::utf8ToCp1251(set->second) : std::string(errorText(code)));
    return result::OK;
}

}  // namespace

void addStatusCommands(CommandTable& table) {
    table.add({0xFC, "device model", Access::NoPassword, deviceModel});
    table.add({0xF7, "device model parameters", Access::NoPassword, deviceModelWide});
    table.add({0x10, "short status", Access::Operator, shortStatus});
    table.add({0x11, "long status", Access::Operator, longStatus});
    table.add({0x13, "beep", Access::Operator, beep});
    table.add({0xD1, "printer status", Access::Operator, printerStatus});
    table.add({0x6B, "error description", Access::NoPassword, errorDescription});
}

}  // namespace orvanta::emulator
