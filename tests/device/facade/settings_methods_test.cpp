// Status, settings, table, service and raw methods: each row's request bytes and decoded answer.
#include "tests/device/facade/register_link.hpp"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using PlainMethod = BaseResponse (NativeFiscalPrinter::*)();

// Follows the two code bytes of most FE commands below; programFactorySerial sends its digits
// there instead.
constexpr const char* kServiceTail = "00 00 00 00";

// Each row holds a test name, the expected request in hex, the scripted answer in hex and a lambda
// that calls the method and checks what it decoded. The double spaces in the longer answers only
// separate fields for the reader. Most answers start with the command code and a result byte, so
// the payload starts at the third byte.
std::vector<MethodRow> settingsRows() {
    std::vector<MethodRow> rows;
    // Service commands carry four zero bytes where a password would be, whatever the facade's.
    const std::tuple<const char*, const char*, PlainMethod> service[] = {
        {"plainTransferModeOn", "FE 05", &NativeFiscalPrinter::plainTransferModeOn},
        {"plainTransferModeOff", "FE 06", &NativeFiscalPrinter::plainTransferModeOff},
        {"startBlockingMode", "FE 07", &NativeFiscalPrinter::startBlockingMode},
        {"stopBlockingMode", "FE 08", &NativeFiscalPrinter::stopBlockingMode},
        {"reboot", "FE F3", &NativeFiscalPrinter::reboot}};
    // The lambda copies the method pointer because rows run after this function has returned, when
    // the array and its bindings are gone.
    for (const auto& [name, code, method] : service) {
        // The request carries a two-byte code, such as FE 05, but the answer repeats only FE
        // before its result byte. That is why the decoded command is 0xFE and not 0xFE05.
        rows.push_back({name, std::string(code) + " " + kServiceTail, "FE 00", [method](NativeFiscalPrinter& p) {
                            const auto answer = (p.*method)();
                            EXPECT_EQ(answer.result, 0);
                            EXPECT_EQ(answer.command, 0xFE);
                        }});
    }
    // The request is a std::string here because withPassword builds it at run time. Command 16
    // goes out as a bare code, with no password after it.
    const std::tuple<const char*, std::string, const char*, PlainMethod> plain[] = {
        {"resetSettings", "16", "16 00", &NativeFiscalPrinter::resetSettings},
        {"initTables", withPassword("24"), "24 00", &NativeFiscalPrinter::initTables}};
    for (const auto& [name, request, answer, method] : plain) {
        rows.push_back({name, request, answer, [method](NativeFiscalPrinter& p) { EXPECT_EQ((p.*method)().result, 0); }});
    }

    // The operation count is split in this answer: 05 is its low byte, and the high byte 01 comes
    // only after the two voltage bytes and two more, giving 0x0105.
    rows.push_back({"readShortStatus", withPassword("10"), "10 00 1E 02 00 04 00 05 FF D8 00 00 01 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readShortStatus();
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.flags, 2);
                        EXPECT_EQ(answer.mode, 4);
                        EXPECT_EQ(answer.operationCount, 0x0105);
                        // The voltages arrive as single scaled bytes. FF is 255 and reads as 5.0
                        // V, D8 is 216 and reads as 24.0 V, which fits 51 and 9 counts to the
                        // volt.
                        EXPECT_FLOAT_EQ(answer.batteryVoltage, 5.0f);
                        EXPECT_FLOAT_EQ(answer.powerSourceVoltage, 24.0f);
                    }});
    // Every multi-byte number in this answer is little-endian, and nearly every field has its own
    // value, so a decoder that skips or swaps a field fails at a particular check.
    rows.push_back({"readLongStatus", withPassword("11"),
                    "11 00 1E  41 32  0B 0C  01 02 17  01  10 00  00 02  02 00 00  31 30  01 00  01 02 17  1F 0C 17  "
                    "0E 05 09  00  78 56 34 12  05 00  00 08  01 0F  06 05 04 03 02 01",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readLongStatus();
                        // The two version characters, 41 and 32, are joined with a dot that is not
                        // on the wire.
                        EXPECT_EQ(answer.softVersion, "A.2");
                        EXPECT_EQ(answer.softBuild, 0x0C0B);
                        EXPECT_EQ(answer.openDocumentNumber, 16);
                        EXPECT_EQ(answer.flags, 0x0200);
                        EXPECT_EQ(answer.mode, 2);
                        EXPECT_EQ(answer.fmSoftVersion, "1.0");
                        // Dates travel as day, month and two-digit year: 1F 0C 17 is 31, 12, 23.
                        // The earlier 01 02 17 groups are other dates, so reading the wrong one
                        // fails here.
                        EXPECT_EQ(answer.date, (DeviceDate{31, 12, 23}));
                        EXPECT_EQ(answer.time, (DeviceTime{14, 5, 9}));
                        EXPECT_EQ(answer.serialNumber, 0x12345678u);
                        EXPECT_EQ(answer.sessionNumber, 5);
                        EXPECT_EQ(answer.freeFmRecords, 0x0800);
                        EXPECT_EQ(answer.freeRegistrations, 15);
                        // Six bytes, 06 05 04 03 02 01, low byte first, make 0x010203040506. The
                        // value does not fit 32 bits, so a narrower field would lose its top.
                        EXPECT_EQ(answer.inn, number6(0x010203040506));
                    }});
    rows.push_back({"beep", withPassword("13"), "13 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.beep().operatorNumber, 30); }});
    // From 15 s on the register counts whole 15 s steps above 248.
    rows.push_back({"setExchangeOptions", withPassword("14", "00 06 F9"), "14 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setExchangeOptions(0, 6, 15000).result, 0); }});
    // Below the 15 s threshold the timeout goes as plain milliseconds: 100 is 0x64. The row above
    // shows the other form, where 15000 ms is one step and 248 + 1 gives F9.
    rows.push_back({"setExchangeOptionsShortTimeout", withPassword("14", "01 03 64"), "14 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setExchangeOptions(1, 3, 100).result, 0); }});
    rows.push_back({"getExchangeOptions", withPassword("15", "00"), "15 00 1E 06 F9", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getExchangeOptions(0);
                        EXPECT_EQ(answer.baudRate, 6);
                        // The timeout comes back as the raw wire byte. F9 is not turned into 15000
                        // ms, so a caller has to undo the coding used by setExchangeOptions.
                        EXPECT_EQ(answer.timeout, 0xF9);
                    }});
    rows.push_back({"test", withPassword("19", "05"), "19 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.test(5).operatorNumber, 30); }});
    // The text's bytes go as they are, Windows-1251 or not.
    rows.push_back({"writeTableText", withPassword("1E", "01 01 00 02 41 C0 00 00 00"), "1E 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.writeTable(1, 1, 2, std::string("A\xC0"), 5).result, 0); }});
    // The last argument is the field's width in bytes. With width 2 only the low bytes 01 02 of
    // 0x30201 are sent, and the 03 is dropped without an error.
    rows.push_back({"writeTableNumber", withPassword("1E", "01 01 00 01 01 02"), "1E 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.writeTable(1, 1, 1, std::uint32_t{0x30201}, 2).result, 0); }});
    // A wide field's number goes whole, in all of its bytes.
    rows.push_back({"writeTableWideNumber", withPassword("1E", "01 01 00 05 FF E3 0B 54 02 00"), "1E 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.writeTable(1, 1, 5, std::uint64_t{9999999999}, 6).result, 0); }});
    rows.push_back({"readTableNumber", withPassword("1F", "01 01 00 01"), "1F 00 34 12", [](NativeFiscalPrinter& p) {
                        // The last two arguments are not part of the request, which ends after
                        // table, row and field. They tell the decoder how to read the answer: 1
                        // and 2 make 34 12 a two-byte little-endian number.
                        const auto answer = p.readTable(1, 1, 1, 1, 2);
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_FALSE(answer.isString());
                        EXPECT_EQ(answer.number, 0x1234u);
                    }});
    // Distinct arguments show the layout: table 17 is the single byte 11, row 2 takes two bytes,
    // 02 00, and field 1 takes one. The trailing 0 and 8 select an eight-character text.
    rows.push_back({"readTableText", withPassword("1F", "11 02 00 01"), "1F 00 " + textHex("ABCDEFGH"),
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readTable(17, 2, 1, 0, 8);
                        EXPECT_TRUE(answer.isString());
                        EXPECT_EQ(answer.text, "ABCDEFGH");
                    }});
    rows.push_back({"setPointPosition", withPassword("20", "01"), "20 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setPointPosition(1).result, 0); }});
    // Only hour, minute and second are sent, 0E 05 09 for 14:05:09; the date part of the moment is
    // left out.
    rows.push_back({"timeProgramm", withPassword("21", "0E 05 09"), "21 00", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.timeProgramm(localMoment(2023, 12, 31, 14, 5, 9)).result, 0);
                    }});
    // The date goes as day, month and year without the century: 2023 becomes 23, or 0x17. The time
    // of day is not sent.
    rows.push_back({"dateProgramm", withPassword("22", "1F 0C 17"), "22 00", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.dateProgramm(localMoment(2023, 12, 31, 12, 0, 0)).result, 0);
                    }});
    // Same three date bytes as dateProgramm, under a code of its own.
    rows.push_back({"dateConfirmation", withPassword("23", "1F 0C 17"), "23 00", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.dateConfirmation(localMoment(2023, 12, 31, 12, 0, 0)).result, 0);
                    }});
    // The print width is two bytes, 40 02, which is 0x0240 or 576; character width, height and
    // font count are one byte each.
    rows.push_back({"readFontParametrs", withPassword("26", "01"), "26 00 40 02 0C 18 02", [](NativeFiscalPrinter& p) {
                        const auto answer = p.readFontParametrs(1);
                        EXPECT_EQ(answer.printWidth, 576);
                        EXPECT_EQ(answer.charWidth, 12);
                        EXPECT_EQ(answer.charHeight, 24);
                        EXPECT_EQ(answer.fontCount, 2);
                    }});
    rows.push_back({"interruptTest", withPassword("2B"), "2B 00 1E",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.interruptTest().operatorNumber, 30); }});
    // The name fills a fixed 40 bytes and must come back without its padding. After it the row
    // count takes two bytes, 01 00, and the field count one, 0x12 or 18.
    rows.push_back({"tableStructure", withPassword("2D", "01"), "2D 00 " + textHex("Type and mode", 40) + " 01 00 12",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.tableStructure(1);
                        EXPECT_EQ(answer.name, "Type and mode");
                        EXPECT_EQ(answer.rowCount, 1);
                        EXPECT_EQ(answer.fieldCount, 18);
                    }});
    // After the 40-byte name come type 00, size 01 and the limits. With a size of one byte each
    // limit is one byte too: 00 and FF.
    rows.push_back({"tableFieldStructure", withPassword("2E", "01 02"), "2E 00 " + textHex("Auto cut", 40) + " 00 01 00 FF",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.tableFieldStructure(1, 2);
                        EXPECT_EQ(answer.name, "Auto cut");
                        EXPECT_EQ(answer.type, TableFieldStructureCommandFields::kNumberField);
                        EXPECT_EQ(answer.size, 1);
                        EXPECT_EQ(answer.minValue, 0u);
                        EXPECT_EQ(answer.maxValue, 255u);
                    }});
    // The serial number travels as its eight characters, not as a binary number.
    rows.push_back({"setSerialNumber", withPassword("60", textHex("12345678")), "60 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setSerialNumber("12345678").result, 0); }});
    // No password goes with 6B. The error code follows it as one byte, and without that byte, as
    // in the next row, the command asks about the last error.
    rows.push_back({"getErrorDescription", "6B 33", "6B 00 " + textHex("Bad parameter"), [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.getErrorDescription(0x33).description, "Bad parameter");
                    }});
    rows.push_back({"getLastErrorDescription", "6B", "6B 00 " + textHex("Bad parameter"), [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.getLastErrorDescription().description, "Bad parameter");
                    }});
    rows.push_back({"readShortIBMPrinterStatus", withPassword("D1"), "D1 00 1E 01 02 03 04 05 06 07 08 09",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readShortIBMPrinterStatus();
                        // Eight status bytes form one little-endian 64-bit word, so the first one,
                        // 01, is the lowest. The ninth stays apart as extra.
                        EXPECT_EQ(answer.status, 0x0807060504030201u);
                        EXPECT_EQ(answer.extra, 9);
                    }});
    // The request holds two passwords: the usual one right after the code, then the new one, low
    // byte first.
    rows.push_back({"setNewSCPassword", withPassword("F3", "78 56 34 12"), "F3 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.setNewSCPassword(0x12345678).result, 0); }});
    rows.push_back({"getDeviceModelWide", "F7 01",
                    "F7 00  00 00 80 00 20 00 00 00  30 18 01 0C 10 14 10  00 00 00 00  1E 00 00 00  00 00  00 01  28 "
                    "40  00 02",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getDeviceModelWide();
                        // The first eight payload bytes are a little-endian bit set. 80 in byte 2
                        // is bit 2 * 8 + 7 = 23, and 20 in byte 4 is bit 4 * 8 + 5 = 37.
                        EXPECT_TRUE(answer.hasParameter(23));
                        EXPECT_TRUE(answer.hasParameter(37));
                        EXPECT_EQ(answer.font1PrintWidth, 0x30);
                        EXPECT_EQ(answer.defaultAdminPassword, 30u);
                        // 00 01 is 0x0100, so lengths above 255 need both bytes; the line count 00
                        // 02 at the end gives 512 the same way.
                        EXPECT_EQ(answer.maxCommandLength, 256);
                        EXPECT_EQ(answer.maxDrawLineWidth, 40);
                        EXPECT_EQ(answer.buffer512LineCount, 512);
                    }});
    // Two bytes precede the protocol version 01 0D, which is 1.13. The description is unpadded and
    // runs to the end of the answer.
    rows.push_back({"getDeviceModel", "FC", "FC 00 00 00 01 0D 05 00 " + textHex("Orvanta-01F"), [](NativeFiscalPrinter& p) {
                        const auto answer = p.getDeviceModel();
                        EXPECT_EQ(answer.majorProtocolVersion, 1);
                        EXPECT_EQ(answer.minorProtocolVersion, 13);
                        EXPECT_EQ(answer.model, 5);
                        EXPECT_EQ(answer.description, "Orvanta-01F");
                    }});
    // The std::string is needed because two C strings cannot be joined with +.
    rows.push_back({"readBootloaderVersion", std::string("FE EC ") + kServiceTail, "FE 00 0A 00 00 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.readBootloaderVersion().version, 10u); }});
    rows.push_back({"readNonResettableAmounts", std::string("FE F4 ") + kServiceTail,
                    "FE 00  01 00 00 00 00 00 00 00  02 00 00 00 00 00 00 00  03 00 00 00 00 00 00 00  "
                    "00 00 00 00 00 00 00 01",
                    [](NativeFiscalPrinter& p) {
                        // The last amount has only its top byte set, so the check fails if a
                        // counter is cut below 64 bits or read high byte first.
                        EXPECT_EQ(p.readNonResettableAmounts().amounts,
                                  (std::array<std::uint64_t, 4>{1, 2, 3, 0x0100000000000000u}));
                    }});
    // A short serial is filled with leading zeros to 16 characters and sent as text: "1234"
    // becomes "0000000000001234".
    rows.push_back({"programFactorySerial", "FE F5 " + textHex("0000000000001234"),
                    "FE 00", [](NativeFiscalPrinter& p) { EXPECT_EQ(p.programFactorySerial("1234").result, 0); }});
    // The raw call sends the caller's bytes unchanged, so the password 05 00 00 00 is part of the
    // input. The data it returns is what follows the code and the result byte.
    rows.push_back({"protocolRiderBytes", "13 05 00 00 00", "13 00 1E", [](NativeFiscalPrinter& p) {
                        const auto answer = p.protocolRider(Bytes{0x13, 0x05, 0x00, 0x00, 0x00});
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.command, 0x13);
                        EXPECT_EQ(answer.data, Bytes{0x1E});
                    }});
    // A code that starts with FF takes two bytes in the answer as well, so the command is 0xFF01
    // and the data starts after the third byte. sizeof gives the length only because command is an
    // array here, not a pointer.
    rows.push_back({"protocolRiderPointer", "FF 01 1E 00 00 00", "FF 01 00 03 01", [](NativeFiscalPrinter& p) {
                        const std::uint8_t command[] = {0xFF, 0x01, 0x1E, 0x00, 0x00, 0x00};
                        const auto answer = p.protocolRider(command, sizeof command);
                        EXPECT_EQ(answer.command, 0xFF01);
                        EXPECT_EQ(answer.data, (Bytes{0x03, 0x01}));
                    }});
    return rows;
}

class SettingsMethods : public ::testing::TestWithParam<MethodRow> {};

TEST_P(SettingsMethods, SendTheirRequestAndDecodeTheAnswer) { runRow(GetParam()); }

// The rows are built when the tests are registered, before any of them runs. rowName supplies the
// last part of each test name, which GoogleTest requires to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Facade, SettingsMethods, ::testing::ValuesIn(settingsRows()), rowName);

}  // namespace
