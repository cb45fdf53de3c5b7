// Fiscal-storage and marking-code methods: each row's request bytes and decoded answer.
#include "tests/device/facade/register_link.hpp"

using namespace orvanta;
using namespace orvanta::test;

namespace {

using PlainMethod = BaseResponse (NativeFiscalPrinter::*)();

// Sixteen digits fill the serial number's field exactly, so it needs no padding.
const std::string kFsSerial = textHex("9999078900001234");
// Ten digits in a twelve-byte field, with two spaces after them. The decoded value is expected
// without the spaces.
const std::string kInn = textHex("7701234567", 12, ' ');
// Sixteen digits in a twenty-byte field, again filled up with spaces.
const std::string kRnm = textHex("0000000001012345", 20, ' ');
// 31.12.23 14:05
constexpr const char* kDateTime = "17 0C 1F 0E 05";
// The same five bytes as kDateTime in decoded form, year first: 0x17 is 23, 0x0C is 12, 0x1F is
// 31, 0x0E is 14 and 0x05 is 5.
const FsDateTime kFsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05};
// Document 7, fiscal sign 0x12345678.
constexpr const char* kDocumentAndSign = "07 00 00 00  78 56 34 12";
// The short form of a registration's results.
const std::string kFiscalResults = std::string(kDateTime) + kInn + kRnm + " 01 00 04 " + kDocumentAndSign;

// Checks the answer built in kFiscalResults, and serves both methods that read it. Keep the two in
// step: a byte changed there needs its expectation changed here.
void expectFiscalResults(const FsFiscalResultsResponse& answer) {
    EXPECT_EQ(answer.result, 0);
    // The answer ends after the fiscal sign, and an answer of that length has to be recognised as
    // the short form.
    EXPECT_FALSE(answer.longForm);
    EXPECT_EQ(answer.dateTime, kFsDateTime);
    // The padding spaces from the wire are gone from both texts.
    EXPECT_EQ(answer.inn, "7701234567");
    EXPECT_EQ(answer.registrationNumber, "0000000001012345");
    EXPECT_EQ(answer.taxSystems, 1);
    EXPECT_EQ(answer.registrationReasonCode, 4);
    EXPECT_EQ(answer.documentNumber, 7u);
    // Numbers travel low byte first, so 78 56 34 12 reads as 0x12345678.
    EXPECT_EQ(answer.fiscalSign, 0x12345678u);
}

// Builds one row per call: a unique name, the request expected on the wire, the answer to feed
// back, and a lambda that makes the call and checks what was decoded. An answer starts with the
// two-byte command code and a zero result.
std::vector<MethodRow> fsRows() {
    std::vector<MethodRow> rows;
    // These methods take no arguments and return no data beyond the result, so one loop can build
    // their rows from the name and the code.
    const std::tuple<const char*, const char*, PlainMethod> plain[] = {
        {"cancelFsDocument", "FF 08", &NativeFiscalPrinter::cancelFsDocument},
        {"startFsCorrectionReceipt", "FF 35", &NativeFiscalPrinter::startFsCorrectionReceipt},
        {"startFsCalculationReport", "FF 37", &NativeFiscalPrinter::startFsCalculationReport},
        {"startCloseFsFiscalMode", "FF 3D", &NativeFiscalPrinter::startCloseFsFiscalMode},
        {"startOpenSession", "FF 41", &NativeFiscalPrinter::startOpenSession},
        {"startCloseSession", "FF 42", &NativeFiscalPrinter::startCloseSession}};
    for (const auto& [name, code, method] : plain) {
        // The method pointer is captured by value because the row outlives the local table it
        // comes from. The answer is just the code followed by a zero result.
        rows.push_back({name, withPassword(code), std::string(code) + " 00", [method](NativeFiscalPrinter& p) {
                            EXPECT_EQ((p.*method)().result, 0);
                        }});
    }

    rows.push_back({"getFsStatus", withPassword("FF 01"), "FF 01 00  03 01 00 01 08 " + std::string(kDateTime) + kFsSerial + " 2A 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFsStatus();
                        EXPECT_EQ(answer.result, 0);
                        // The two command bytes are joined high byte first, unlike the numbers in
                        // the data: FF 01 becomes 0xFF01.
                        EXPECT_EQ(answer.command, 0xFF01);
                        EXPECT_EQ(answer.lifePhase, 3);
                        EXPECT_EQ(answer.currentDocument, 1);
                        EXPECT_EQ(answer.sessionState, 1);
                        EXPECT_EQ(answer.warningFlags, 8);
                        EXPECT_EQ(answer.dateTime, kFsDateTime);
                        EXPECT_EQ(answer.serialNumber, "9999078900001234");
                        // 2A 00 00 00 is 42, a four-byte number low byte first.
                        EXPECT_EQ(answer.documentNumber, 42u);
                    }});
    // Fourteen digits in a sixteen-byte field show that the serial number is trimmed here too.
    rows.push_back({"getFsNumber", withPassword("FF 02"), "FF 02 00 " + textHex("99990789000012", 16, ' '),
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.getFsNumber().serialNumber, "99990789000012"); }});
    // The date is three bytes, year first: 1B 0C 1F is 27, 12, 31. The next two bytes are separate
    // counts, 1D for 29 and 01 for 1.
    rows.push_back({"getFsDuration", withPassword("FF 03"), "FF 03 00 1B 0C 1F 1D 01", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFsDuration();
                        EXPECT_EQ(answer.validUntil, (FsDate{27, 12, 31}));
                        EXPECT_EQ(answer.freeRegistrations, 29);
                        EXPECT_EQ(answer.registrationsMade, 1);
                    }});
    rows.push_back({"getFsVersionInfo", withPassword("FF 04"), "FF 04 00 " + textHex("fn v 2.13", 16, ' ') + " 01",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFsVersionInfo();
                        // The version is not trimmed, unlike the serial and registration numbers.
                        // Nine characters keep their seven spaces, to the full width of sixteen.
                        EXPECT_EQ(answer.softVersion, "fn v 2.13       ");
                        EXPECT_EQ(answer.softType, 1);
                    }});
    rows.push_back({"startKktReport", withPassword("FF 05", "01"), "FF 05 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.startKktReport(1).result, 0); }});
    // The caller passes both numbers without padding, and the request must carry them filled with
    // spaces to 12 and 20 bytes. The last two arguments follow as single bytes.
    rows.push_back({"generateKktReport", withPassword("FF 06", kInn + kRnm + " 01 02"),
                    std::string("FF 06 00 ") + kDocumentAndSign, [](NativeFiscalPrinter& p) {
                        const auto answer = p.generateKktReport("7701234567", "0000000001012345", 1, 2);
                        EXPECT_EQ(answer.documentNumber, 7u);
                        EXPECT_EQ(answer.fiscalSign, 0x12345678u);
                    }});
    rows.push_back({"resetFsState", withPassword("FF 07", "00"), "FF 07 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.resetFsState(0).result, 0); }});
    rows.push_back({"getFsFiscalResults", withPassword("FF 09"), "FF 09 00 " + kFiscalResults,
                    [](NativeFiscalPrinter& p) { expectFiscalResults(p.getFsFiscalResults()); }});
    // The argument travels as one byte, and the answer has the same layout as that of FF 09, so
    // the same check is used.
    rows.push_back({"getFsFiscalResults2", withPassword("FF 4C", "02"), "FF 4C 00 " + kFiscalResults,
                    [](NativeFiscalPrinter& p) { expectFiscalResults(p.getFsFiscalResults2(2)); }});
    // The document number goes out as four bytes. In the answer the type and the ticket flag come
    // before the date, and the session number, 05 00, comes last as two bytes.
    rows.push_back({"findFiscalDocOnNumber", withPassword("FF 0A", "07 00 00 00"),
                    "FF 0A 00 02 01 " + std::string(kDateTime) + " " + kDocumentAndSign + " 05 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.findFiscalDocOnNumber(7);
                        EXPECT_EQ(answer.documentType, 2);
                        EXPECT_EQ(answer.ofdTicketReceived, 1);
                        EXPECT_EQ(answer.dateTime, kFsDateTime);
                        EXPECT_EQ(answer.documentNumber, 7u);
                        EXPECT_EQ(answer.fiscalSign, 0x12345678u);
                        EXPECT_EQ(answer.sessionNumber, 5);
                    }});
    // The argument is a finished block: tag 23 04, which is 1059, length 02 00, then two bytes of
    // value. It goes out unchanged, with no extra length in front.
    rows.push_back({"fsDocTLVWrite", withPassword("FF 0C", "23 04 02 00 01 02"), "FF 0C 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.fsDocTLVWrite({0x23, 0x04, 0x02, 0x00, 0x01, 0x02}).result, 0); }});
    // The same block under another command code, which tells the two write methods apart.
    rows.push_back({"fsOperationTLVWrite", withPassword("FF 4D", "23 04 02 00 01 02"), "FF 4D 00",
                    [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.fsOperationTLVWrite({0x23, 0x04, 0x02, 0x00, 0x01, 0x02}).result, 0);
                    }});
    // The tag 1018 is 0x03FA and goes out as FA 03, after the first argument's single byte. The
    // block in the answer is returned whole, with its tag and length.
    rows.push_back({"fsGetRegTag", withPassword("FF 0E", "01 FA 03"), "FF 0E 00 FA 03 02 00 31 32",
                    [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.fsGetRegTag(1, 1018).tlv, (Bytes{0xFA, 0x03, 0x02, 0x00, 0x31, 0x32}));
                    }});
    // The length takes two bytes, 00 01 for 256, and the block size takes one, 0x80 for 128.
    // Reading the length high byte first would give 1.
    rows.push_back({"getFsBufferData", withPassword("FF 30"), "FF 30 00 00 01 80", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFsBufferData();
                        EXPECT_EQ(answer.dataLength, 256);
                        EXPECT_EQ(answer.blockSize, 128);
                    }});
    // The offset 0x10 takes two bytes and the size one. Whatever follows the result in the answer
    // is the block's data.
    rows.push_back({"getFsBufferBlock", withPassword("FF 31", "10 00 04"), "FF 31 00 DE AD BE EF",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFsBufferBlock(0x10, 4);
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.data, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
                    }});
    // 300 is 0x012C and is sent as 2C 01. The answer has one byte, 0x80, for a block of 128; read
    // as a signed byte it would come out negative.
    rows.push_back({"startWriteFsData", withPassword("FF 32", "2C 01"), "FF 32 00 80",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.startWriteFsData(300).blockSize, 128); }});
    // The offset 0x0100 goes out as 00 01. The size byte is the argument as given: 200 is sent as
    // C8 although three data bytes follow, so the method does not work it out from the data.
    rows.push_back({"writeFsData", withPassword("FF 33", "00 01 C8 01 02 03"), "FF 33 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.writeFsData(0x0100, 200, {1, 2, 3}).result, 0); }});
    // The same fields as generateKktReport with one more byte at the end, the fifth argument.
    rows.push_back({"generateNewKktReport", withPassword("FF 34", kInn + kRnm + " 01 02 04"),
                    std::string("FF 34 00 ") + kDocumentAndSign, [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.generateNewKktReport("7701234567", "0000000001012345", 1, 2, 4).documentNumber, 7u);
                    }});
    // The sum is five bytes, 1000 being 0x03E8 and so E8 03 00 00 00, and the second argument
    // follows as one byte. The answer puts a two-byte receipt number before the document number.
    rows.push_back({"generateFsCorrectionReceipt", withPassword("FF 36", "E8 03 00 00 00 01"),
                    std::string("FF 36 00 01 00 ") + kDocumentAndSign, [](NativeFiscalPrinter& p) {
                        const auto answer = p.generateFsCorrectionReceipt(amount(1000), 1);
                        EXPECT_EQ(answer.receiptNumber, 1);
                        EXPECT_EQ(answer.documentNumber, 7u);
                        EXPECT_EQ(answer.fiscalSign, 0x12345678u);
                    }});
    rows.push_back({"generateFsCorrectionReceipt2",
                    withPassword("FF 4A", "00 01  E8 03 00 00 00" + zerosHex(50) + " 0A 00 00 00 00 01"),
                    std::string("FF 4A 00 02 00 ") + kDocumentAndSign, [](NativeFiscalPrinter& p) {
                        std::array<Amount5, 12> sums{};
                        // Only the first and the last sum are set, so a sum that is dropped, added
                        // or out of order moves a non-zero byte and the request no longer matches.
                        sums[0] = amount(1000);
                        sums[11] = amount(10);
                        const auto answer = p.generateFsCorrectionReceipt2(0, 1, sums, 1);
                        EXPECT_EQ(answer.receiptNumber, 2);
                        EXPECT_EQ(answer.fiscalSign, 0x12345678u);
                    }});
    // After the number and the sign come a four-byte count and a date of three bytes, without a
    // time.
    rows.push_back({"generateFsCalculationReport", withPassword("FF 38"),
                    std::string("FF 38 00 ") + kDocumentAndSign + " 02 00 00 00 17 0C 1F", [](NativeFiscalPrinter& p) {
                        const auto answer = p.generateFsCalculationReport();
                        EXPECT_EQ(answer.documentNumber, 7u);
                        EXPECT_EQ(answer.unconfirmedCount, 2u);
                        EXPECT_EQ(answer.firstUnconfirmedDate, (FsDate{23, 12, 31}));
                    }});
    // The message count 02 00 takes two bytes and the first document's number 05 00 00 00 takes
    // four, with the five-byte date and time at the end.
    rows.push_back({"getInfoExchangeStatus", withPassword("FF 39"), "FF 39 00 01 00 02 00 05 00 00 00 " + std::string(kDateTime),
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getInfoExchangeStatus();
                        EXPECT_EQ(answer.exchangeStatus, 1);
                        EXPECT_EQ(answer.messageCount, 2);
                        EXPECT_EQ(answer.firstDocumentNumber, 5u);
                        EXPECT_EQ(answer.firstDocumentDateTime, kFsDateTime);
                    }});
    // The announced length is the last two bytes, 20 00, which is 32. A caller can compare it with
    // the total size of the blocks it then reads.
    rows.push_back({"fsDocTLVRequest", withPassword("FF 3A", "05 00 00 00"), "FF 3A 00 03 00 20 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.fsDocTLVRequest(5);
                        EXPECT_EQ(answer.documentType, 3);
                        EXPECT_EQ(answer.dataLength, 32);
                    }});
    // The block is expected with its four header bytes, the form fsDocTLVWrite takes.
    rows.push_back({"fsDocTLVRead", withPassword("FF 3B"), "FF 3B 00 23 04 02 00 01 02", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.fsDocTLVRead().tlv, (Bytes{0x23, 0x04, 0x02, 0x00, 0x01, 0x02}));
                    }});
    // The eighteen letters from A to R stand in for the sign. Checking the first and the last
    // shows that the field starts and ends in the right place, and the document number after it
    // would be wrong if the width were.
    rows.push_back({"fsTicketRequest", withPassword("FF 3C", "05 00 00 00"),
                    "FF 3C 00 " + std::string(kDateTime) + " " + textHex("ABCDEFGHIJKLMNOPQR") + " 05 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.fsTicketRequest(5);
                        EXPECT_EQ(answer.dateTime, kFsDateTime);
                        EXPECT_EQ(answer.ofdFiscalSign[0], 'A');
                        EXPECT_EQ(answer.ofdFiscalSign[17], 'R');
                        EXPECT_EQ(answer.documentNumber, 5u);
                    }});
    // This answer starts with an operator number, 1E for 30, before its data. Two four-byte
    // numbers follow, and 44 33 22 11 has four different bytes, so a wrong byte order would show.
    rows.push_back({"closeFsFiscalMode", withPassword("FF 3E"), "FF 3E 00 1E 0A 00 00 00 44 33 22 11",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.closeFsFiscalMode();
                        EXPECT_EQ(answer.operatorNumber, 30);
                        EXPECT_EQ(answer.numbers, (std::array<std::uint32_t, 2>{10, 0x11223344}));
                    }});
    rows.push_back({"getFdWithoutTicketCount", withPassword("FF 3F"), "FF 3F 00 03 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.getFdWithoutTicketCount().count, 3); }});
    // One byte of state, then two numbers of two bytes each.
    rows.push_back({"getSessionParametrs", withPassword("FF 40"), "FF 40 00 01 07 00 03 00", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getSessionParametrs();
                        EXPECT_EQ(answer.sessionState, 1);
                        EXPECT_EQ(answer.sessionNumber, 7);
                        EXPECT_EQ(answer.receiptNumber, 3);
                    }});
    rows.push_back({"closeFsCheckEx",
                    // "Спасибо"
                    withPassword("FF 45", "E8 03 00 00 00" + zerosHex(70) + " 05 00 00 00 00  00  A7 00 00 00 00" +
                                              zerosHex(25) + " 01  D1 EF E0 F1 E8 E1 EE"),
                    "FF 45 00 0A 00 00 00 00 " + std::string(kDocumentAndSign), [](NativeFiscalPrinter& p) {
                        std::array<Amount5, 16> sums{};
                        // The first and the last payment are set, so a wrong number of sums would
                        // shift the second value and every field after it.
                        sums[0] = amount(1000);
                        sums[15] = amount(5);
                        std::array<Amount5, 6> taxes{};
                        taxes[0] = amount(167);
                        const auto answer = p.closeFsCheckEx(sums, 0, taxes, 1, "Спасибо");
                        // Compared as a wire number without conversion: 0A 00 00 00 00 is 10.
                        EXPECT_EQ(answer.change, amount(10));
                        EXPECT_EQ(answer.documentNumber, 7u);
                        EXPECT_EQ(answer.fiscalSign, 0x12345678u);
                    }});
    rows.push_back({"operateV2",
                    // "Хлеб"
                    withPassword("FF 46", "01  40 42 0F 00 00 00  39 30 00 00 00  39 30 00 00 00  FF FF FF FF FF  "
                                          "01 02 04 01  D5 EB E5 E1"),
                    "FF 46 00", [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.operateV2(1, number6(1000000), amount(12345), amount(12345), amount(0xFFFFFFFFFF),
                                              1, 2, 4, 1, "Хлеб")
                                      .result,
                                  0);
                    }});
    // Both lengths, 05 and 02, are sent ahead of both byte strings, so the code and the additional
    // data can be told apart. The method takes the lengths from its vectors.
    rows.push_back({"checkMarkingItem", withPassword("FF 61", "01 00 05 02 30 31 32 33 34 AA BB"),
                    "FF 61 00 0F 00 05 00", [](NativeFiscalPrinter& p) {
                        const auto answer = p.checkMarkingItem(1, 0, {0x30, 0x31, 0x32, 0x33, 0x34}, {0xAA, 0xBB});
                        EXPECT_EQ(answer.result, 0);
                        EXPECT_EQ(answer.check.localResult, 0x0F);
                        EXPECT_EQ(answer.check.markingType, 5);
                        EXPECT_EQ(answer.check.serverAnswerLength, 0);
                    }});
    // Two four-byte numbers, kept in the order they arrive.
    rows.push_back({"getFNFreeMemory", withPassword("FF 63"), "FF 63 00 10 00 00 00 20 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        EXPECT_EQ(p.getFNFreeMemory().freeMemory, (std::array<std::uint32_t, 2>{16, 32}));
                    }});
    // Each byte equals its own index, so a sequence that is shifted by one shows up at either end.
    rows.push_back({"getFNRandomSequence", withPassword("FF 65"),
                    "FF 65 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getFNRandomSequence();
                        EXPECT_EQ(answer.sequence[0], 0);
                        EXPECT_EQ(answer.sequence[15], 0x0F);
                    }});
    rows.push_back({"authorizeToFn", withPassword("FF 66", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E FF"),
                    "FF 66 00", [](NativeFiscalPrinter& p) {
                        NativeFiscalPrinter::AuthorizationBlock block{};
                        // Fills the block with its indexes, so the order of the bytes is visible
                        // in the request. The last one is then set to FF to mark the end of the
                        // sixteen.
                        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
                        block[15] = 0xFF;
                        EXPECT_EQ(p.authorizeToFn(block).result, 0);
                    }});
    // The code is sent with a one-byte length, and four more bytes follow because the second
    // argument is not zero. The answer ends after the marking types, so hasCheckResult must be
    // false; a longer answer is needed to set it.
    rows.push_back({"assignMark", withPassword("FF 67", "05 30 31 32 33 34 FF 00 00 00"), "FF 67 00 01 00 02",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.assignMark("01234", 1);
                        EXPECT_EQ(answer.markingType, 1);
                        EXPECT_EQ(answer.markingTypeEx, 2);
                        EXPECT_FALSE(answer.hasCheckResult);
                    }});
    // With zero as the second argument the request ends after the code, and the four bytes of the
    // row above are left out. The row has its own name because two tests may not share one.
    rows.push_back({"assignMarkWithoutItemTag", withPassword("FF 67", "02 30 31"), "FF 67 00 01 00 02",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.assignMark("01", 0).result, 0); }});
    // The last byte, 64 in hexadecimal, is 100. It sits after the date, so a wrong width in any
    // field before it would change it.
    rows.push_back({"getMarkingItemsNotificationsExchangeState", withPassword("FF 68"),
                    "FF 68 00 01 02 00 03 00 00 00 " + std::string(kDateTime) + " 64", [](NativeFiscalPrinter& p) {
                        const auto answer = p.getMarkingItemsNotificationsExchangeState();
                        EXPECT_EQ(answer.exchangeState, 1);
                        EXPECT_EQ(answer.notificationCount, 2);
                        EXPECT_EQ(answer.firstNotificationNumber, 3u);
                        EXPECT_EQ(answer.firstNotificationDateTime, kFsDateTime);
                        EXPECT_EQ(answer.freeMemory, 100);
                    }});
    rows.push_back({"acceptOrDeclineMarkingCode", withPassword("FF 69", "01"), "FF 69 00 01",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.acceptOrDeclineMarkingCode(1).status, 1); }});
    // The bytes count upwards, which makes each field's position recognisable by its value: the
    // sixth byte is the storage size, and 07 00 is the two-byte message count.
    rows.push_back({"getMarkingCheckState", withPassword("FF 70"), "FF 70 00 01 02 03 04 05 06 07 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.getMarkingCheckState();
                        EXPECT_EQ(answer.checkStatus, 1);
                        EXPECT_EQ(answer.storageSize, 6);
                        EXPECT_EQ(answer.messageCount, 7);
                    }});
    // The notification's number takes four bytes, while the count before it and the size after it
    // take two: 40 00 is 64.
    rows.push_back({"beginMarkingCodeNotificationLoading", withPassword("FF 71"), "FF 71 00 02 00 03 00 00 00 40 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.beginMarkingCodeNotificationLoading();
                        EXPECT_EQ(answer.notificationCount, 2);
                        EXPECT_EQ(answer.notificationNumber, 3u);
                        EXPECT_EQ(answer.notificationSize, 64);
                    }});
    // The data has its own length in front, 03 00, and it must be left out of the returned bytes.
    // The zero before it is the offset of this block.
    rows.push_back({"readNotificationBlock", withPassword("FF 72"), "FF 72 00 03 00 00 00 40 00 00 00 03 00 AA BB CC",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.readNotificationBlock();
                        EXPECT_EQ(answer.notificationNumber, 3u);
                        EXPECT_EQ(answer.dataOffset, 0);
                        EXPECT_EQ(answer.data, (Bytes{0xAA, 0xBB, 0xCC}));
                    }});
    // The checksum-sized second argument goes out low byte first: 0x1234 becomes 34 12.
    rows.push_back({"confirmNotificationRead", withPassword("FF 73", "03 00 00 00 34 12"), "FF 73 00",
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.confirmNotificationRead(3, 0x1234).result, 0); }});
    // The text has no length and no filler, so its end is the end of the answer.
    rows.push_back({"fsImplementation", withPassword("FF 74"), "FF 74 00 " + textHex("FN-M"),
                    [](NativeFiscalPrinter& p) { EXPECT_EQ(p.fsImplementation().implementation, "FN-M"); }});
    // Both sizes take four bytes: 00 01 00 00 is 256 and 80 00 00 00 is 128.
    rows.push_back({"fsCurrentDocumentSize", withPassword("FF 75"), "FF 75 00 00 01 00 00 80 00 00 00",
                    [](NativeFiscalPrinter& p) {
                        const auto answer = p.fsCurrentDocumentSize();
                        EXPECT_EQ(answer.documentSize, 256u);
                        EXPECT_EQ(answer.notificationSize, 128u);
                    }});
    return rows;
}

// Holds no state of its own, since a row carries the request, the answer and the checks for its
// call.
class FsMethods : public ::testing::TestWithParam<MethodRow> {};

// One body serves the whole table, so covering another method takes just a new row in fsRows().
TEST_P(FsMethods, SendTheirRequestAndDecodeTheAnswer) { runRow(GetParam()); }

// rowName supplies the test's name, so a failure points at the method and not at an index.
INSTANTIATE_TEST_SUITE_P(Facade, FsMethods, ::testing::ValuesIn(fsRows()), rowName);

}  // namespace
