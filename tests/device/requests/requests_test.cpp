// Every request layout against its literal bytes. The password 0x04030201 goes out as 01 02 03 04.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/protocol/commands/device_commands.hpp"
#include "device/protocol/commands/fs_commands.hpp"
#include "device/protocol/commands/print_commands.hpp"
#include "device/protocol/commands/receipt_commands.hpp"
#include "tests/device/records/fake_device_context.hpp"
#include "tests/support/scripted_peer.hpp"

namespace orvanta {
namespace {

using testing::FakeDeviceContext;
using testing::kAdvancedGraphicsFlag;
using testing::kPlatformFlag;

// The four bytes differ, so a request that swaps or drops one of them no longer matches its
// expected bytes.
constexpr std::uint32_t kPassword = 0x04030201;

// Lets a request be spelled as pairs of hex digits, so "DC 05" stands for the bytes 0xDC and 0x05.
std::vector<std::uint8_t> hex(const std::string& text) { return test::hexBytes(text); }

// The left operand is taken by value, extended and returned, so shared constants such as kHead
// stay unchanged. Both operands are std types, so the operator is found because the calls stand in
// this same namespace.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> zeros(std::size_t n) { return std::vector<std::uint8_t>(n, 0); }
// The cast keeps the byte value even where char is signed: char(0xFF) gives the byte 0xFF. This
// builds expected bytes, while `text` builds the matching input string.
std::vector<std::uint8_t> repeated(char c, std::size_t n) { return std::vector<std::uint8_t>(n, std::uint8_t(c)); }
std::string text(char c, std::size_t n) { return std::string(n, c); }

// Selects the context a row is serialized with; deviceFor turns it into a fake device. None means
// that the command gets a null context. The number in the Platform names is the command length the
// model reports, while the 40 in the graphics names is its drawing line width.
enum class Device { None, Plain, Platform256, Platform200, NoAdvancedGraphics40, AdvancedGraphics40 };

// One row of the layout table. The command is kept as a factory, so it is built inside the loop
// under the row's trace name, and an exception from its constructor is reported with that name.
struct Case {
    const char* name;
    std::function<std::unique_ptr<BaseCommand>()> make;
    Device device;
    // Holds the whole request: code, password where the command has one, then fields. Widths that
    // depend on a value or a length are visible here. Cash register 255 goes out as the single
    // byte FF, while 256 takes two bytes, 00 01. A marking code of two bytes is announced by 02,
    // and both length bytes come before the code and the TLV data.
    std::vector<std::uint8_t> expected;
};

// Packs a command class and its constructor arguments into a factory. The argument types are
// deduced from the row, which is why rows spell out std::uint8_t(1) or 100ull. For
// WriteTableCommand the type matters to the result: a 32-bit number, a 64-bit number and a string
// are given as separate types. The 64-bit 9999999999 in a field of 5 bytes goes out as FF E3 0B 54
// 02.
template <class C, class... Args>
std::function<std::unique_ptr<BaseCommand>()> make(Args... args) {
    // The arguments are captured by copy, so the factory stays usable after the row's temporaries
    // are gone. Each call builds a new command that belongs to the caller.
    return [=] { return std::unique_ptr<BaseCommand>(new C(args...)); };
}

// The password as it appears right behind the code, whether that is one byte or two. The error
// description and wide model rows leave it out, because those requests carry no password.
const std::vector<std::uint8_t> kHead = hex("01 02 03 04");
// Four different values, so that a change in the order of the tax bytes would show.
const TaxGroups kTaxes{1, 2, 3, 4};

// Builds the rows for the layout test. The first one shows how a row is worked out: 1500 is 0x05DC
// and goes out in five bytes as DC 05 00 00 00, then 100 goes out as 64 00 00 00 00, followed by
// one byte 01 and the four tax bytes. With the code and the password this makes 20 bytes, and the
// empty text adds its minimum of 40 zeros.
std::vector<Case> cases() {
    // The first of 16 sums is set and goes out as 05 04 03 02 01. The other 15 give the 75 zeros
    // that follow it in the expected bytes.
    std::array<std::uint64_t, 16> sums16{};
    sums16[0] = 0x0102030405;
    // The last of six is set here. The five before it make 25 zeros, and then come 07 00 00 00 00,
    // which shows that the array is written to its end.
    std::array<std::uint64_t, 6> taxes6{};
    taxes6[5] = 7;
    // Eleven empty sums make 55 zeros in front of the last one, 10 00 00 00 00.
    std::array<std::uint64_t, 12> sums12{};
    sums12[11] = 0x10;
    // The first and the last byte of the block are marked, with 78 zeros between them, so a shift
    // or a lost byte at either end shows.
    CloseCheckExtendedCommand::Sums block{};
    block[0] = 0xAA;
    block[79] = 0xBB;
    // One mark in the last place checks both the length of 16 and the order: 15 zeros, then 5A.
    AuthorizeToFnCommand::Block auth{};
    auth[15] = 0x5A;
    // Ten bytes are shorter than the line width of 40 used by two of the devices, so those rows
    // gain 30 zeros of padding. Without a device the line goes out at its own length. The byte 01
    // in front of the line is sent without a device or with advanced graphics, and is left out
    // when the device lacks them.
    const std::vector<std::uint8_t> line(10, 0xF0);

    // Text widths follow from the device. With the platform flag, a sale text may fill the
    // command: 256 less the 20 bytes before it leaves 236. A reported 200 counts as 254 and leaves
    // 234. Without the flag or without a device the sale text stops at 100 and the basic line at
    // 64. Other commands keep fixed limits whatever the device, such as 100 for a discount and 128
    // for a storage item.
    return {
        // Receipt and cash.
        {"sale, empty text, no device", make<SaleCommand>(kPassword, 1500ull, 100ull, std::uint8_t(1), kTaxes, std::string()),
         Device::None, hex("80") + kHead + hex("DC 05 00 00 00 64 00 00 00 00 01 01 02 03 04") + zeros(40)},
        {"sale text cut at 100 without device", make<SaleCommand>(kPassword, 0ull, 0ull, std::uint8_t(0), kTaxes, text('a', 150)),
         Device::None, hex("80") + kHead + zeros(11) + hex("01 02 03 04") + repeated('a', 100)},
        {"sale text without platform flag", make<SaleCommand>(kPassword, 0ull, 0ull, std::uint8_t(0), kTaxes, text('a', 150)),
         Device::Plain, hex("80") + kHead + zeros(11) + hex("01 02 03 04") + repeated('a', 100)},
        {"sale text to a 256-byte command", make<SaleCommand>(kPassword, 0ull, 0ull, std::uint8_t(0), kTaxes, text('a', 300)),
         Device::Platform256, hex("80") + kHead + zeros(11) + hex("01 02 03 04") + repeated('a', 236)},
        {"a register announcing 200 is taken as 254", make<BuyCommand>(kPassword, 0ull, 0ull, std::uint8_t(0), kTaxes, text('b', 300)),
         Device::Platform200, hex("81") + kHead + zeros(11) + hex("01 02 03 04") + repeated('b', 234)},
        {"return sale", make<ReturnSaleCommand>(kPassword, 1ull, 2ull, std::uint8_t(3), kTaxes, std::string("x")),
         Device::None, hex("82") + kHead + hex("01 00 00 00 00 02 00 00 00 00 03 01 02 03 04 78") + zeros(39)},
        {"return buy", make<ReturnBuyCommand>(kPassword, 0ull, 0ull, std::uint8_t(0), kTaxes, std::string()),
         Device::None, hex("83") + kHead + zeros(11) + hex("01 02 03 04") + zeros(40)},
        {"storno", make<StornoCommand>(kPassword, 0xFFFFFFFFFFull, 0ull, std::uint8_t(0), kTaxes, std::string()),
         Device::None, hex("84") + kHead + hex("FF FF FF FF FF") + zeros(6) + hex("01 02 03 04") + zeros(40)},
        {"discount text 40..100 whatever the device", make<DiscountCommand>(kPassword, 5ull, kTaxes, text('d', 120)),
         Device::Platform256, hex("86") + kHead + hex("05 00 00 00 00 01 02 03 04") + repeated('d', 100)},
        {"extra charge", make<ExtraChargeCommand>(kPassword, 5ull, kTaxes, std::string()),
         Device::None, hex("87") + kHead + hex("05 00 00 00 00 01 02 03 04") + zeros(40)},
        {"discount storno", make<DiscountStornoCommand>(kPassword, 0ull, kTaxes, std::string()),
         Device::None, hex("8A") + kHead + zeros(5) + hex("01 02 03 04") + zeros(40)},
        {"extra charge storno", make<ExtraChargeStornoCommand>(kPassword, 0ull, kTaxes, std::string()),
         Device::None, hex("8B") + kHead + zeros(5) + hex("01 02 03 04") + zeros(40)},
        {"close check", make<CloseCheckCommand>(kPassword, std::array<std::uint64_t, 4>{1, 2, 3, 4}, std::uint16_t(0x0102), kTaxes, std::string("ok")),
         Device::None,
         hex("85") + kHead + hex("01 00 00 00 00 02 00 00 00 00 03 00 00 00 00 04 00 00 00 00 02 01 01 02 03 04 6F 6B") + zeros(38)},
        {"close check text to the device's width", make<CloseCheckCommand>(kPassword, std::array<std::uint64_t, 4>{}, std::uint16_t(0), kTaxes, text('c', 300)),
         Device::Platform256, hex("85") + kHead + zeros(22) + hex("01 02 03 04") + repeated('c', 225)},
        {"close check extended", make<CloseCheckExtendedCommand>(kPassword, block, std::uint16_t(0), kTaxes, text('e', 200)),
         Device::Platform256,
         hex("8E") + kHead + hex("AA") + zeros(78) + hex("BB 00 00 01 02 03 04") + repeated('e', 100)},
        {"open check", make<OpenCheckCommand>(kPassword, std::uint8_t(2)), Device::None, hex("8D") + kHead + hex("02")},
        {"cash in", make<CashInCommand>(kPassword, 0x0102030405ull), Device::None, hex("50") + kHead + hex("05 04 03 02 01")},
        {"cash out", make<CashOutCommand>(kPassword, 1ull), Device::None, hex("51") + kHead + hex("01 00 00 00 00")},
        {"finish document", make<FinishDocumentCommand>(kPassword, std::uint8_t(1)), Device::None, hex("53") + kHead + hex("01")},

        // Fiscal storage.
        {"FN close, empty text", make<CloseFsCheckExCommand>(kPassword, sums16, std::uint8_t(9), taxes6, std::uint8_t(2), std::string()),
         Device::None,
         hex("FF 45") + kHead + hex("05 04 03 02 01") + zeros(75) + hex("09") + zeros(25) + hex("07 00 00 00 00 02")},
        {"FN close text cut at 64", make<CloseFsCheckExCommand>(kPassword, std::array<std::uint64_t, 16>{}, std::uint8_t(0), std::array<std::uint64_t, 6>{}, std::uint8_t(0), text('t', 70)),
         Device::None, hex("FF 45") + kHead + zeros(112) + repeated('t', 64)},
        {"FN item with a 200-byte text", make<OperateV2Command>(kPassword, OperateV2Command::Item{1, 0x010203040506, 2, 3, 4, 5, 6, 7, 8, text('i', 200)}),
         Device::Platform256,
         hex("FF 46") + kHead + hex("01 06 05 04 03 02 01 02 00 00 00 00 03 00 00 00 00 04 00 00 00 00 05 06 07 08") +
             repeated('i', 128)},
        {"FN correction receipt 2", make<GenerateFsCorrectionReceipt2Command>(kPassword, std::uint8_t(1), std::uint8_t(3), sums12, std::uint8_t(4)),
         Device::None, hex("FF 4A") + kHead + hex("01 03") + zeros(55) + hex("10 00 00 00 00 04")},
        {"registration report pads with spaces", make<GenerateKktReportCommand>(kPassword, std::string("1234"), text('9', 25), std::uint8_t(1), std::uint8_t(2)),
         Device::None, hex("FF 06") + kHead + hex("31 32 33 34") + repeated(' ', 8) + repeated('9', 20) + hex("01 02")},
        {"re-registration cuts the taxpayer number", make<GenerateNewKktReportCommand>(kPassword, text('7', 14), std::string("R"), std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)),
         Device::None, hex("FF 34") + kHead + repeated('7', 12) + hex("52") + repeated(' ', 19) + hex("01 02 03")},
        {"check marking code, no TLV", make<CheckMarkingItemCommand>(kPassword, std::uint8_t(1), std::uint8_t(0), std::vector<std::uint8_t>(31, 0x41), std::vector<std::uint8_t>()),
         Device::None, hex("FF 61") + kHead + hex("01 00 1F 00") + repeated('A', 31)},
        {"check marking code with TLV", make<CheckMarkingItemCommand>(kPassword, std::uint8_t(2), std::uint8_t(1), hex("41 42"), hex("0E 04 01 00 05")),
         Device::None, hex("FF 61") + kHead + hex("02 01 02 05 41 42 0E 04 01 00 05")},
        {"assign mark, flag clear", make<AssignMarkCommand>(kPassword, hex("41 42 43"), false), Device::None,
         hex("FF 67") + kHead + hex("03 41 42 43")},
        {"assign mark, flag set", make<AssignMarkCommand>(kPassword, hex("41 42 43"), true), Device::None,
         hex("FF 67") + kHead + hex("03 41 42 43 FF 00 00 00")},
        {"authorize", make<AuthorizeToFnCommand>(kPassword, auth), Device::None, hex("FF 66") + kHead + zeros(15) + hex("5A")},
        {"notification exchange state", make<GetMarkingItemsNotificationsExchangeStateCommand>(kPassword), Device::None, hex("FF 68") + kHead},
        {"accept marking code", make<AcceptOrDeclineMarkingCodeCommand>(kPassword, std::uint8_t(1)), Device::None, hex("FF 69") + kHead + hex("01")},
        {"marking check state", make<GetMarkingCheckStateCommand>(kPassword), Device::None, hex("FF 70") + kHead},
        {"begin notification loading", make<BeginMarkingCodeNotificationLoadingCommand>(kPassword), Device::None, hex("FF 71") + kHead},
        {"read notification block", make<ReadNotificationBlockCommand>(kPassword), Device::None, hex("FF 72") + kHead},
        {"confirm notification", make<ConfirmNotificationReadCommand>(kPassword, std::uint32_t(0x11223344), std::uint16_t(0xABCD)),
         Device::None, hex("FF 73") + kHead + hex("44 33 22 11 CD AB")},
        {"start KKT report", make<StartKktReportCommand>(kPassword, std::uint8_t(0)), Device::None, hex("FF 05") + kHead + hex("00")},
        {"reset FN state", make<ResetFsStateCommand>(kPassword, std::uint8_t(0x16)), Device::None, hex("FF 07") + kHead + hex("16")},
        {"find document", make<FindFiscalDocOnNumberCommand>(kPassword, std::uint32_t(5)), Device::None, hex("FF 0A") + kHead + hex("05 00 00 00")},
        {"document TLV", make<FsDocTLVWriteCommand>(kPassword, hex("EC 03 01 00 2A")), Device::None, hex("FF 0C") + kHead + hex("EC 03 01 00 2A")},
        {"operation TLV", make<FsOperationTLVWriteCommand>(kPassword, std::vector<std::uint8_t>()), Device::None, hex("FF 4D") + kHead},
        {"registration tag", make<FsGetRegTagCommand>(kPassword, std::uint8_t(1), std::uint16_t(1018)), Device::None, hex("FF 0E") + kHead + hex("01 FA 03")},
        {"correction receipt", make<GenerateFsCorrectionReceiptCommand>(kPassword, 1000ull, std::uint8_t(1)), Device::None,
         hex("FF 36") + kHead + hex("E8 03 00 00 00 01")},
        {"calculation report", make<GenerateFsCalculationReportCommand>(kPassword), Device::None, hex("FF 38") + kHead},
        {"document TLV request", make<FsDocTLVRequestCommand>(kPassword, std::uint32_t(0x0100)), Device::None, hex("FF 3A") + kHead + hex("00 01 00 00")},
        {"ticket request", make<FsTicketRequestCommand>(kPassword, std::uint32_t(1)), Device::None, hex("FF 3C") + kHead + hex("01 00 00 00")},
        {"fiscal results 2", make<GetFsFiscalResults2Command>(kPassword, std::uint8_t(2)), Device::None, hex("FF 4C") + kHead + hex("02")},
        {"free memory", make<GetFNFreeMemoryCommand>(kPassword), Device::None, hex("FF 63") + kHead},
        {"random sequence", make<GetFNRandomSequenceCommand>(kPassword), Device::None, hex("FF 65") + kHead},
        {"implementation", make<FSImplementationCommand>(kPassword), Device::None, hex("FF 74") + kHead},
        {"current document size", make<FSCurrentDocumentSizeCommand>(kPassword), Device::None, hex("FF 75") + kHead},
        {"buffer block", make<GetFsBufferBlockCommand>(kPassword, std::uint16_t(0x0203), std::uint8_t(0x80)), Device::None,
         hex("FF 31") + kHead + hex("03 02 80")},
        {"start writing buffer", make<StartWriteFsDataCommand>(kPassword, std::uint16_t(300)), Device::None, hex("FF 32") + kHead + hex("2C 01")},
        {"write buffer block keeps the caller's size byte", make<WriteFsDataCommand>(kPassword, std::uint16_t(1), std::uint8_t(9), hex("AA BB")),
         Device::None, hex("FF 33") + kHead + hex("01 00 09 AA BB")},

        // Printing, graphics and tables.
        {"bold line", make<PrintBoldLineCommand>(kPassword, std::string("abcde"), std::uint8_t(2)), Device::None,
         hex("12") + kHead + hex("02 61 62 63 64 65") + zeros(15)},
        {"basic line, empty, no device", make<PrintBasicLineCommand>(kPassword, std::string(), std::uint8_t(1)), Device::None,
         hex("17") + kHead + hex("01") + zeros(40)},
        {"basic line cut at 64", make<PrintBasicLineCommand>(kPassword, text('p', 80), std::uint8_t(1)), Device::Plain,
         hex("17") + kHead + hex("01") + repeated('p', 64)},
        {"basic line to the device's width", make<PrintBasicLineCommand>(kPassword, text('p', 300), std::uint8_t(1)),
         Device::Platform256, hex("17") + kHead + hex("01") + repeated('p', 250)},
        {"line with font", make<PrintBasicLineWithFontCommand>(kPassword, text('f', 300), std::uint8_t(1), std::uint8_t(3)),
         Device::Platform256, hex("2F") + kHead + hex("01 03") + repeated('f', 249)},
        {"document header title cut at 30", make<PrintDocumentHeaderCommand>(kPassword, text('h', 45), std::uint16_t(7)),
         Device::None, hex("18") + kHead + repeated('h', 30) + hex("07 00")},
        {"cut", make<CutCheckCommand>(kPassword, std::uint8_t(1)), Device::None, hex("25") + kHead + hex("01")},
        {"feed", make<FeedDocumentCommand>(kPassword, std::uint8_t(2), std::uint8_t(5)), Device::None, hex("29") + kHead + hex("02 05")},
        {"barcode", make<PrintBarcodeCommand>(kPassword, 0x0102030405ull), Device::None, hex("C2") + kHead + hex("05 04 03 02 01")},
        {"barcode line, no device", make<PrintBarcodeLineCommand>(kPassword, std::uint16_t(3), std::uint8_t(1), line),
         Device::None, hex("C5") + kHead + hex("03 00 01") + line},
        {"barcode line without advanced graphics", make<PrintBarcodeLineCommand>(kPassword, std::uint16_t(3), std::uint8_t(1), line),
         Device::NoAdvancedGraphics40, hex("C5") + kHead + hex("03 00") + line + zeros(30)},
        {"barcode line with advanced graphics", make<PrintBarcodeLineCommand>(kPassword, std::uint16_t(3), std::uint8_t(1), line),
         Device::AdvancedGraphics40, hex("C5") + kHead + hex("03 00 01") + line + zeros(30)},
        {"upload data", make<UploadDataCommand>(kPassword, std::uint8_t(0), std::uint8_t(127), hex("01 02")), Device::None,
         hex("DD") + kHead + hex("00 7F 01 02")},
        {"2D barcode", make<Print2DBarcodeCommand>(kPassword, std::uint8_t(3), std::uint16_t(0x0102), std::uint8_t(0), std::uint8_t(1), std::uint8_t(2), std::uint8_t(3), std::uint8_t(4), std::uint8_t(5), std::uint8_t(1)),
         Device::None, hex("DE") + kHead + hex("03 02 01 00 01 02 03 04 05 01")},
        {"print graphics 512", make<PrintGraphics512Command>(kPassword, std::uint16_t(1), std::uint16_t(0x0200), std::uint8_t(2), std::uint8_t(3), std::uint8_t(4)),
         Device::None, hex("4D") + kHead + hex("01 00 00 02 02 03 04")},
        {"load graphics 512", make<LoadGraphics512Command>(kPassword, std::uint8_t(2), std::uint16_t(1), std::uint16_t(1), std::uint8_t(0), hex("AA BB")),
         Device::None, hex("4E") + kHead + hex("02 01 00 01 00 00 AA BB")},
        {"print graphics ex, no device", make<PrintGraphicsExCommand>(kPassword, std::uint16_t(1), std::uint16_t(2), std::uint8_t(8)),
         Device::None, hex("C3") + kHead + hex("01 00 02 00 08")},
        {"print graphics ex without advanced graphics", make<PrintGraphicsExCommand>(kPassword, std::uint16_t(1), std::uint16_t(2), std::uint8_t(8)),
         Device::NoAdvancedGraphics40, hex("C3") + kHead + hex("01 00 02 00")},
        {"load graphics ex", make<LoadGraphicsExCommand>(kPassword, std::uint16_t(0x0102), hex("FF")), Device::None,
         hex("C4") + kHead + hex("02 01 FF")},
        {"write table number, 2 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint32_t(0x01020304), std::uint32_t(2)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 04 03")},
        {"write table number, 4 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint32_t(0x01020304), std::uint32_t(4)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 04 03 02 01")},
        {"write table number, 6 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint32_t(0x01020304), std::uint32_t(6)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 04 03 02 01 00 00")},
        {"write table number, 8 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint32_t(0x01020304), std::uint32_t(8)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 04 03 02 01 00 00 00 00")},
        {"write table number of 64 bits, 8 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint64_t(0x0807060504030201), std::uint32_t(8)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 01 02 03 04 05 06 07 08")},
        {"write table number of 64 bits, 10 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint64_t(0x0807060504030201), std::uint32_t(10)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 01 02 03 04 05 06 07 08 00 00")},
        {"write table number of 64 bits, 5 bytes", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint64_t(9999999999), std::uint32_t(5)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 FF E3 0B 54 02")},
        {"write table number, 1 byte", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::uint32_t(0x01020304), std::uint32_t(1)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 04")},
        {"write table text padded", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::string("abc"), std::uint32_t(5)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 61 62 63 00 00")},
        {"write table text cut", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(2), std::uint8_t(3), std::string("abcdefg"), std::uint32_t(5)),
         Device::None, hex("1E") + kHead + hex("01 02 00 03 61 62 63 64 65")},
        {"read table sends no kind or size", make<ReadTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(0x0102), std::uint8_t(3), std::uint8_t(1), std::uint32_t(4)),
         Device::None, hex("1F") + kHead + hex("01 02 01 03")},
        {"font parameters", make<ReadFontParametrsCommand>(kPassword, std::uint8_t(2)), Device::None, hex("26") + kHead + hex("02")},
        {"table structure", make<TableStructureCommand>(kPassword, std::uint8_t(17)), Device::None, hex("2D") + kHead + hex("11")},
        {"field structure", make<TableFieldStructureCommand>(kPassword, std::uint8_t(17), std::uint8_t(2)), Device::None,
         hex("2E") + kHead + hex("11 02")},

        // Device, registers and reports.
        {"dump request", make<DumpRequestCommand>(kPassword, std::uint8_t(1)), Device::None, hex("01") + kHead + hex("01")},
        {"exchange options", make<SetExchangeOptionsCommand>(kPassword, std::uint8_t(0), std::uint8_t(6), std::uint8_t(250)),
         Device::None, hex("14") + kHead + hex("00 06 FA")},
        {"get exchange options", make<GetExchangeOptionsCommand>(kPassword, std::uint8_t(2)), Device::None, hex("15") + kHead + hex("02")},
        {"test run", make<TestCommand>(kPassword, std::uint8_t(5)), Device::None, hex("19") + kHead + hex("05")},
        {"cash register 241", make<CashRegisterRequestCommand>(kPassword, std::uint16_t(241)), Device::None, hex("1A") + kHead + hex("F1")},
        {"cash register 255", make<CashRegisterRequestCommand>(kPassword, std::uint16_t(255)), Device::None, hex("1A") + kHead + hex("FF")},
        {"cash register 256", make<CashRegisterRequestCommand>(kPassword, std::uint16_t(256)), Device::None, hex("1A") + kHead + hex("00 01")},
        {"cash register 4096", make<CashRegisterRequestCommand>(kPassword, std::uint16_t(4096)), Device::None, hex("1A") + kHead + hex("00 10")},
        {"operation register", make<OperationRegisterRequestCommand>(kPassword, std::uint8_t(148)), Device::None, hex("1B") + kHead + hex("94")},
        {"point position", make<SetPointPositionCommand>(kPassword, std::uint8_t(1)), Device::None, hex("20") + kHead + hex("01")},
        {"time", make<TimeProgrammCommand>(kPassword, DeviceTime{14, 5, 9}), Device::None, hex("21") + kHead + hex("0E 05 09")},
        {"date", make<DateProgrammCommand>(kPassword, DeviceDate{31, 12, 23}), Device::None, hex("22") + kHead + hex("1F 0C 17")},
        {"date confirmation", make<DateConfirmationCommand>(kPassword, DeviceDate{1, 2, 3}), Device::None, hex("23") + kHead + hex("01 02 03")},
        {"cash drawer", make<OpenCashDrawerCommand>(kPassword, std::uint8_t(0)), Device::None, hex("28") + kHead + hex("00")},
        {"serial number cut to 8", make<SetSerialNumberCommand>(kPassword, std::string("1234567890")), Device::None,
         hex("60") + kHead + hex("31 32 33 34 35 36 37 38")},
        {"serial number padded to 8", make<SetSerialNumberCommand>(kPassword, std::string("123456")), Device::None,
         hex("60") + kHead + hex("31 32 33 34 35 36 00 00")},
        {"fiscal memory sums", make<GetFmRecordsSummCommand>(kPassword, std::uint8_t(1)), Device::None, hex("62") + kHead + hex("01")},
        {"fiscalization", make<FiscalizationCommand>(kPassword, std::uint32_t(0x0A0B0C0D), 0x0102030405ull, 0x060708090A0Bull),
         Device::None, hex("65") + kHead + hex("0D 0C 0B 0A 05 04 03 02 01 0B 0A 09 08 07 06")},
        {"report on dates", make<FiscalReportOnDateRangeCommand>(kPassword, std::uint8_t(1), DeviceDate{1, 1, 23}, DeviceDate{31, 12, 23}),
         Device::None, hex("66") + kHead + hex("01 01 01 17 1F 0C 17")},
        {"report on sessions", make<FiscalReportOnSessionRangeCommand>(kPassword, std::uint8_t(0), std::uint16_t(1), std::uint16_t(0x0102)),
         Device::None, hex("67") + kHead + hex("00 01 00 02 01")},
        {"fiscalization parameters", make<ReadFiscalizationParametrsCommand>(kPassword, std::uint8_t(1)), Device::None, hex("69") + kHead + hex("01")},
        {"service-centre password", make<SetNewSCPasswordCommand>(kPassword, std::uint32_t(0x11223344)), Device::None,
         hex("F3") + kHead + hex("44 33 22 11")},
        {"error description has no password", make<GetErrorDescriptionCommand>(std::uint8_t(0x33)), Device::None, hex("6B 33")},
        {"wide model query has no password", make<GetDeviceModelWideCommand>(std::uint8_t(1)), Device::None, hex("F7 01")},
    };
}

// Builds a new fake device on each call, so rows do not share any state.
FakeDeviceContext deviceFor(Device device) {
    switch (device) {
    case Device::Platform256: return FakeDeviceContext::withModel(kPlatformFlag, 256);
    // A value below 256 is treated as 254, so this device offers more room than it reports.
    case Device::Platform200: return FakeDeviceContext::withModel(kPlatformFlag, 200);
    // The same width and length as the device with advanced graphics. The missing flag is the one
    // difference, so what differs in the output comes from it.
    case Device::NoAdvancedGraphics40: return FakeDeviceContext::withModel(0, 256, 40);
    case Device::AdvancedGraphics40: return FakeDeviceContext::withModel(kAdvancedGraphicsFlag, 256, 40);
    // Serves Plain and also None, whose device is built but not handed to the command. The long
    // limit of 512 without the platform flag shows that the length is ignored then: the sale text
    // still stops at 100.
    default: return FakeDeviceContext::withModel(0, 512);
    }
}

TEST(RequestLayouts, EveryCommandWritesItsExactBytes) {
    // The vector returned by cases() lives until the loop ends, so each row can be used by
    // reference.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        FakeDeviceContext device = deviceFor(c.device);
        // The packet framing carries whatever the model takes; the byte framing's own cap
        // follows below.
        CommandContext context{CommandContext::kProtocolV2, &device};
        // For None the pointer itself is null. A context that exists but has no device is a
        // different input and has its own test further down.
        const CommandContext* given = c.device == Device::None ? nullptr : &context;
        auto command = c.make();
        // Validity is asked with the same context that is used for the bytes, since the text
        // widths depend on it.
        EXPECT_TRUE(command->isValid(given));
        EXPECT_EQ(command->toBytes(given), c.expected);
    }
}

TEST(RequestLayouts, OverTheByteFramingAWideRegistersTextsAreCutToTheFrame) {
    // A register that takes commands of 300 bytes: the packet framing carries the model's
    // width, the byte framing's one-byte length no more than 255 command bytes.
    struct WidthCase {
        const char* name;
        std::function<std::unique_ptr<BaseCommand>()> make;
        // The size of the whole command over the packet framing, equal to the 300 bytes the model
        // takes. Over the byte framing the test expects 255 for every row, so that number is not
        // stored here.
        std::size_t packetSize;
    };
    // Longer than the room in both framings, so the size of each command is set by the limit and
    // not by the text.
    const std::string longText = text('w', 400);
    // The bytes before the text differ from row to row: 20 for the sale, 31 for the closing, 6 for
    // the bold line and 7 for the line with font. At 300 bytes this leaves 280, 269, 294 and 293
    // bytes of text, and at 255 it leaves 235, 224, 249 and 248. The total must come out the same
    // in spite of that.
    const WidthCase widthCases[] = {
        {"sale", make<SaleCommand>(kPassword, 0ull, 0ull, std::uint8_t(1), kTaxes, longText), 300},
        {"close receipt", make<CloseCheckCommand>(kPassword, std::array<std::uint64_t, 4>{}, std::uint16_t(0), kTaxes, longText), 300},
        {"bold line", make<PrintBoldLineCommand>(kPassword, longText, std::uint8_t(2)), 300},
        {"line with font", make<PrintBasicLineWithFontCommand>(kPassword, longText, std::uint8_t(1), std::uint8_t(3)), 300},
    };
    FakeDeviceContext device = FakeDeviceContext::withModel(kPlatformFlag, 300);
    for (const WidthCase& c : widthCases) {
        SCOPED_TRACE(c.name);
        const auto command = c.make();
        // Both contexts point to the same device and differ in the protocol alone, so a difference
        // in size comes from the framing.
        const CommandContext packets{CommandContext::kProtocolV2, &device};
        const CommandContext bytes{CommandContext::kProtocolV1, &device};
        EXPECT_EQ(command->toBytes(&packets).size(), c.packetSize);
        EXPECT_EQ(command->toBytes(&bytes).size(), 255u);
        // The cut happens while the command is written, so a text that is too long for the frame
        // does not make the command invalid.
        EXPECT_TRUE(command->isValid(&bytes));
    }
    // A narrow register's width already fits the frame and stays what it was.
    FakeDeviceContext narrow = FakeDeviceContext::withModel(kPlatformFlag, 200);
    const CommandContext bytes{CommandContext::kProtocolV1, &narrow};
    // The reported 200 counts as 254, which is already below the frame's 255. The sale then has
    // 234 bytes of text behind its first 20.
    EXPECT_EQ(SaleCommand(kPassword, 0, 0, 1, kTaxes, longText).toBytes(&bytes).size(), 254u);
}

TEST(RequestLayouts, AContextWithoutDeviceTakesTheFixedWidths) {
    // The context is there but its device is null, so a serializer has to check both pointers
    // before it asks for the model's properties.
    CommandContext context{CommandContext::kProtocolV2, nullptr};
    SaleCommand sale(kPassword, 0, 0, 0, kTaxes, text('a', 150));
    // The 20 bytes are the code, four of password, two amounts of five, one single byte and four
    // of taxes. The text is then cut at 100, as with no context at all.
    EXPECT_EQ(sale.toBytes(&context).size(), 20u + 100u);
    PrintBasicLineCommand line(kPassword, text('a', 150), 0);
    // The code, the password and one byte make 6, and this command's fixed text width is 64.
    EXPECT_EQ(line.toBytes(&context).size(), 6u + 64u);
}

TEST(RequestLayouts, ARegisterWithoutRoomForTheMinimumTextGetsNoCommand) {
    // 254 bytes less 20 already written leaves 234, enough; a stream that already holds more
    // leaves less than the 40-byte minimum.
    FakeDeviceContext device = FakeDeviceContext::withModel(kPlatformFlag, 0);
    CommandContext context{CommandContext::kProtocolV1, &device};
    // The stream begins at the end of these 220 bytes. The sale adds 20 before its text, so 254 -
    // 240 = 14 bytes are left where at least 40 are needed.
    std::vector<std::uint8_t> prefilled(220, 0);
    ByteStream stream(prefilled);
    SaleCommand sale(kPassword, 0, 0, 0, kTaxes, "x");
    // The text "x" would fit into 14 bytes. The refusal comes from the minimum width of the field,
    // not from the length of the text.
    EXPECT_THROW(sale.serialize(stream, &context), OutOfRangeException);
}

TEST(RequestLayouts, AmountsThatDoNotFitTheirBytesAreRefused) {
    // This is 2 to the power 40, one more than five bytes can hold. The constructor itself throws,
    // so a command with a cut amount does not come into being.
    EXPECT_THROW(SaleCommand(kPassword, 0x10000000000ull, 0, 0, kTaxes, ""), OutOfRangeException);
    EXPECT_THROW(CashInCommand(kPassword, 0x10000000000ull), OutOfRangeException);
    // The first number of an item has six bytes, so its limit is one below 2 to the power 48. The
    // members not named in the braces are zero or empty.
    EXPECT_THROW(OperateV2Command(kPassword, OperateV2Command::Item{0, 0x1000000000000ull}), OutOfRangeException);
    EXPECT_THROW(FiscalizationCommand(kPassword, 0, 0, 0x1000000000000ull), OutOfRangeException);
    try {
        // The oversize value is the last of four, which shows that the check does not stop at the
        // first payment.
        CloseCheckCommand(kPassword, {0, 0, 0, 0x10000000000ull}, 0, kTaxes, "");
        FAIL() << "an oversize payment was accepted";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    // The largest values that fit go out whole.
    EXPECT_NO_THROW(OperateV2Command(kPassword, OperateV2Command::Item{0, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFull}));
}

TEST(RequestLayouts, OneByteLengthsThatDoNotFitMakeTheCommandInvalid) {
    struct LengthCase {
        // Lengths of the marking code and of the TLV data. They are varied separately, because
        // each has its own length byte in the request.
        std::size_t code;
        std::size_t tlv;
        bool valid;
    };
    // One byte can announce 255 at most, and a length of 256 would be written as 0. The rows stand
    // right on both sides of that border for each of the two lengths, and the last one exceeds
    // both.
    for (const LengthCase& c : {LengthCase{0, 0, true}, LengthCase{255, 0, true}, LengthCase{0, 255, true},
                                LengthCase{256, 0, false}, LengthCase{0, 256, false}, LengthCase{1000, 1000, false}}) {
        SCOPED_TRACE(::testing::Message() << c.code << "/" << c.tlv);
        // Unlike an oversize amount, an oversize array is accepted by the constructor and reported
        // by isValid, so a caller has to ask before sending.
        CheckMarkingItemCommand check(kPassword, 1, 0, std::vector<std::uint8_t>(c.code, 0x30),
                                      std::vector<std::uint8_t>(c.tlv, 0x31));
        EXPECT_EQ(check.isValid(nullptr), c.valid);
        // The second command has no TLV data, so rows that vary it would not test anything there.
        if (c.tlv == 0) {
            AssignMarkCommand assign(kPassword, std::vector<std::uint8_t>(c.code, 0x30), false);
            EXPECT_EQ(assign.isValid(nullptr), c.valid);
        }
    }
    CheckMarkingItemCommand longest(kPassword, 1, 0, std::vector<std::uint8_t>(255, 0x30), std::vector<std::uint8_t>(255, 0x31));
    auto bytes = longest.toBytes(nullptr);
    // Six bytes of code and password, two single bytes with two lengths, and 255 + 255 bytes of
    // data. The test stops on a wrong size, since the checks below index into the result.
    ASSERT_EQ(bytes.size(), 6u + 4u + 510u);
    // Bytes 6 and 7 hold the values 1 and 0 from the constructor, so the two lengths stand at 8
    // and 9, ahead of both data arrays.
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_EQ(bytes[9], 0xFF);
}

TEST(RequestLayouts, UploadDataValidity) {
    // The block number of 127 and the data size of 64 are both the largest accepted. The next two
    // lines exceed one of them at a time, so each limit is tested alone.
    EXPECT_TRUE(UploadDataCommand(kPassword, 0, 127, std::vector<std::uint8_t>(64)).isValid(nullptr));
    EXPECT_FALSE(UploadDataCommand(kPassword, 0, 128, std::vector<std::uint8_t>(64)).isValid(nullptr));
    EXPECT_FALSE(UploadDataCommand(kPassword, 0, 0, std::vector<std::uint8_t>(65)).isValid(nullptr));
    // There is no lower limit on the data: an empty block is valid.
    EXPECT_TRUE(UploadDataCommand(kPassword, 0, 0, {}).isValid(nullptr));
}

TEST(RequestLayouts, ProtocolRiderCarriesTheCallersBytes) {
    // The first byte FF announces a code of two bytes, so the code here is 0xFF45. The plain
    // command below starts with another byte and has the one-byte code 0x10.
    std::vector<std::uint8_t> extended = hex("FF 45") + zeros(20);
    ProtocolRiderCommand rider(extended.data(), extended.size());
    EXPECT_EQ(rider.code(), 0xFF45);
    // The bytes come out just as they went in. The password is already among them, so nothing may
    // be added or put in front.
    EXPECT_EQ(rider.toBytes(nullptr), extended);

    std::vector<std::uint8_t> status = hex("10 1E 00 00 00");
    ProtocolRiderCommand plain(status.data(), status.size());
    EXPECT_EQ(plain.code(), 0x10);
    EXPECT_EQ(plain.toBytes(nullptr), status);

    // The password after the code is secret in the trace; a command without one has nothing
    // secret (a command cut short inside its password: ProtocolRiderMarksThePasswordPlaceSecret).
    struct Secret {
        const char* command;
        std::size_t offset;  // 0: none
    };
    // The offset equals the length of the code, 1 or 2, so 0 is free to mean that nothing is
    // marked. The request with code 6B has five bytes behind it, and still none is secret, because
    // that command takes no password.
    for (const auto& c : {Secret{"10 1E 00 00 00", 1}, Secret{"FF 45 1E 00 00 00 07", 2}, Secret{"FC", 0},
                          Secret{"6B 01 02 03 04 05", 0}}) {
        SCOPED_TRACE(c.command);
        const std::vector<std::uint8_t> bytes = hex(c.command);
        std::vector<std::uint8_t> out;
        // The command is written to a stream made here instead of through toBytes, because the
        // secret ranges are kept by the stream and are not part of the returned bytes.
        ByteStream stream(out);
        ProtocolRiderCommand(bytes.data(), bytes.size()).serialize(stream, nullptr);
        EXPECT_EQ(out, bytes);
        if (c.offset == 0) {
            EXPECT_TRUE(stream.secretRanges().empty());
        } else {
            // A list of another length ends the test here, before its first entry is read.
            ASSERT_EQ(stream.secretRanges().size(), 1U);
            EXPECT_EQ(stream.secretRanges()[0].offset, c.offset);
            EXPECT_EQ(stream.secretRanges()[0].size, 4U);
        }
    }

    // FF promises a second code byte that does not come. With size 1 the code is incomplete, and
    // with size 0 there is none at all, whether or not the pointer is null. All three inputs are
    // refused with 126.
    const std::uint8_t lone = 0xFF;
    for (auto [data, size] : {std::pair<const std::uint8_t*, std::size_t>{&lone, 1}, {&lone, 0}, {nullptr, 0}}) {
        try {
            ProtocolRiderCommand bad(data, size);
            FAIL() << "accepted " << size << " bytes";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 126);
        }
    }
}

// A raw command's password is wherever the register keeps one, the four bytes after the code;
// a command cut short has fewer to hide, and one that takes no password hides nothing.
TEST(RequestLayouts, ProtocolRiderMarksThePasswordPlaceSecret) {
    struct Case {
        const char* bytes;
        std::uint32_t offset;
        // The number of password bytes really present, at most four. "11 1E 00" has two bytes
        // behind its code, so 2 are marked, and "FF 01 1E" has 1. With more than four bytes behind
        // the code, as after 13, the fifth and later ones stay open.
        std::uint32_t size;
    };
    for (const auto& c : {Case{"10 1E 00 00 00", 1, 4}, Case{"FF 01 1E 00 00 00 AA", 2, 4},
                          Case{"11 1E 00", 1, 2}, Case{"FF 01 1E", 2, 1},
                          Case{"13 01 02 03 04 05 06", 1, 4}}) {
        const auto bytes = hex(c.bytes);
        ProtocolRiderCommand rider(bytes.data(), bytes.size());
        std::vector<std::uint8_t> out;
        // A new stream for each row, so that ranges from an earlier command are not counted with
        // this one.
        ByteStream stream(out);
        rider.serialize(stream, nullptr);
        EXPECT_EQ(out, bytes) << c.bytes;
        // One range is expected even when the password is incomplete. Checking the count first
        // keeps the index below within the list.
        ASSERT_EQ(stream.secretRanges().size(), 1U) << c.bytes;
        EXPECT_EQ(stream.secretRanges()[0].offset, c.offset) << c.bytes;
        EXPECT_EQ(stream.secretRanges()[0].size, c.size) << c.bytes;
    }
    // In 13 and FF 01 the bytes end with the code, so there is nothing left to mark. FE marks
    // nothing either way: it stands here alone and with five bytes behind it.
    for (const char* bare : {"13", "FF 01", "FE", "FE 0F 02 00 00 00"}) {
        const auto bytes = hex(bare);
        ProtocolRiderCommand rider(bytes.data(), bytes.size());
        std::vector<std::uint8_t> out;
        ByteStream stream(out);
        rider.serialize(stream, nullptr);
        EXPECT_EQ(out, bytes) << bare;
        EXPECT_TRUE(stream.secretRanges().empty()) << bare;
    }
}

TEST(RequestLayouts, BadInputSurvives) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseCommand>()> make;
        Device device;
        std::size_t size;         // of the whole request
        std::size_t checkedFrom;  // where `tail` starts
        // The bytes expected from checkedFrom on. For large requests this is just the last data
        // byte, which together with the size shows that the data was carried to its end.
        std::vector<std::uint8_t> tail;
    };
    // Wider than the 40 of the device used with it, so the line has to go out at its own length of
    // 60.
    const std::vector<std::uint8_t> wideLine(60, 0xF0);
    // The sizes are written as sums so that their parts can be followed. The leading 5 is a
    // one-byte code with the password, and the 6 is a two-byte code with the password. The item
    // request, for example, is 6 + 26: one byte, a six-byte number, three of five bytes, four
    // single bytes and an empty text. In the widest table field, 9 bytes come before the value,
    // and "x" is followed by 254 zeros.
    const Case cases[] = {
        // Graphics data far beyond any frame goes into the record whole; the framing refuses
        // what it cannot carry.
        {"graphics 512 of 70000 bytes", make<LoadGraphics512Command>(kPassword, std::uint8_t(64), std::uint16_t(0), std::uint16_t(1000), std::uint8_t(0), std::vector<std::uint8_t>(70000, 0x55)),
         Device::None, 5 + 6 + 70000, 5 + 6 + 69999, hex("55")},
        {"graphics ex of 300 bytes", make<LoadGraphicsExCommand>(kPassword, std::uint16_t(1), std::vector<std::uint8_t>(300, 0x66)),
         Device::None, 5 + 2 + 300, 5 + 2 + 299, hex("66")},
        {"empty graphics line", make<LoadGraphicsExCommand>(kPassword, std::uint16_t(1), std::vector<std::uint8_t>()),
         Device::None, 7, 5, hex("01 00")},
        {"barcode line wider than the register's is neither cut nor padded", make<PrintBarcodeLineCommand>(kPassword, std::uint16_t(1), std::uint8_t(0), wideLine),
         Device::NoAdvancedGraphics40, 5 + 2 + 60, 5 + 2 + 59, hex("F0")},
        {"empty barcode line is all padding", make<PrintBarcodeLineCommand>(kPassword, std::uint16_t(1), std::uint8_t(0), std::vector<std::uint8_t>()),
         Device::NoAdvancedGraphics40, 5 + 2 + 40, 5 + 2, zeros(40)},
        {"empty buffer block", make<WriteFsDataCommand>(kPassword, std::uint16_t(0), std::uint8_t(0), std::vector<std::uint8_t>()),
         Device::None, 6 + 3, 6, hex("00 00 00")},
        {"largest 5-byte amount", make<CashInCommand>(kPassword, 0xFFFFFFFFFFull), Device::None, 10, 5, hex("FF FF FF FF FF")},
        {"zero amount", make<CashOutCommand>(kPassword, 0ull), Device::None, 10, 5, zeros(5)},
        {"largest 6-byte quantity", make<OperateV2Command>(kPassword, OperateV2Command::Item{0, 0xFFFFFFFFFFFFull, 0xFFFFFFFFFFull, 0, 0, 0, 0, 0, 0, {}}),
         Device::None, 6 + 26, 6, hex("00 FF FF FF FF FF FF FF FF FF FF FF")},
        {"largest fiscalization numbers", make<FiscalizationCommand>(kPassword, std::uint32_t(0), 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull),
         Device::None, 5 + 15, 9, repeated(char(0xFF), 11)},
        {"widest table field", make<WriteTableCommand>(kPassword, std::uint8_t(1), std::uint16_t(1), std::uint8_t(1), std::string("x"), std::uint32_t(255)),
         Device::None, 9 + 255, 9, hex("78") + zeros(254)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDeviceContext device = deviceFor(c.device);
        CommandContext context{CommandContext::kProtocolV2, &device};
        const CommandContext* given = c.device == Device::None ? nullptr : &context;
        // The command is a temporary and is gone after this line, so the bytes are kept in a
        // vector of their own.
        const auto bytes = c.make()->toBytes(given);
        // Has to hold before the next line, whose iterators run from checkedFrom to the end of the
        // tail and must stay inside the vector.
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + c.checkedFrom, bytes.begin() + c.checkedFrom + c.tail.size()), c.tail);
    }
}

TEST(RequestLayouts, TableFieldLargerThanARegisterDescribesIsNeverSent) {
    // The first size is one more than a byte can hold. In 256 and 0x10000 the lowest byte is zero,
    // so a check made after narrowing the size to one byte would miss them. The last would ask for
    // a field of about 4 GB if padding began before the check.
    for (std::uint32_t size : {256u, 0x10000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        WriteTableCommand text(kPassword, 1, 1, 1, std::string("x"), size);
        // The same sizes are tried with a number as well as a text, since the two are turned into
        // field bytes in different ways.
        WriteTableCommand number(kPassword, 1, 1, 1, std::uint32_t(7), size);
        EXPECT_FALSE(text.isValid(nullptr));
        EXPECT_FALSE(number.isValid(nullptr));
        try {
            // Serializing refuses the field by itself with code 51, so a caller who did not ask
            // isValid gets an exception and no bytes.
            text.toBytes(nullptr);
            FAIL() << "an oversize field was serialized";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 51);
        }
    }
    // The limit is an upper one. A field of size 0 is accepted as valid, even with a number to
    // write.
    EXPECT_TRUE(WriteTableCommand(kPassword, 1, 1, 1, std::uint32_t(7), 0).isValid(nullptr));
}

}  // namespace
}  // namespace orvanta
