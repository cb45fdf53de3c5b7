// Answers of the register's own commands: status, model, registers, dumps, tables, printing,
// fiscal memory and the raw command, from literal bytes.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "device/protocol/device_context.hpp"
#include "tests/device/answers/decode.hpp"

namespace orvanta::testing {
namespace {

// Table-driven checks that decode literal reply bytes into command field structs and compare them
// with hand-worked values. An entry in kCases pairs a label with a lambda that hands bytes to
// decodeFields for one struct type and tests the result, and the single test at the end runs the
// entries in order. Multi-byte numbers arrive low byte first throughout. Where a reply may be cut
// short or run long, the optional out argument of decodeFields gives the count of bytes the struct
// did not consume. The byte constants at the top serve as base replies that several cases extend.
struct Case {
    const char* name;
    std::function<void()> check;
};

// The operation count is split in this reply: its low byte 0x34 is the sixth byte and its high
// byte 0x12 the eleventh, after the two voltages and two result codes. Moving or inserting a byte
// here shifts the values that the 0x10 cases expect.
const Bytes kShortStatus = {0x1E, 0x34, 0x12, 0x02, 0x00, 0x34, 0xFF, 0xD8, 0x01, 0x02, 0x12, 0xA1, 0xA2, 0xA3};

// This is the 46-byte body of the long status, ending with the taxpayer number. It must stay
// without a trailer, because the trailer case appends extra bytes and relies on them being the
// first ones after this body.
const Bytes kLongStatus = {
    0x1E,                    // operator
    'C', '2', 0x23, 0x01,    // version, build
    0x1F, 0x0C, 0x17,        // software date
    0x01, 0x05, 0x00,        // logical number, open document
    0x34, 0x12, 0x04, 0x01,  // flags, mode, submode
    0x02,                    // port
    '0', '3', 0x10, 0x00,    // fiscal memory version, build
    0x01, 0x02, 0x03,        // fiscal memory date
    0x1F, 0x0C, 0x17,        // date
    0x0E, 0x05, 0x09,        // time
    0x03,                    // fiscal memory flags
    0x78, 0x56, 0x34, 0x12,  // serial number, low bits
    0x0A, 0x00, 0x20, 0x00,  // session, free records
    0x01, 0x03,              // fiscalizations made and left
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06,  // taxpayer number
};

// Builds a 0xF7 reply from a fixed 31-byte part, parameter bits and values 64 to 78, followed by
// the given optional bytes, which are parameters 79 onward at one byte apiece.
Bytes wideModel(std::initializer_list<std::uint8_t> optional) {
    // The first eight bytes are a bit mask, lowest bit first. 0x80 in byte 2 is bit 2 * 8 + 7 =
    // 23, and 0x20 in byte 4 is bit 4 * 8 + 5 = 37.
    static const Bytes bytes = {0x00, 0x00, 0x80, 0x00, 0x20, 0x00, 0x00, 0x00,  // parameters 23 and 37
                   0x30, 0x40, 0x05, 0x0C, 0x10, 0x14, 0x0E,        // 64 to 70
                   0x01, 0x02, 0x03, 0x04, 0x1E, 0x00, 0x00, 0x00,  // 71, 72
                   0x11, 0x0D, 0x00, 0x02, 0x48, 0x28, 0x00, 0x02}; // 73 to 78
    // The shared static bytes are copied before the append, so optional values from one call
    // cannot pile up in the next.
    Bytes model = bytes;
    model.insert(model.end(), optional);
    return model;
}

const Case kCases[] = {
    {"0x10 status", [] {
         const auto status = decodeFields<ReadShortStatusCommandFields>(0x10, kShortStatus);
         EXPECT_EQ(status.operatorNumber, 0x1E);
         EXPECT_EQ(status.flags, 0x1234);
         EXPECT_EQ(status.mode, 2);
         EXPECT_EQ(status.advancedMode, 0);
         // Joined from two separate bytes, 0x34 and 0x12, which checks that the high byte is taken
         // from behind the result codes.
         EXPECT_EQ(status.operationCount, 0x1234);
         // The voltages are scaled from single raw bytes: 0xFF (255) must give 5.0 and 0xD8 (216)
         // must give 24.0, so the two fields use different scales.
         EXPECT_FLOAT_EQ(status.batteryVoltage, 5.0F);
         EXPECT_FLOAT_EQ(status.powerSourceVoltage, 24.0F);
         EXPECT_EQ(status.fmResultCode, 1);
         EXPECT_EQ(status.eklzResultCode, 2);
         EXPECT_EQ(status.reserved, (std::array<std::uint8_t, 3>{0xA1, 0xA2, 0xA3}));
         EXPECT_EQ(status.lastByte, 0);
     }},
    {"0x10 status with its last byte", [] {
         // The last byte counts only when exactly one byte follows the reserved three. One extra
         // byte gives 7, while two extra bytes leave the field at 0 instead of taking the first of
         // them.
         EXPECT_EQ(decodeFields<ReadShortStatusCommandFields>(0x10, joined({kShortStatus, {0x07}})).lastByte, 7);
         EXPECT_EQ(decodeFields<ReadShortStatusCommandFields>(0x10, joined({kShortStatus, {0x07, 0x08}})).lastByte, 0);
     }},
    {"0x11 status without trailer", [] {
         const auto status = decodeFields<ReadLongStatusCommandFields>(0x11, kLongStatus);
         EXPECT_EQ(status.operatorNumber, 0x1E);
         // The version is two characters on the wire, 'C' and '2', and the decoder puts the dot
         // between them.
         EXPECT_EQ(status.softVersion, "C.2");
         EXPECT_EQ(status.softBuild, 0x0123);
         EXPECT_EQ(status.softDate, (DeviceDate{0x1F, 0x0C, 0x17}));
         EXPECT_EQ(status.logicalNumber, 1);
         EXPECT_EQ(status.openDocumentNumber, 5);
         EXPECT_EQ(status.flags, 0x1234);
         EXPECT_EQ(status.mode, 4);
         EXPECT_EQ(status.advancedMode, 1);
         EXPECT_EQ(status.portNumber, 2);
         EXPECT_EQ(status.fmSoftVersion, "0.3");
         EXPECT_EQ(status.fmSoftBuild, 0x10);
         EXPECT_EQ(status.fmSoftDate, (DeviceDate{1, 2, 3}));
         EXPECT_EQ(status.date, (DeviceDate{0x1F, 0x0C, 0x17}));
         EXPECT_EQ(status.time, (DeviceTime{0x0E, 0x05, 0x09}));
         EXPECT_EQ(status.fmFlags, 3);
         // Without a trailer the serial number is just the four low bytes, and the two extra bytes
         // checked below stay 0.
         EXPECT_EQ(status.serialNumber, 0x12345678U);
         EXPECT_EQ(status.sessionNumber, 10);
         EXPECT_EQ(status.freeFmRecords, 0x20);
         EXPECT_EQ(status.registrationNumber, 1);
         EXPECT_EQ(status.freeRegistrations, 3);
         EXPECT_EQ(status.inn, (Number6{1, 2, 3, 4, 5, 6}));
         EXPECT_EQ(status.extraByte1, 0);
         EXPECT_EQ(status.extraByte2, 0);
     }},
    {"0x11 trailer read as far as its parts are whole", [] {
         // The trailer is two single bytes followed by a 16-bit high part of the serial number.
         // With 0x34, 0x12 present, 0x1234 goes above the low 32 bits, turning 0x12345678 into
         // 0x123412345678.
         const struct {
             Bytes trailer;
             std::uint8_t extra1, extra2;
             std::uint64_t serial;
         } trailers[] = {
             {{0x01}, 1, 0, 0x12345678},
             {{0x01, 0x02}, 1, 2, 0x12345678},
             {{0x01, 0x02, 0x34}, 1, 2, 0x12345678},
             {{0x01, 0x02, 0x34, 0x12}, 1, 2, 0x123412345678},
             {{0x01, 0x02, 0x34, 0x12, 0xAA, 0xBB}, 1, 2, 0x123412345678},
         };
         for (const auto& t : trailers) {
             SCOPED_TRACE(t.trailer.size());
             std::uint32_t left = 0;
             const auto status = decodeFields<ReadLongStatusCommandFields>(0x11, joined({kLongStatus, t.trailer}), &left);
             EXPECT_EQ(status.extraByte1, t.extra1);
             EXPECT_EQ(status.extraByte2, t.extra2);
             EXPECT_EQ(status.serialNumber, t.serial);
             // A half-received high part is not consumed, so a three-byte trailer leaves 1 byte.
             // The six-byte trailer uses four and leaves 2, and the other lengths are used up
             // completely.
             EXPECT_EQ(left, t.trailer.size() == 3 ? 1U : t.trailer.size() > 4 ? 2U : 0U);
         }
     }},
    {"0xD1 printer status", [] {
         // The status is one 64-bit number from eight bytes, so the first byte after the operator,
         // 1, ends up lowest. The tenth byte of the reply is the extra one.
         const auto status =
             decodeFields<ReadShortIBMPrinterStatusCommandFields>(0xD1, {0x1E, 1, 2, 3, 4, 5, 6, 7, 8, 0x09});
         EXPECT_EQ(status.operatorNumber, 0x1E);
         EXPECT_EQ(status.status, 0x0807060504030201U);
         EXPECT_EQ(status.extra, 9);
     }},
    {"0xFC model", [] {
         // A zero byte and an 'x' follow the name to show that the description stops at the zero
         // and drops what comes after it.
         const auto model = decodeFields<GetDeviceModelCommandFields>(
             0xFC, joined({{0x00, 0x00, 0x01, 0x02, 0x10, 0x00}, text("ORVANTA-01", 10), {0x00, 'x'}}));
         EXPECT_EQ(model.majorType, 0);
         EXPECT_EQ(model.minorType, 0);
         EXPECT_EQ(model.majorProtocolVersion, 1);
         EXPECT_EQ(model.minorProtocolVersion, 2);
         EXPECT_EQ(model.model, 0x10);
         EXPECT_EQ(model.codePage, 0);
         EXPECT_EQ(model.description, "ORVANTA-01");
     }},
    {"0xF7 model parameters", [] {
         const auto wide = decodeFields<GetDeviceModelWideCommandFields>(0xF7, wideModel({}));
         // Bits 23 and 37 are the ones set in the mask. Bit 22 is the clear neighbour of 23, and
         // 64 lies just past the 64-bit mask, so asking for it must give false rather than wrap
         // round to another bit.
         EXPECT_TRUE(wide.hasParameter(23));
         EXPECT_TRUE(wide.hasParameter(37));
         EXPECT_FALSE(wide.hasParameter(22));
         EXPECT_FALSE(wide.hasParameter(64));
         EXPECT_EQ(wide.font1PrintWidth, 0x30);
         EXPECT_EQ(wide.font2PrintWidth, 0x40);
         EXPECT_EQ(wide.firstDrawLineNumber, 5);
         EXPECT_EQ(wide.innDigits, 12);
         EXPECT_EQ(wide.rnmDigits, 16);
         EXPECT_EQ(wide.longRnmDigits, 20);
         EXPECT_EQ(wide.longSerialNumberDigits, 14);
         // Parameters 71 and 72 are four bytes wide, unlike the single bytes before them: 01 02 03
         // 04 reads as 0x04030201 and 1E 00 00 00 as 30.
         EXPECT_EQ(wide.defaultTaxPassword, 0x04030201U);
         EXPECT_EQ(wide.defaultAdminPassword, 30U);
         EXPECT_EQ(wide.bluetoothTableNumber, 0x11);
         EXPECT_EQ(wide.taxChargeFieldNumber, 0x0D);
         EXPECT_EQ(wide.maxCommandLength, 0x200);
         EXPECT_EQ(wide.maxDrawLineWidth, 0x48);
         EXPECT_EQ(wide.buffer512LineWidth, 0x28);
         EXPECT_EQ(wide.buffer512LineCount, 0x200);
         // No optional bytes were appended, so the parameters past 78 must keep their zero
         // defaults.
         EXPECT_EQ(wide.fsTableNumber, 0);
         EXPECT_EQ(wide.ffdVersionFieldNumber, 0);
         // The properties object is built from the decoded struct, so its command length limit of
         // 0x200 must match the value read from bytes 00 02.
         const DeviceProperties properties(wide);
         EXPECT_TRUE(properties.hasPlatformFlag());
         EXPECT_EQ(properties.getMaxCmdLength(), 0x200);
     }},
    {"0xF7 optional parameters", [] {
         // The reply ends after parameter 80. The two values present are taken in order and the
         // later ones stay 0, so a shorter reply is accepted without an error.
         const auto upTo80 = decodeFields<GetDeviceModelWideCommandFields>(0xF7, wideModel({18, 19}));
         EXPECT_EQ(upTo80.fsTableNumber, 18);
         EXPECT_EQ(upTo80.ofdTableNumber, 19);
         EXPECT_EQ(upTo80.embeddedTableNumber, 0);
         EXPECT_EQ(upTo80.ffdVersionTableNumber, 0);
         EXPECT_EQ(upTo80.ffdVersionFieldNumber, 0);
         std::uint32_t left = 0;
         // Five optional values are known to the struct. The sixth byte, 99, is there only to show
         // that further data is left unread and counted in left.
         const auto all = decodeFields<GetDeviceModelWideCommandFields>(0xF7, wideModel({18, 19, 20, 17, 22, 99}), &left);
         EXPECT_EQ(all.embeddedTableNumber, 20);
         EXPECT_EQ(all.ffdVersionTableNumber, 17);
         EXPECT_EQ(all.ffdVersionFieldNumber, 22);
         EXPECT_EQ(left, 1U);
     }},
    {"0x1A cash register", [] {
         // The contents take six bytes. The top one is 0xF6, with its high bit set, so any sign
         // extension while widening to 64 bits would show up here.
         const auto reg = decodeFields<CashRegisterRequestCommandFields>(0x1A, {0x1E, 1, 2, 3, 4, 5, 0xF6});
         EXPECT_EQ(reg.operatorNumber, 0x1E);
         EXPECT_EQ(reg.contents, 0xF60504030201U);
     }},
    {"0x1B operation register", [] {
         const auto reg = decodeFields<OperationRegisterRequestCommandFields>(0x1B, {0x1E, 0x34, 0x12});
         EXPECT_EQ(reg.operatorNumber, 0x1E);
         EXPECT_EQ(reg.contents, 0x1234);
     }},
    {"0x01 dump request", [] {
         // This reply has no operator byte; its two bytes 10 02 are the block count itself,
         // 0x0210.
         EXPECT_EQ(decodeFields<DumpRequestCommandFields>(0x01, {0x10, 0x02}).blockCount, 0x210);
     }},
    {"0x02 dump data", [] {
         // After the device code and the two-byte block number, the rest is block data. The 0x00
         // in the middle must survive, since dump data is binary and not zero-terminated text.
         const auto dump = decodeFields<DumpNextDataCommandFields>(0x02, {0x04, 0x01, 0x00, 0xAA, 0x00, 0xCC});
         EXPECT_EQ(dump.deviceCode, 4);
         EXPECT_EQ(dump.blockNumber, 1);
         EXPECT_EQ(dump.data, (Bytes{0xAA, 0x00, 0xCC}));
     }},
    {"0x15 exchange options", [] {
         const auto options = decodeFields<GetExchangeOptionsCommandFields>(0x15, {0x1E, 0x06, 0x96});
         EXPECT_EQ(options.operatorNumber, 0x1E);
         EXPECT_EQ(options.baudRate, 6);
         EXPECT_EQ(options.timeout, 0x96);
     }},
    {"0x26 font parameters", [] {
         // The print width is the only two-byte value here: 40 02 is 0x0240, or 576. The other
         // three are single bytes.
         const auto font = decodeFields<ReadFontParametrsCommandFields>(0x26, {0x40, 0x02, 0x0C, 0x18, 0x07});
         EXPECT_EQ(font.printWidth, 576);
         EXPECT_EQ(font.charWidth, 12);
         EXPECT_EQ(font.charHeight, 24);
         EXPECT_EQ(font.fontCount, 7);
     }},
    {"0x2D table structure", [] {
         // The name sits in a field built 40 wide but must come back as just its 13 characters.
         // The row count after it takes two bytes and the field count one.
         const auto table = decodeFields<TableStructureCommandFields>(0x2D, joined({text("Cash register", 40), {0x01, 0x00, 0x12}}));
         EXPECT_EQ(table.name, "Cash register");
         EXPECT_EQ(table.rowCount, 1);
         EXPECT_EQ(table.fieldCount, 0x12);
     }},
    {"0x2E field structure", [] {
         // For a numeric field, the limits are as wide as the size byte says: size 2 gives 00 00
         // and FF FF, and the size 4 field below reads four bytes for each limit.
         const auto number = decodeFields<TableFieldStructureCommandFields>(
             0x2E, joined({text("Number field", 40), {0x00, 0x02, 0x00, 0x00, 0xFF, 0xFF}}));
         EXPECT_EQ(number.name, "Number field");
         EXPECT_EQ(number.type, 0);
         EXPECT_EQ(number.size, 2);
         EXPECT_EQ(number.minValue, 0U);
         EXPECT_EQ(number.maxValue, 65535U);
         const auto wide = decodeFields<TableFieldStructureCommandFields>(
             0x2E, joined({text("Wide", 40), {0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}));
         EXPECT_EQ(wide.minValue, 1U);
         EXPECT_EQ(wide.maxValue, 0xFFFFFFFFU);
         std::uint32_t left = 0;
         // A text field (type 1) has no limits, so the two bytes after its size must remain unread
         // even though they could pass for numbers.
         const auto textField =
             decodeFields<TableFieldStructureCommandFields>(0x2E, joined({text("Text", 40), {0x01, 0x40, 0x01, 0x02}}), &left);
         EXPECT_EQ(textField.type, 1);
         EXPECT_EQ(textField.size, 0x40);
         EXPECT_EQ(textField.minValue, 0U);
         EXPECT_EQ(textField.maxValue, 0U);
         EXPECT_EQ(left, 2U);
         // A numeric field whose limits are absent altogether is still accepted, with the maximum
         // at 0. Since left held 2 from the previous decode, the 0 expected below also shows that
         // it is written anew.
         const auto odd = decodeFields<TableFieldStructureCommandFields>(0x2E, joined({text("Odd", 40), {0x00, 0x03}}), &left);
         EXPECT_EQ(odd.maxValue, 0U);
         EXPECT_EQ(left, 0U);
     }},
    {"0x1F table values", [] {
         // Text ends at the size or at a zero, whichever comes first, and the zero is not
         // consumed: "ABC", 0, 'D' leaves 2 bytes. A number consumes size bytes but keeps only the
         // low eight, so with size 9 the ninth byte is read and dropped. Size 0 consumes nothing.
         const struct {
             std::uint8_t textFlag;
             std::uint32_t size;
             Bytes value;
             const char* text;
             std::uint64_t number;
             std::uint32_t left;
         } values[] = {
             {1, 10, {'A', 'B', 'C', 0x00, 'D'}, "ABC", 0, 2},
             {1, 3, {'A', 'B', 'C', 'D'}, "ABC", 0, 1},
             {1, 10, {'A', 'B'}, "AB", 0, 0},
             {1, 10, {0x00}, "", 0, 1},
             {0, 6, {0x01, 0x00, 0x00, 0x00, 0x05, 0x06}, "", 0x060500000001, 0},
             {0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "", 0x0807060504030201, 0},
             {0, 2, {0x34, 0x12, 0x99}, "", 0x1234, 1},
             {0, 0, {0x99}, "", 0, 1},
         };
         for (const auto& v : values) {
             SCOPED_TRACE(std::to_string(v.textFlag) + "/" + std::to_string(v.size));
             // The callback below captures nothing, so it reaches the current row through these
             // statics. They must be assigned before decodeFields is called in each pass, or the
             // callback would apply the previous row's values.
             static std::uint8_t flag;
             static std::uint32_t size;
             flag = v.textFlag;
             size = v.size;
             std::uint32_t left = 0;
             // The reply does not carry its own type or length. The callback puts both into the
             // struct ahead of decoding, because the same bytes decode differently for text and
             // for numbers.
             const auto field = decodeFields<ReadTableCommandFields>(0x1F, v.value, &left, [](ReadTableCommandFields& r) {
                 r.textFlag = flag;
                 r.size = size;
             });
             EXPECT_EQ(field.isString(), v.textFlag != 0);
             EXPECT_EQ(field.text, v.text);
             EXPECT_EQ(field.number, v.number);
             EXPECT_EQ(left, v.left);
         }
     }},
    {"0x6B error description", [] {
         // Text after the zero byte is dropped. The empty reply that follows must give an empty
         // description rather than throw.
         EXPECT_EQ(decodeFields<GetErrorDescriptionCommandFields>(0x6B, joined({text("No paper", 8), {0x00, 'x'}})).description,
                   "No paper");
         EXPECT_EQ(decodeFields<GetErrorDescriptionCommandFields>(0x6B, {}).description, "");
     }},
    {"0x18 document header", [] {
         const auto header = decodeFields<PrintDocumentHeaderCommandFields>(0x18, {0x1E, 0x05, 0x01});
         EXPECT_EQ(header.operatorNumber, 0x1E);
         EXPECT_EQ(header.documentNumber, 0x105);
     }},
    {"0xDE block only when whole", [] {
         // The optional block is nine bytes: five single ones, then two 16-bit values, 34 12 for
         // 0x1234 and 78 56 for 0x5678.
         const Bytes block = {1, 2, 3, 4, 5, 0x34, 0x12, 0x78, 0x56};
         const auto none = decodeFields<Print2DBarcodeCommandFields>(0xDE, {0x1E});
         EXPECT_EQ(none.operatorNumber, 0x1E);
         EXPECT_FALSE(none.hasBlock);
         std::uint32_t left = 0;
         // With one byte short, none of the block may be consumed: all 8 bytes stay in left and
         // the values keep their zeros, so a caller checking hasBlock never meets a half-filled
         // block.
         const auto partial = decodeFields<Print2DBarcodeCommandFields>(0xDE, joined({{0x1E}, Bytes(block.begin(), block.end() - 1)}), &left);
         EXPECT_FALSE(partial.hasBlock);
         EXPECT_EQ(partial.blockValues[0], 0);
         EXPECT_EQ(left, 8U);
         const auto whole = decodeFields<Print2DBarcodeCommandFields>(0xDE, joined({{0x1E}, block, {0xEE}}), &left);
         EXPECT_TRUE(whole.hasBlock);
         EXPECT_EQ(whole.blockBytes, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
         EXPECT_EQ(whole.blockValues[0], 0x1234);
         EXPECT_EQ(whole.blockValues[1], 0x5678);
         EXPECT_EQ(left, 1U);
     }},
    {"raw command", [] {
         // The raw command keeps the whole reply, including the leading 0x1E that other structs
         // split off as the operator. An empty reply gives empty data.
         EXPECT_EQ(decodeFields<ProtocolRiderCommandFields>(0xFF45, {0x1E, 0x00, 0xAA}).data, (Bytes{0x1E, 0x00, 0xAA}));
         EXPECT_TRUE(decodeFields<ProtocolRiderCommandFields>(0x13, {}).data.empty());
     }},
    {"0xFE EC bootloader version", [] {
         // This case and the next pass the same code, 0xFE, so the struct type alone picks the
         // layout. Here it is one four-byte number.
         EXPECT_EQ(decodeFields<ReadBootloaderVersionCommand::Fields>(0xFE, {0x01, 0x02, 0x00, 0x00}).version, 0x201U);
     }},
    {"0xFE F4 non-resettable amounts", [] {
         // Four eight-byte amounts without an operator byte. The last has only its top bit set,
         // which checks that the full unsigned 64-bit range survives.
         const auto amounts = decodeFields<ReadNonResettableAmountsCommand::Fields>(
             0xFE, joined({{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0x80}}));
         EXPECT_EQ(amounts.amounts, (std::array<std::uint64_t, 4>{1, 2, 3, 0x8000000000000000ULL}));
     }},
    {"0x62 fiscal memory sums", [] {
         // The sums differ in width: the first takes eight bytes and the other three take six.
         // Reading them all at one width would shift every sum after the first.
         const auto sums = decodeFields<GetFmRecordsSummCommandFields>(
             0x62, joined({{0x1E}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0, 0, 0x02}, {2, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}}));
         EXPECT_EQ(sums.operatorNumber, 0x1E);
         EXPECT_EQ(sums.sums, (std::array<std::uint64_t, 4>{0x0807060504030201ULL, 0x020000000001ULL, 2, 3}));
     }},
    {"0x63 last fiscal memory record", [] {
         const auto last = decodeFields<GetLastFmRecordDateCommandFields>(0x63, {0x1E, 0x01, 0x1F, 0x0C, 0x17});
         EXPECT_EQ(last.operatorNumber, 0x1E);
         EXPECT_EQ(last.recordType, 1);
         EXPECT_EQ(last.date, (DeviceDate{0x1F, 0x0C, 0x17}));
     }},
    {"0x66 ranged report", [] {
         // This reply starts directly with the first date, with no operator byte. The last session
         // number 6D 01 is 0x016D, or 365.
         const auto report = decodeFields<RangedFiscalReportResponse>(0x66, {1, 1, 0x17, 0x1F, 0x0C, 0x17, 0x01, 0x00, 0x6D, 0x01});
         EXPECT_EQ(report.firstSessionDate, (DeviceDate{1, 1, 0x17}));
         EXPECT_EQ(report.lastSessionDate, (DeviceDate{0x1F, 0x0C, 0x17}));
         EXPECT_EQ(report.firstSessionNumber, 1);
         EXPECT_EQ(report.lastSessionNumber, 365);
     }},
    {"0x65 fiscalization", [] {
         const auto fiscalization = decodeFields<FiscalizationResponse>(0x65, {0x01, 0x0F, 0x0A, 0x00, 0x1F, 0x0C, 0x17});
         EXPECT_EQ(fiscalization.registrationNumber, 1);
         EXPECT_EQ(fiscalization.freeRegistrations, 15);
         EXPECT_EQ(fiscalization.sessionNumber, 10);
         EXPECT_EQ(fiscalization.date, (DeviceDate{0x1F, 0x0C, 0x17}));
     }},
    {"0x69 fiscalization parameters", [] {
         // The widths change from field to field: four bytes of password, five of registration
         // number, six of inn, two of session number, then the date. The five bytes 15 CD 5B 07 00
         // are 0x075BCD15, or 123456789.
         const auto parameters = decodeFields<ReadFiscalizationParametrsCommandFields>(
             0x69, {0x01, 0x02, 0x03, 0x04, 0x15, 0xCD, 0x5B, 0x07, 0x00, 0x87, 0xD6, 0x12, 0x00, 0x00, 0x01,
                    0x0A, 0x00, 0x1F, 0x0C, 0x17});
         EXPECT_EQ(parameters.password, 0x04030201U);
         EXPECT_EQ(parameters.registrationNumber, 123456789U);
         EXPECT_EQ(parameters.inn, 0x01000012D687ULL);
         EXPECT_EQ(parameters.sessionNumber, 10);
         EXPECT_EQ(parameters.date, (DeviceDate{0x1F, 0x0C, 0x17}));
     }},
};

TEST(RegisterAnswers, FieldsDecodeFromLiteralBytes) {
    for (const Case& c : kCases) {
        // All entries run inside one test, so the trace is what ties a failed expectation to its
        // entry.
        SCOPED_TRACE(c.name);
        // An exception thrown while decoding is recorded as a failure of this entry only, and the
        // loop goes on to the remaining ones.
        EXPECT_NO_THROW(c.check());
    }
}

}  // namespace
}  // namespace orvanta::testing
