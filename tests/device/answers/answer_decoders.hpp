/*
 * Puts decoders of different answer types behind one function signature, so that a single loop can
 * feed the same kind of input to each of them. The function templates turn a response type, and
 * where needed the request's parameters, into a plain function that reads a stream and returns
 * just the result code. The table pairs such a function with a command code and the bytes that
 * follow the answer's head, and answerFor puts the head in front of them. The caller then wraps
 * the bytes in a ByteStream, sets it to position 0 and calls decode.
 */
#pragma once
// Every answer decoder, each with the command code it answers and a sample answer that holds
// all of its optional parts. Shared by the tests of bad input and the fuzz target.
#include <cstdint>
#include <vector>

#include "device/protocol/answers/all_answers.hpp"

namespace orvanta::testing {

using Bytes = std::vector<std::uint8_t>;

// One row of the table. Adding an answer type means adding a row; the loops over the table then
// cover it without further changes.
struct AnswerDecoder {
    const char* name;
    // A code above 0xFF is sent as two bytes, a smaller one as a single byte. Codes are not unique
    // in the table: 0x10 and 0xFE each serve two rows and 0xFF0A serves four, so a row cannot be
    // looked up by its code.
    std::uint16_t code;
    // A plain function pointer carries no state, which is why block sizes and value kinds are
    // template arguments of the functions below instead of fields here.
    std::int32_t (*decode)(ByteStream& stream);
    // Must be exactly as long as the decoder reads, because WholeSamplesDecode expects the stream
    // to end at its last byte. Lengths inside a sample have to agree with what follows them. In
    // the 0xFF72 row the bytes 4, 0 announce the four bytes after them; in the 0xFF61 row the 5
    // covers the error byte, the status byte and three bytes of TLV.
    Bytes sample;  // the fields after the head "code, result 0"
};

// The expected code is a template argument, so each instantiation has the signature that
// AnswerDecoder::decode needs. The decoded fields are dropped; exceptions pass through to the
// caller.
template <class Response, std::uint16_t Code>
std::int32_t decodeAs(ByteStream& stream) {
    return decodeAnswer<Response>(stream, Code).result;
}

// A table answer says neither whether it is text or a number nor how long it is; the reader knows
// both from its request. They are therefore set before decoding, and fillFields is called directly
// because decodeAnswer with a bare code offers no place to pass them.
template <std::uint8_t TextFlag, std::uint32_t Size>
std::int32_t decodeTableValue(ByteStream& stream) {
    ReadTableCommandFields response;
    response.textFlag = TextFlag;
    response.size = Size;
    ReadTableCommandFields::fillFields(stream, 0x1F, response);
    return response.result;
}

// As with table values, the length of the block comes from the request. It has to equal the size
// of the row's sample, 16 in the table, or bytes would be missing or left over.
template <std::uint32_t BlockSize>
std::int32_t decodeBufferBlock(ByteStream& stream) {
    GetFsBufferBlockCommandFields response;
    response.blockSize = BlockSize;
    GetFsBufferBlockCommandFields::fillFields(stream, 0xFF31, response);
    return response.result;
}

// The default 0x31 is the character "1", so one filler serves text fields and binary ones. Date
// fields then hold 49 as month and day, which the decoders take as they are. The parentheses
// matter: braces would build a list of two bytes, size and value.
inline Bytes filled(std::size_t size, std::uint8_t value = 0x31) { return Bytes(size, value); }

// Keeps the order of the parts; an empty part adds nothing.
inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The answer head for `code` with result 0, followed by `fields`.
inline Bytes answerFor(std::uint16_t code, const Bytes& fields) {
    Bytes out;
    // Code 0xFF01 gives the head FF 01 00 and code 0x10 gives 10 00. The cast below keeps the low
    // byte, so both widths share the remaining lines.
    if (code > 0xFF) {
        out.push_back(0xFF);
    }
    out.push_back(static_cast<std::uint8_t>(code));
    out.push_back(0x00);
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

// Built on the first call and shared by all files that include this header, since a local static
// of an inline function is one object. The reference stays valid until the program exits.
inline const std::vector<AnswerDecoder>& answerDecoders() {
    // A sum in a sample separates parts of the layout, as in 46 + 4. The 0xFF0A rows begin with
    // the document type, because it decides what comes after the common 15 bytes. Type 1 has 34
    // bytes of registration data and 13 optional ones, type 11 the same 34 and 17, type 21 a
    // four-byte count with a five-byte date and time, and type 3 one byte of operation with a
    // five-byte amount.
    static const std::vector<AnswerDecoder> decoders = {
        {"BaseResponse", 0x03, decodeAs<BaseResponse, 0x03>, {}},
        {"BaseOperatorNumberResponse", 0x13, decodeAs<BaseOperatorNumberResponse, 0x13>, {0x1E}},
        {"BaseOperatorDocumentNumberResponse", 0x50, decodeAs<BaseOperatorDocumentNumberResponse, 0x50>, {0x1E, 1, 0}},
        {"MoneyChangeResponse", 0x85, decodeAs<MoneyChangeResponse, 0x85>, {0x1E, 1, 2, 3, 4, 5}},
        {"SubTotalCommandFields", 0x89, decodeAs<SubTotalCommandFields, 0x89>, {0x1E, 1, 2, 3, 4, 5}},
        {"ReadShortStatusCommandFields", 0x10, decodeAs<ReadShortStatusCommandFields, 0x10>, filled(15)},
        {"ReadLongStatusCommandFields", 0x11, decodeAs<ReadLongStatusCommandFields, 0x11>, filled(46 + 4)},
        {"ReadShortIBMPrinterStatusCommandFields", 0xD1, decodeAs<ReadShortIBMPrinterStatusCommandFields, 0xD1>,
         filled(10)},
        {"GetDeviceModelCommandFields", 0xFC, decodeAs<GetDeviceModelCommandFields, 0xFC>, filled(6 + 10)},
        {"GetDeviceModelWideCommandFields", 0xF7, decodeAs<GetDeviceModelWideCommandFields, 0xF7>, filled(31 + 5)},
        {"CashRegisterRequestCommandFields", 0x1A, decodeAs<CashRegisterRequestCommandFields, 0x1A>, filled(7)},
        {"OperationRegisterRequestCommandFields", 0x1B, decodeAs<OperationRegisterRequestCommandFields, 0x1B>,
         filled(3)},
        {"DumpRequestCommandFields", 0x01, decodeAs<DumpRequestCommandFields, 0x01>, filled(2)},
        {"DumpNextDataCommandFields", 0x02, decodeAs<DumpNextDataCommandFields, 0x02>, filled(3 + 32)},
        {"GetExchangeOptionsCommandFields", 0x15, decodeAs<GetExchangeOptionsCommandFields, 0x15>, filled(3)},
        {"ReadFontParametrsCommandFields", 0x26, decodeAs<ReadFontParametrsCommandFields, 0x26>, filled(5)},
        {"TableStructureCommandFields", 0x2D, decodeAs<TableStructureCommandFields, 0x2D>, filled(43)},
        {"TableFieldStructureCommandFields", 0x2E, decodeAs<TableFieldStructureCommandFields, 0x2E>,
         joined({filled(40), {0, 4}, filled(8)})},
        {"ReadTableCommandFields text", 0x1F, decodeTableValue<1, 40>, filled(40)},
        {"ReadTableCommandFields number", 0x1F, decodeTableValue<0, 6>, filled(6)},
        {"GetErrorDescriptionCommandFields", 0x6B, decodeAs<GetErrorDescriptionCommandFields, 0x6B>, filled(20)},
        {"PrintDocumentHeaderCommandFields", 0x18, decodeAs<PrintDocumentHeaderCommandFields, 0x18>, filled(3)},
        {"Print2DBarcodeCommandFields", 0xDE, decodeAs<Print2DBarcodeCommandFields, 0xDE>, filled(10)},
        {"ProtocolRiderCommandFields", 0x10, decodeAs<ProtocolRiderCommandFields, 0x10>, filled(16)},
        {"ReadBootloaderVersionCommand::Fields", 0xFE, decodeAs<ReadBootloaderVersionCommand::Fields, 0xFE>,
         filled(4)},
        {"ReadNonResettableAmountsCommand::Fields", 0xFE, decodeAs<ReadNonResettableAmountsCommand::Fields, 0xFE>,
         filled(32)},
        {"GetFmRecordsSummCommandFields", 0x62, decodeAs<GetFmRecordsSummCommandFields, 0x62>, filled(27)},
        {"GetLastFmRecordDateCommandFields", 0x63, decodeAs<GetLastFmRecordDateCommandFields, 0x63>, filled(5)},
        {"RangedFiscalReportResponse", 0x66, decodeAs<RangedFiscalReportResponse, 0x66>, filled(10)},
        {"FiscalizationResponse", 0x65, decodeAs<FiscalizationResponse, 0x65>, filled(7)},
        {"ReadFiscalizationParametrsCommandFields", 0x69, decodeAs<ReadFiscalizationParametrsCommandFields, 0x69>,
         filled(20)},
        {"GetFsStatusCommandFields", 0xFF01, decodeAs<GetFsStatusCommandFields, 0xFF01>, filled(30)},
        {"GetFsNumberCommandFields", 0xFF02, decodeAs<GetFsNumberCommandFields, 0xFF02>, filled(16)},
        {"GetFsDurationCommandFields", 0xFF03, decodeAs<GetFsDurationCommandFields, 0xFF03>, filled(5)},
        {"GetFsVersionInfoCommandFields", 0xFF04, decodeAs<GetFsVersionInfoCommandFields, 0xFF04>, filled(17)},
        {"GetInfoExchangeStatusCommandFields", 0xFF39, decodeAs<GetInfoExchangeStatusCommandFields, 0xFF39>,
         filled(13)},
        {"GetFdWithoutTicketCountCommandFields", 0xFF3F, decodeAs<GetFdWithoutTicketCountCommandFields, 0xFF3F>,
         filled(2)},
        {"GetSessionParametrsCommandFields", 0xFF40, decodeAs<GetSessionParametrsCommandFields, 0xFF40>, filled(5)},
        {"FSCurrentDocumentSizeCommandFields", 0xFF75, decodeAs<FSCurrentDocumentSizeCommandFields, 0xFF75>,
         filled(8)},
        {"FSImplementationCommandFields", 0xFF74, decodeAs<FSImplementationCommandFields, 0xFF74>, filled(12)},
        {"GetFNFreeMemoryCommandFields", 0xFF63, decodeAs<GetFNFreeMemoryCommandFields, 0xFF63>, filled(8)},
        {"GetFNRandomSequenceCommandFields", 0xFF65, decodeAs<GetFNRandomSequenceCommandFields, 0xFF65>, filled(16)},
        {"FdNumberFiscalMarkResponse", 0xFF06, decodeAs<FdNumberFiscalMarkResponse, 0xFF06>, filled(8)},
        {"GenerateFsCalculationReportCommandFields", 0xFF38,
         decodeAs<GenerateFsCalculationReportCommandFields, 0xFF38>, filled(15)},
        {"GenerateFsCorrectionReceiptCommandFields", 0xFF36,
         decodeAs<GenerateFsCorrectionReceiptCommandFields, 0xFF36>, filled(10)},
        {"CloseFsCheckExCommandFields", 0xFF45, decodeAs<CloseFsCheckExCommandFields, 0xFF45>, filled(13)},
        {"CloseFsFiscalModeCommandFields", 0xFF3E, decodeAs<CloseFsFiscalModeCommandFields, 0xFF3E>, filled(9)},
        {"FsDocTLVRequestCommandFields", 0xFF3A, decodeAs<FsDocTLVRequestCommandFields, 0xFF3A>, filled(4)},
        {"FsDocTLVReadCommandFields", 0xFF3B, decodeAs<FsDocTLVReadCommandFields, 0xFF3B>, filled(24)},
        {"FsTicketRequestCommandFields", 0xFF3C, decodeAs<FsTicketRequestCommandFields, 0xFF3C>, filled(27)},
        {"FsFiscalResultsResponse short", 0xFF09, decodeAs<FsFiscalResultsResponse, 0xFF09>, filled(48)},
        {"FsFiscalResultsResponse long", 0xFF4C, decodeAs<FsFiscalResultsResponse, 0xFF4C>, filled(64)},
        {"FindFiscalDocOnNumberCommandFields type 1", 0xFF0A, decodeAs<FindFiscalDocOnNumberCommandFields, 0xFF0A>,
         joined({{1}, filled(14), filled(34 + 13)})},
        {"FindFiscalDocOnNumberCommandFields type 11", 0xFF0A, decodeAs<FindFiscalDocOnNumberCommandFields, 0xFF0A>,
         joined({{11}, filled(14), filled(34 + 17)})},
        {"FindFiscalDocOnNumberCommandFields type 21", 0xFF0A, decodeAs<FindFiscalDocOnNumberCommandFields, 0xFF0A>,
         joined({{21}, filled(14), filled(9)})},
        {"FindFiscalDocOnNumberCommandFields type 3", 0xFF0A, decodeAs<FindFiscalDocOnNumberCommandFields, 0xFF0A>,
         joined({{3}, filled(14), filled(6)})},
        {"GetFsBufferDataCommandFields", 0xFF30, decodeAs<GetFsBufferDataCommandFields, 0xFF30>, filled(3)},
        {"GetFsBufferBlockCommandFields", 0xFF31, decodeBufferBlock<16>, filled(16)},
        {"StartWriteFsDataCommandFields", 0xFF32, decodeAs<StartWriteFsDataCommandFields, 0xFF32>, filled(1)},
        {"CheckMarkingItemCommandFFD_1_2_Answer", 0xFF61, decodeAs<CheckMarkingItemCommandFFD_1_2_Answer, 0xFF61>,
         joined({{0, 0, 1, 5, 0x00, 0x01}, filled(3)})},
        {"AssignMarkCommandFields", 0xFF67, decodeAs<AssignMarkCommandFields, 0xFF67>,
         joined({{1, 0, 2, 0, 0, 1, 5, 0x00, 0x01}, filled(3)})},
        {"AcceptOrDeclineMarkingCodeCommandFields", 0xFF69,
         decodeAs<AcceptOrDeclineMarkingCodeCommandFields, 0xFF69>, filled(1)},
        {"GetMarkingCheckStateCommandFields", 0xFF70, decodeAs<GetMarkingCheckStateCommandFields, 0xFF70>,
         filled(8)},
        {"GetMarkingItemsNotificationsExchangeStateCommandFields", 0xFF68,
         decodeAs<GetMarkingItemsNotificationsExchangeStateCommandFields, 0xFF68>, filled(13)},
        {"BeginMarkingCodeNotificationLoadingCommandFields", 0xFF71,
         decodeAs<BeginMarkingCodeNotificationLoadingCommandFields, 0xFF71>, filled(8)},
        {"ReadNotificationBlockCommandFields", 0xFF72, decodeAs<ReadNotificationBlockCommandFields, 0xFF72>,
         joined({filled(8), {4, 0}, filled(4)})},
    };
    return decoders;
}

}  // namespace orvanta::testing
