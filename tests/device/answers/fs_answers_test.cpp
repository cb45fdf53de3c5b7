// Answers of the fiscal storage's commands, from literal bytes.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/device/answers/decode.hpp"

namespace orvanta::testing {
namespace {

// The checks hold their own expectations. An ASSERT inside one leaves only that function, so the
// cases after it still run.
struct Case {
    const char* name;
    std::function<void()> check;
};

// Adds no padding: the literal must spell out each space of a fixed-width field. The helper text()
// pads with zeros instead.
Bytes chars(const std::string& characters) { return Bytes(characters.begin(), characters.end()); }

// 23, 12, 31, 14, 5 stands for 31 December 2023, 14:05. The five values differ, so fields read in
// the wrong order would show.
const Bytes kDateTime = {0x17, 0x0C, 0x1F, 0x0E, 0x05};
// Two four-byte numbers, lowest byte first: document number 10 and fiscal sign 0x12345678.
const Bytes kNumberAndSign = {0x0A, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};

// The common part of 0xFF0A for a document of `type`.
Bytes foundDocument(std::uint8_t type) { return joined({{type, 0x01}, kDateTime, kNumberAndSign}); }

// 12 characters, 20 characters and two bytes make 34. Tax systems 1 and work mode 2 are the last
// two.
const Bytes kRegistration = joined({chars("7701234567  "), chars("0000000001012345    "), {0x01, 0x02}});

// The short form is 5 + 12 + 20 + 3 + 8 = 48 bytes; the long one adds 12 + 4 in front of the
// number and sign, which makes 64. The third of the three single bytes changes its meaning with
// the form: 0x21 is the extended work mode in the long one, 0x05 the registration reason in the
// short one. The spaces around the text fields are there to be trimmed.
Bytes fiscalResults(bool longForm) {
    if (longForm) {
        return joined({kDateTime, chars(" 7701234567 "), chars("  0000000001012345  "), {0x01, 0x02, 0x21},
                       chars("7704358518  "), {0x04, 0x03, 0x02, 0x01}, kNumberAndSign});
    }
    return joined({kDateTime, chars(" 7701234567 "), chars("  0000000001012345  "), {0x01, 0x02, 0x05}, kNumberAndSign});
}

const Case kCases[] = {
    {"0xFF01 storage status", [] {
         // Five single bytes, a five-byte date, a 16-character serial number and a four-byte
         // document number make 30.
         const auto status = decodeFields<GetFsStatusCommandFields>(
             0xFF01, joined({{0x03, 0x01, 0x02, 0x01, 0x08}, kDateTime, chars("  99990789000012"), {0x0A, 0, 0, 0}}));
         EXPECT_EQ(status.lifePhase, 3);
         EXPECT_EQ(status.currentDocument, 1);
         EXPECT_EQ(status.documentData, 2);
         EXPECT_EQ(status.sessionState, 1);
         EXPECT_EQ(status.warningFlags, 8);
         EXPECT_EQ(status.dateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
         // Leading spaces stay in the serial number; the case below shows that trailing spaces and
         // tabs go.
         EXPECT_EQ(status.serialNumber, "  99990789000012");
         EXPECT_EQ(status.documentNumber, 10U);
         const auto spaced = decodeFields<GetFsStatusCommandFields>(
             0xFF01, joined({{0, 0, 0, 0, 0}, kDateTime, chars("999907890000 \t  "), {0, 0, 0, 0}}));
         EXPECT_EQ(spaced.serialNumber, "999907890000");
     }},
    {"0xFF02 storage number", [] {
         EXPECT_EQ(decodeFields<GetFsNumberCommandFields>(0xFF02, chars("9999078900001234")).serialNumber, "9999078900001234");
         // The helper fills the 12 characters up to 16 with zeros. Neither those zeros nor the
         // spaces before them may reach the serial number.
         EXPECT_EQ(decodeFields<GetFsNumberCommandFields>(0xFF02, text("99990789    ", 16)).serialNumber, "99990789");
     }},
    {"0xFF03 storage validity", [] {
         // A three-byte date without time, 2026-12-31, then 0x0B = 11 and 1.
         const auto duration = decodeFields<GetFsDurationCommandFields>(0xFF03, {0x1A, 0x0C, 0x1F, 0x0B, 0x01});
         EXPECT_EQ(duration.validUntil, (FsDate{0x1A, 0x0C, 0x1F}));
         EXPECT_EQ(duration.freeRegistrations, 11);
         EXPECT_EQ(duration.registrationsMade, 1);
     }},
    {"0xFF04 storage version, not trimmed", [] {
         // The text is 16 characters including its last space, and the byte after them is the
         // software type. Trimming here would change the text that is shown to users of the
         // version.
         const auto version = decodeFields<GetFsVersionInfoCommandFields>(0xFF04, joined({chars("fn debug v 2.13 "), {0x01}}));
         EXPECT_EQ(version.softVersion, "fn debug v 2.13 ");
         EXPECT_EQ(version.softType, 1);
     }},
    {"0xFF39 exchange status", [] {
         // One byte of status, one of message state, two for the count, four for the number and
         // five for the date: 13 in all.
         const auto exchange =
             decodeFields<GetInfoExchangeStatusCommandFields>(0xFF39, joined({{0x01, 0x02, 0x05, 0x00, 0x0A, 0, 0, 0}, kDateTime}));
         EXPECT_EQ(exchange.exchangeStatus, 1);
         EXPECT_EQ(exchange.messageState, 2);
         EXPECT_EQ(exchange.messageCount, 5);
         EXPECT_EQ(exchange.firstDocumentNumber, 10U);
         EXPECT_EQ(exchange.firstDocumentDateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
     }},
    {"0xFF3F documents without ticket", [] {
         // The low byte comes first; read the other way round, 03 01 would be 0x301.
         EXPECT_EQ(decodeFields<GetFdWithoutTicketCountCommandFields>(0xFF3F, {0x03, 0x01}).count, 0x103);
     }},
    {"0xFF40 session parameters", [] {
         // One byte, then two numbers of two bytes each: 0A 00 is 10 and 05 00 is 5.
         const auto session = decodeFields<GetSessionParametrsCommandFields>(0xFF40, {0x01, 0x0A, 0x00, 0x05, 0x00});
         EXPECT_EQ(session.sessionState, 1);
         EXPECT_EQ(session.sessionNumber, 10);
         EXPECT_EQ(session.receiptNumber, 5);
     }},
    {"0xFF75 document size", [] {
         // 00 01 00 00 is 256, as the low byte comes first, and 10 00 00 00 is 16.
         const auto size = decodeFields<FSCurrentDocumentSizeCommandFields>(0xFF75, {0x00, 0x01, 0, 0, 0x10, 0, 0, 0});
         EXPECT_EQ(size.documentSize, 256U);
         EXPECT_EQ(size.notificationSize, 16U);
     }},
    {"0xFF74 implementation, code page 866 bytes as sent", [] {
         // The text stops at the zero byte, so the 0x32 behind it is dropped. In the expected
         // literal the space also ends the escape, which would otherwise go on taking hexadecimal
         // digits.
         EXPECT_EQ(decodeFields<FSImplementationCommandFields>(0xFF74, {0x8C, 0x94, 0x20, 0x31, 0x00, 0x32}).implementation,
                   "\x8C\x94 1");
     }},
    {"0xFF63 free memory", [] {
         const auto memory = decodeFields<GetFNFreeMemoryCommandFields>(0xFF63, {1, 0, 0, 0, 2, 0, 0, 0});
         EXPECT_EQ(memory.freeMemory, (std::array<std::uint32_t, 2>{1, 2}));
     }},
    {"0xFF65 random sequence", [] {
         // Each byte equals its index, so checking the first and the last shows that all 16 are
         // kept in the order sent.
         const auto random = decodeFields<GetFNRandomSequenceCommandFields>(0xFF65, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
         EXPECT_EQ(random.sequence[0], 0);
         EXPECT_EQ(random.sequence[15], 15);
     }},
    {"0xFF06 document number and fiscal sign", [] {
         const auto mark = decodeFields<FdNumberFiscalMarkResponse>(0xFF06, kNumberAndSign);
         EXPECT_EQ(mark.documentNumber, 10U);
         EXPECT_EQ(mark.fiscalSign, 0x12345678U);
     }},
    {"0xFF38 calculation report", [] {
         // After the number and sign come a four-byte count and a date of three bytes, without a
         // time.
         const auto report = decodeFields<GenerateFsCalculationReportCommandFields>(
             0xFF38, joined({kNumberAndSign, {0x03, 0, 0, 0, 0x17, 0x0C, 0x1F}}));
         EXPECT_EQ(report.documentNumber, 10U);
         EXPECT_EQ(report.fiscalSign, 0x12345678U);
         EXPECT_EQ(report.unconfirmedCount, 3U);
         EXPECT_EQ(report.firstUnconfirmedDate, (FsDate{0x17, 0x0C, 0x1F}));
     }},
    {"0xFF36 correction receipt, no operator on the wire", [] {
         // The answer begins with the receipt number. A decoder that looked for an operator first
         // would take the 5 for it and shift everything after; the inherited field keeps its 0.
         const auto receipt = decodeFields<GenerateFsCorrectionReceiptCommandFields>(0xFF36, joined({{0x05, 0x00}, kNumberAndSign}));
         EXPECT_EQ(receipt.operatorNumber, 0);
         EXPECT_EQ(receipt.receiptNumber, 5);
         EXPECT_EQ(receipt.documentNumber, 10U);
         EXPECT_EQ(receipt.fiscalSign, 0x12345678U);
     }},
    {"0xFF45 closed receipt", [] {
         // The change takes five bytes, lowest first: 10 27 is 0x2710, or 10000. The field keeps
         // its wire form, so fromWireNumber is needed before comparing.
         const auto closed = decodeFields<CloseFsCheckExCommandFields>(0xFF45, joined({{0x10, 0x27, 0, 0, 0}, kNumberAndSign}));
         EXPECT_EQ(fromWireNumber(closed.change), 10000U);
         EXPECT_EQ(closed.documentNumber, 10U);
         EXPECT_EQ(closed.fiscalSign, 0x12345678U);
     }},
    {"0xFF3E fiscal mode closed", [] {
         // This answer does carry the operator, as one byte in front of the two numbers.
         const auto closed = decodeFields<CloseFsFiscalModeCommandFields>(0xFF3E, joined({{0x1E}, kNumberAndSign}));
         EXPECT_EQ(closed.operatorNumber, 0x1E);
         EXPECT_EQ(closed.numbers, (std::array<std::uint32_t, 2>{10, 0x12345678}));
     }},
    {"0xFF3A document TLV request", [] {
         // Two numbers of two bytes each: 03 00 is 3 and 20 01 is 0x120.
         const auto request = decodeFields<FsDocTLVRequestCommandFields>(0xFF3A, {0x03, 0x00, 0x20, 0x01});
         EXPECT_EQ(request.documentType, 3);
         EXPECT_EQ(request.dataLength, 0x120);
     }},
    {"0xFF3B document TLV data", [] {
         // The bytes come back as they were sent, tag and length included, because this decoder
         // does not take the TLV apart.
         EXPECT_EQ(decodeFields<FsDocTLVReadCommandFields>(0xFF3B, {0x23, 0x04, 0x02, 0x00, 0x00, 0x01}).tlv,
                   (Bytes{0x23, 0x04, 0x02, 0x00, 0x00, 0x01}));
     }},
    {"0xFF3C ticket", [] {
         // The sign's bytes count from 1 to 18, so its first and last elements reveal a start or
         // an end that is off by one. With the date and the number the answer is 5 + 18 + 4 = 27
         // bytes.
         Bytes sign(18);
         for (std::size_t i = 0; i < sign.size(); ++i) {
             sign[i] = static_cast<std::uint8_t>(i + 1);
         }
         const auto ticket = decodeFields<FsTicketRequestCommandFields>(0xFF3C, joined({kDateTime, sign, {0x0A, 0, 0, 0}}));
         EXPECT_EQ(ticket.dateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
         EXPECT_EQ(ticket.ofdFiscalSign[0], 1);
         EXPECT_EQ(ticket.ofdFiscalSign[17], 18);
         EXPECT_EQ(ticket.documentNumber, 10U);
     }},
    {"0xFF09 short form at exactly 48 bytes", [] {
         // Guards the literals: one space too many or too few would move all later fields and
         // produce failures that are hard to read.
         ASSERT_EQ(fiscalResults(false).size(), 48U);
         const auto results = decodeFields<FsFiscalResultsResponse>(0xFF09, fiscalResults(false));
         EXPECT_FALSE(results.longForm);
         EXPECT_EQ(results.dateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
         // Spaces on both sides are removed here, while the registration data of 0xFF0A further
         // down keeps its padding.
         EXPECT_EQ(results.inn, "7701234567");
         EXPECT_EQ(results.registrationNumber, "0000000001012345");
         EXPECT_EQ(results.taxSystems, 1);
         EXPECT_EQ(results.workMode, 2);
         EXPECT_EQ(results.registrationReasonCode, 5);
         // Fields that only the long form has keep their defaults.
         EXPECT_EQ(results.workModeEx, 0);
         EXPECT_EQ(results.ofdInn, "");
         EXPECT_EQ(results.documentNumber, 10U);
         EXPECT_EQ(results.fiscalSign, 0x12345678U);
     }},
    {"0xFF4C long form at 64 bytes", [] {
         ASSERT_EQ(fiscalResults(true).size(), 64U);
         const auto results = decodeFields<FsFiscalResultsResponse>(0xFF4C, fiscalResults(true));
         EXPECT_TRUE(results.longForm);
         EXPECT_EQ(results.inn, "7701234567");
         EXPECT_EQ(results.registrationNumber, "0000000001012345");
         EXPECT_EQ(results.workModeEx, 0x21);
         // The short form's reason code stays 0 here; the long form has a four-byte one instead,
         // where 04 03 02 01 reads as 0x01020304.
         EXPECT_EQ(results.registrationReasonCode, 0);
         EXPECT_EQ(results.ofdInn, "7704358518");
         EXPECT_EQ(results.registrationReasonCodeEx, 0x01020304U);
         EXPECT_EQ(results.documentNumber, 10U);
         EXPECT_EQ(results.fiscalSign, 0x12345678U);
     }},
    {"0xFF0A common part", [] {
         // Type 7 stands for a document with only the common part read. The extra 0xEE after it
         // does not make decoding fail.
         const auto found = decodeFields<FindFiscalDocOnNumberCommandFields>(0xFF0A, joined({foundDocument(7), {0xEE}}));
         EXPECT_EQ(found.documentType, 7);
         EXPECT_EQ(found.ofdTicketReceived, 1);
         EXPECT_EQ(found.dateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
         EXPECT_EQ(found.documentNumber, 10U);
         EXPECT_EQ(found.fiscalSign, 0x12345678U);
     }},
    {"0xFF0A registration with 12 and 13 bytes left", [] {
         // The optional tail is 13 bytes: one of extended work mode and 12 of text. With 12 left
         // it is not read at all, and no 9 may turn up in either field.
         const auto without =
             decodeFields<FindFiscalDocOnNumberCommandFields>(0xFF0A, joined({foundDocument(1), kRegistration, Bytes(12, '9')}));
         EXPECT_EQ(without.inn, "7701234567  ");
         EXPECT_EQ(without.registrationNumber, "0000000001012345    ");
         EXPECT_EQ(without.taxSystems, 1);
         EXPECT_EQ(without.workMode, 2);
         EXPECT_EQ(without.workModeEx, 0);
         EXPECT_EQ(without.ofdInn, "");
         // The same document with the full tail, 1 + 12 = 13 bytes.
         const auto with = decodeFields<FindFiscalDocOnNumberCommandFields>(
             0xFF0A, joined({foundDocument(1), kRegistration, {0x21}, chars("7704358518  ")}));
         EXPECT_EQ(with.workModeEx, 0x21);
         EXPECT_EQ(with.ofdInn, "7704358518  ");
     }},
    {"0xFF0A re-registration with 1 and 17 bytes left", [] {
         // With one byte left, that byte is the plain reason code.
         const auto reason = decodeFields<FindFiscalDocOnNumberCommandFields>(0xFF0A, joined({foundDocument(11), kRegistration, {0x04}}));
         EXPECT_EQ(reason.registrationReasonCode, 4);
         EXPECT_EQ(reason.workModeEx, 0);
         EXPECT_EQ(reason.registrationReasonCodeEx, 0U);
         // With 17 bytes left the tail is 1 + 12 + 4: extended work mode, text and the extended
         // reason, where 00 00 01 00 is 0x10000. The plain reason code then stays 0.
         const auto extended = decodeFields<FindFiscalDocOnNumberCommandFields>(
             0xFF0A, joined({foundDocument(11), kRegistration, {0x21}, chars("7704358518  "), {0x00, 0x00, 0x01, 0x00}}));
         EXPECT_EQ(extended.registrationReasonCode, 0);
         EXPECT_EQ(extended.workModeEx, 0x21);
         EXPECT_EQ(extended.ofdInn, "7704358518  ");
         EXPECT_EQ(extended.registrationReasonCodeEx, 0x10000U);
         std::uint32_t left = 0;
         // Two bytes fit neither tail, so both stay unread and the reason keeps its default.
         const auto other = decodeFields<FindFiscalDocOnNumberCommandFields>(
             0xFF0A, joined({foundDocument(11), kRegistration, {0x04, 0x05}}), &left);
         EXPECT_EQ(other.registrationReasonCode, 0);
         EXPECT_EQ(left, 2U);
     }},
    {"0xFF0A shift documents", [] {
         // Both types share one layout, a two-byte shift number after the common part.
         for (const std::uint8_t type : {2, 5}) {
             EXPECT_EQ(decodeFields<FindFiscalDocOnNumberCommandFields>(0xFF0A, joined({foundDocument(type), {0x0A, 0x00}})).sessionNumber, 10);
         }
     }},
    {"0xFF0A receipts", [] {
         // The three receipt types share a layout of one byte for the operation and five for the
         // amount. The two bytes 0xEE must be left over, which shows that reading stops after
         // those six.
         for (const std::uint8_t type : {3, 4, 31}) {
             SCOPED_TRACE(type);
             std::uint32_t left = 0;
             const auto receipt = decodeFields<FindFiscalDocOnNumberCommandFields>(
                 0xFF0A, joined({foundDocument(type), {0x01, 0x10, 0x27, 0, 0, 0, 0xEE, 0xEE}}), &left);
             EXPECT_EQ(receipt.operationType, 1);
             EXPECT_EQ(fromWireNumber(receipt.amount), 10000U);
             EXPECT_EQ(receipt.sessionNumber, 0);
             EXPECT_EQ(left, 2U);
         }
     }},
    {"0xFF0A closing of the storage", [] {
         // Has the two text fields of a registration, but no tax systems or work mode after them,
         // so taxSystems stays 0.
         const auto closing = decodeFields<FindFiscalDocOnNumberCommandFields>(
             0xFF0A, joined({foundDocument(6), chars("7701234567  "), chars("0000000001012345    ")}));
         EXPECT_EQ(closing.inn, "7701234567  ");
         EXPECT_EQ(closing.registrationNumber, "0000000001012345    ");
         EXPECT_EQ(closing.taxSystems, 0);
     }},
    {"0xFF0A calculation report with and without time", [] {
         // The count is followed by three bytes of date, and the hour and minute become 0. With
         // two more bytes, as in the next call, the time is read as well.
         const auto dated = decodeFields<FindFiscalDocOnNumberCommandFields>(0xFF0A, joined({foundDocument(21), {3, 0, 0, 0, 0x17, 0x0C, 0x1F}}));
         EXPECT_EQ(dated.unconfirmedCount, 3U);
         EXPECT_EQ(dated.firstUnconfirmedDateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0, 0}));
         const auto timed = decodeFields<FindFiscalDocOnNumberCommandFields>(
             0xFF0A, joined({foundDocument(21), {3, 0, 0, 0, 0x17, 0x0C, 0x1F, 0x0E, 0x05}}));
         EXPECT_EQ(timed.firstUnconfirmedDateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
     }},
    {"0xFF30 buffer data", [] {
         // The answer starts with the length, 00 02 = 512, not with an operator; 0x80 is a block
         // size of 128.
         const auto buffer = decodeFields<GetFsBufferDataCommandFields>(0xFF30, {0x00, 0x02, 0x80});
         EXPECT_EQ(buffer.operatorNumber, 0);
         EXPECT_EQ(buffer.dataLength, 512);
         EXPECT_EQ(buffer.blockSize, 128);
     }},
    {"0xFF31 buffer block of the requested size", [] {
         std::uint32_t left = 0;
         // Sets the size before decoding, as the reader does from its request, since the answer
         // does not carry it. The lambda captures nothing, so it converts to the plain function
         // pointer that decodeFields takes.
         const auto block = decodeFields<GetFsBufferBlockCommandFields>(
             0xFF31, {1, 2, 3, 4, 5}, &left, [](GetFsBufferBlockCommandFields& r) { r.blockSize = 4; });
         EXPECT_EQ(block.data, (Bytes{1, 2, 3, 4}));
         EXPECT_EQ(left, 1U);
     }},
    {"0xFF32 write block size", [] {
         // The only byte is the block size, 0x80 = 128, so the operator stays 0.
         const auto start = decodeFields<StartWriteFsDataCommandFields>(0xFF32, {0x80});
         EXPECT_EQ(start.operatorNumber, 0);
         EXPECT_EQ(start.blockSize, 128);
     }},
    {"0xFF61 server blocks", [] {
         // The first byte of a server block is its length, and 0 means that nothing follows. With
         // length 1 there is only an error code. The second byte is taken as status next to error
         // 0 or 0x20, but not next to error 5, where it stays 0. TLV is kept only with error 0:
         // the same length 3 gives none with error 0x20. In the last row TLV runs to the end of
         // the answer, three bytes.
         const struct {
             Bytes server;
             std::uint8_t error, status;
             Bytes tlv;
         } blocks[] = {
             {{0}, 0, 0, {}},
             {{1, 0x05}, 5, 0, {}},
             {{2, 0x05, 0xEE}, 5, 0, {}},
             {{2, 0x20, 0x0F}, 0x20, 0x0F, {}},
             {{3, 0x20, 0x0F, 0xAA, 0xBB}, 0x20, 0x0F, {}},
             {{3, 0x00, 0x0F, 0xAA, 0xBB, 0xCC}, 0, 0x0F, {0xAA, 0xBB, 0xCC}},
         };
         for (const auto& b : blocks) {
             SCOPED_TRACE(b.server.size());
             // The block follows three local bytes: result 1, error 2 and marking type 3.
             const auto answer = decodeFields<CheckMarkingItemCommandFFD_1_2_Answer>(0xFF61, joined({{0x01, 0x02, 0x03}, b.server}));
             EXPECT_EQ(answer.check.localResult, 1);
             EXPECT_EQ(answer.check.localError, 2);
             EXPECT_EQ(answer.check.markingType, 3);
             EXPECT_EQ(answer.check.serverAnswerLength, b.server[0]);
             EXPECT_EQ(answer.check.serverErrorCode, b.error);
             EXPECT_EQ(answer.check.serverCheckingStatus, b.status);
             EXPECT_EQ(answer.check.tlv, b.tlv);
         }
     }},
    {"0xFF67 with and without check result", [] {
         // Three bytes are a whole answer: 02 01 is the type 0x102 and 05 its extension. The check
         // result is optional, and its fields keep their defaults.
         const auto bare = decodeFields<AssignMarkCommandFields>(0xFF67, {0x02, 0x01, 0x05});
         EXPECT_EQ(bare.markingType, 0x102);
         EXPECT_EQ(bare.markingTypeEx, 5);
         EXPECT_FALSE(bare.hasCheckResult);
         EXPECT_EQ(bare.check.serverAnswerLength, 0);
         std::uint32_t left = 0;
         // Three more bytes are too few for a check result, which needs its three local bytes and
         // the server length. They stay unread and decoding still succeeds.
         decodeFields<AssignMarkCommandFields>(0xFF67, {0x02, 0x01, 0x05, 0x01, 0x02, 0x03}, &left);
         EXPECT_EQ(left, 3U);
         // Now the check result is complete: 1, 2, 3 locally, then length 3 for error 0, status
         // 0x0F and one byte of TLV.
         const auto checked = decodeFields<AssignMarkCommandFields>(0xFF67, {0x02, 0x01, 0x05, 0x01, 0x02, 0x03, 0x03, 0x00, 0x0F, 0xAA});
         EXPECT_TRUE(checked.hasCheckResult);
         EXPECT_EQ(checked.check.localResult, 1);
         EXPECT_EQ(checked.check.markingType, 3);
         EXPECT_EQ(checked.check.serverCheckingStatus, 0x0F);
         EXPECT_EQ(checked.check.tlv, Bytes{0xAA});
     }},
    {"0xFF69 accept or decline", [] {
         EXPECT_EQ(decodeFields<AcceptOrDeclineMarkingCodeCommandFields>(0xFF69, {0x01}).status, 1);
     }},
    {"0xFF70 marking check state", [] {
         // Six single bytes with different values, so swapped fields would show, then a two-byte
         // count: 07 01 is 0x107.
         const auto state = decodeFields<GetMarkingCheckStateCommandFields>(0xFF70, {1, 2, 3, 4, 5, 6, 0x07, 0x01});
         EXPECT_EQ(state.checkStatus, 1);
         EXPECT_EQ(state.notificationStatus, 2);
         EXPECT_EQ(state.commandFlags, 3);
         EXPECT_EQ(state.savedCheckResults, 4);
         EXPECT_EQ(state.realizations, 5);
         EXPECT_EQ(state.storageSize, 6);
         EXPECT_EQ(state.messageCount, 0x107);
     }},
    {"0xFF68 notification exchange state", [] {
         // One byte of state, a two-byte count, a four-byte number, the date and one byte of
         // memory: 1 + 2 + 4 + 5 + 1 = 13.
         const auto state = decodeFields<GetMarkingItemsNotificationsExchangeStateCommandFields>(
             0xFF68, joined({{0x01, 0x02, 0x00, 0x0A, 0, 0, 0}, kDateTime, {0x32}}));
         EXPECT_EQ(state.exchangeState, 1);
         EXPECT_EQ(state.notificationCount, 2);
         EXPECT_EQ(state.firstNotificationNumber, 10U);
         EXPECT_EQ(state.firstNotificationDateTime, (FsDateTime{0x17, 0x0C, 0x1F, 0x0E, 0x05}));
         EXPECT_EQ(state.freeMemory, 0x32);
     }},
    {"0xFF71 notification loading", [] {
         // Count 02 00 = 2, number 10 in four bytes, size 00 04 = 0x400.
         const auto loading = decodeFields<BeginMarkingCodeNotificationLoadingCommandFields>(0xFF71, {0x02, 0x00, 0x0A, 0, 0, 0, 0x00, 0x04});
         EXPECT_EQ(loading.notificationCount, 2);
         EXPECT_EQ(loading.notificationNumber, 10U);
         EXPECT_EQ(loading.notificationSize, 0x400);
     }},
    {"0xFF72 notification block", [] {
         // Ten bytes come before the data: a four-byte number, then size 0x400, offset 16 and
         // block length 3 in two bytes each. That length says how many data bytes follow.
         const auto block = decodeFields<ReadNotificationBlockCommandFields>(
             0xFF72, {0x0A, 0, 0, 0, 0x00, 0x04, 0x10, 0x00, 0x03, 0x00, 0xAA, 0xBB, 0xCC});
         EXPECT_EQ(block.notificationNumber, 10U);
         EXPECT_EQ(block.notificationSize, 0x400);
         EXPECT_EQ(block.dataOffset, 16);
         EXPECT_EQ(block.blockSize, 3);
         EXPECT_EQ(block.data, (Bytes{0xAA, 0xBB, 0xCC}));
     }},
};

TEST(FiscalStorageAnswers, FieldsDecodeFromLiteralBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An exception fails its own case only; the loop goes on, and the trace above names the
        // case.
        EXPECT_NO_THROW(c.check());
    }
}

}  // namespace
}  // namespace orvanta::testing
