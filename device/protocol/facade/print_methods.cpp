// Printing and graphics.
#include "device/protocol/facade/facade_body.hpp"

namespace orvanta {

using facade::number;
using facade::Utf8Text;

// The command takes the text first and the flags second, the reverse of this method's parameters.
BaseOperatorNumberResponse NativeFiscalPrinter::printBoldLine(std::uint8_t flags, const std::string& text) {
    return execute<PrintBoldLineCommand>(Utf8Text{text}, flags);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBasicLine(std::uint8_t flags, const std::string& text) {
    return execute<PrintBasicLineCommand>(Utf8Text{text}, flags);
}

PrintDocumentHeaderCommand::Fields NativeFiscalPrinter::printDocumentHeader(const std::string& title,
                                                                            std::uint16_t documentNumber) {
    return execute<PrintDocumentHeaderCommand>(Utf8Text{title}, documentNumber);
}

BaseOperatorNumberResponse NativeFiscalPrinter::cutCheck(std::uint8_t cutType) {
    return execute<CutCheckCommand>(cutType);
}

BaseOperatorNumberResponse NativeFiscalPrinter::feedDocument(std::uint8_t flags, std::uint8_t lines) {
    return execute<FeedDocumentCommand>(flags, lines);
}

// Flags and font are both single bytes, so swapping them would still compile; the command expects
// text, flags, font.
BaseOperatorNumberResponse NativeFiscalPrinter::printBasicLineWithFont(std::uint8_t flags, std::uint8_t font,
                                                                       const std::string& text) {
    return execute<PrintBasicLineWithFontCommand>(Utf8Text{text}, flags, font);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBasicLineWithFontRaw(std::uint8_t flags, std::uint8_t font,
                                                                          const std::string& text) {
    // A plain string matches the forwarding overload of prepare, so its bytes are not converted.
    // The caller must supply text already in the device's code page; wrapping it in Utf8Text here
    // would convert it a second time.
    return execute<PrintBasicLineWithFontCommand>(text, flags, font);
}

// Lines are given as a first and a last one, whereas loadGraphics512 takes a first line and a
// count, so the same pair of numbers cannot be handed to both.
BaseOperatorNumberResponse NativeFiscalPrinter::printGraphics512(std::uint16_t firstLine, std::uint16_t lastLine,
                                                                 std::uint8_t verticalScale,
                                                                 std::uint8_t horizontalScale, std::uint8_t flags) {
    return execute<PrintGraphics512Command>(firstLine, lastLine, verticalScale, horizontalScale, flags);
}

// lineLength, lineCount and the size of data are not compared with each other here; the caller has
// to make them agree.
BaseOperatorNumberResponse NativeFiscalPrinter::loadGraphics512(std::uint8_t lineLength, std::uint16_t firstLine,
                                                                std::uint16_t lineCount, std::uint8_t bufferType,
                                                                const Bytes& data) {
    return execute<LoadGraphics512Command>(lineLength, firstLine, lineCount, bufferType, data);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printCliche() {
    return execute<TemplatePasswordCommand<0x52, BaseOperatorNumberResponse>>();
}

BaseOperatorNumberResponse NativeFiscalPrinter::printTrailer() {
    return execute<TemplatePasswordCommand<0x54, BaseOperatorNumberResponse>>();
}

// The value is a number in the wire form of Amount5, decoded before sending, so this call cannot
// carry letters.
BaseOperatorNumberResponse NativeFiscalPrinter::printBarcode(Amount5 value) {
    return execute<PrintBarcodeCommand>(number(value));
}

BaseOperatorNumberResponse NativeFiscalPrinter::printGraphicsEx(std::uint16_t firstLine, std::uint16_t lastLine,
                                                                std::uint8_t flags) {
    return execute<PrintGraphicsExCommand>(firstLine, lastLine, flags);
}

// Each call carries the data for a single line number, so loading a picture of several lines takes
// one command, and one result to check, per line.
BaseOperatorNumberResponse NativeFiscalPrinter::loadGraphicsEx(std::uint16_t lineNumber, const Bytes& data) {
    return execute<LoadGraphicsExCommand>(lineNumber, data);
}

BaseOperatorNumberResponse NativeFiscalPrinter::printBarcodeLine(std::uint16_t repeatCount, std::uint8_t alignment,
                                                                 const Bytes& line) {
    return execute<PrintBarcodeLineCommand>(repeatCount, alignment, line);
}

// The block number is a single byte, so numbers above 255 cannot be expressed. Blocks are not
// counted here; the caller numbers them.
BaseOperatorNumberResponse NativeFiscalPrinter::uploadData(std::uint8_t dataType, std::uint8_t blockNumber,
                                                           const Bytes& data) {
    return execute<UploadDataCommand>(dataType, blockNumber, data);
}

// The barcode's content is not an argument, only its length and a starting block; uploadData is
// the call that carries data with a block number. All nine arguments are integers that convert
// silently into one another, so a change of order here would go unnoticed by the compiler.
Print2DBarcodeCommand::Fields NativeFiscalPrinter::print2DBarcode(std::uint8_t barcodeType, std::uint16_t dataLength,
                                                                  std::uint8_t startBlock, std::uint8_t parameter1,
                                                                  std::uint8_t parameter2, std::uint8_t parameter3,
                                                                  std::uint8_t parameter4, std::uint8_t parameter5,
                                                                  std::uint8_t alignment) {
    return execute<Print2DBarcodeCommand>(barcodeType, dataLength, startBlock, parameter1, parameter2, parameter3,
                                          parameter4, parameter5, alignment);
}

}  // namespace orvanta
