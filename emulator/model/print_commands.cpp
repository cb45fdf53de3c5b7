// Printing: text lines (0x12, 0x17, 0x2F) and document titles (0x18), cutting and feeding
// (0x25, 0x29), the cliché and trailer (0x52, 0x54), barcodes (0xC2, 0xC5, 0xDD, 0xDE),
// graphics (0xC3, 0xC4, 0x4D, 0x4E) and the font metrics (0x26). Everything printed goes to
// the print journal.
#include "emulator/model/command_table.hpp"
#include "emulator/model/print_state.hpp"
#include "tools/codepage/code_pages.hpp"

namespace orvanta::emulator {

// Returns copies in the order of printing; lines of other kinds are skipped.
std::vector<std::string> PrinterState::texts(PrintKind kind) const {
    std::vector<std::string> out;
    for (const PrintedLine& line : journal)
        if (line.kind == kind) out.push_back(line.text);
    return out;
}

namespace {

// Text fields are padded with zero bytes; what is printed stops at the first.
std::string printedText(const Bytes& field) {
    std::string raw(field.begin(), field.end());
    // The cut is made on the raw bytes before conversion, so the padding never reaches the
    // converted text: 41 42 00 00 becomes "AB". A field with no zero byte is kept whole.
    raw.resize(raw.find('\0') == std::string::npos ? raw.size() : raw.find('\0'));
    return ventrix::cp1251ToUtf8(raw);
}

// The bit of the model flags that says the register takes the alignment and graphics flags.
constexpr std::uint64_t ADVANCED_GRAPHICS = 1ULL << 37;

bool advancedGraphics(const RegisterState& reg) { return (reg.model.flags & ADVANCED_GRAPHICS) != 0; }

// The common ending of most printing commands: record the line, start printing, answer with the
// operator number. Callers validate their arguments first, so a refused command leaves no trace in
// the journal.
std::uint8_t printed(CommandCall& c, PrintedLine line) {
    c.reg.printer.journal.push_back(std::move(line));
    c.reg.printer.startPrinting();
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t textLine(CommandCall& c, PrintKind kind, bool withFont) {
    PrintedLine line{kind};
    line.flags = c.args.u8();
    if (withFont) {
        line.font = c.args.u8();
        // Fonts are numbered from 1, so the highest valid number equals the count of fonts.
        if (line.font == 0 || line.font > c.reg.printer.fonts.size()) return result::BAD_PARAMETERS;
    }
    // The text is whatever remains of the arguments, so it has to be read after the flags and the
    // font.
    line.text = printedText(c.args.rest());
    return printed(c, std::move(line));
}

std::uint8_t title(CommandCall& c) {
    PrintedLine line{PrintKind::Title};
    line.text = printedText(c.args.bytes(30));
    line.number = c.args.u16();
    // Does the work of printed itself because the answer carries the document number after the
    // operator number. The line is copied into the journal, not moved, since its number is still
    // needed below.
    c.reg.printer.journal.push_back(line);
    c.reg.printer.startPrinting();
    c.answer.u8(c.operatorNumber).u16(static_cast<std::uint16_t>(line.number));
    return result::OK;
}

std::uint8_t cut(CommandCall& c) {
    PrintedLine line{PrintKind::Cut};
    line.flags = c.args.u8();
    return printed(c, std::move(line));
}

std::uint8_t feed(CommandCall& c) {
    PrintedLine line{PrintKind::Feed};
    line.flags = c.args.u8();
    line.number = c.args.u8();
    return printed(c, std::move(line));
}

std::uint8_t barcode(CommandCall& c) {
    PrintedLine line{PrintKind::Barcode};
    // Five bytes hold values up to 1,099,511,627,775, so the result needs more than 32 bits.
    line.value = c.args.unsignedOf(5);
    return printed(c, std::move(line));
}

// The line is padded to the register's graphics line width; one byte more than that is the
// alignment byte in front of it. A line of any other length is read the way this model's
// flags say.
std::uint8_t barcodeLine(CommandCall& c) {
    PrintedLine line{PrintKind::BarcodeLine};
    line.repeat = c.args.u16();
    std::size_t width = c.reg.model.drawLineWidth;
    std::size_t left = c.args.remaining();
    // With a width of 40, 41 bytes mean an alignment byte and a full line, and 40 mean a line
    // without one. For 30 bytes the model flag decides: when set, the first byte is the alignment
    // and 29 remain as data.
    bool aligned = left == width + 1 || (left != width && advancedGraphics(c.reg));
    if (aligned) line.alignment = c.args.u8();
    line.data = c.args.rest();
    // Checked after the alignment byte is taken off, so that byte does not count towards the
    // width. Shorter lines are accepted and kept as they came.
    if (line.data.size() > width) return result::BAD_PARAMETERS;
    return printed(c, std::move(line));
}

// A group of whole lines from its first one; the buffer holds lines 1 to 1200.
std::uint8_t loadGraphics(CommandCall& c) {
    std::uint16_t first = c.args.u16();
    Bytes dots = c.args.rest();
    std::size_t count = dots.size() / GRAPHICS_LINE_BYTES;
    // The last line loaded is first + count - 1, hence the + 1 in the limit: two lines from 1199
    // fit, three do not. Everything is checked before the loop, so a refused load changes no line.
    if (dots.empty() || dots.size() % GRAPHICS_LINE_BYTES != 0 || first == 0 ||
        first + count > GRAPHICS_LINE_COUNT + 1u)
        return result::BAD_PARAMETERS;
    // Each line is stored under its own number, replacing what was there; lines outside the group
    // keep their contents.
    for (std::size_t i = 0; i < count; ++i)
        c.reg.printer.graphics[static_cast<std::uint16_t>(first + i)] =
            Bytes(dots.begin() + static_cast<std::ptrdiff_t>(i * GRAPHICS_LINE_BYTES),
                  dots.begin() + static_cast<std::ptrdiff_t>((i + 1) * GRAPHICS_LINE_BYTES));
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

// Both ends are included. Lines that were never loaded are skipped without filler, so the result
// can be shorter than the range suggests.
Bytes linesOf(const std::map<std::uint16_t, Bytes>& buffer, std::uint32_t first, std::uint32_t last) {
    Bytes out;
    // The counter is 32 bits wide on purpose: a 16-bit one would wrap from 65535 to 0 and never
    // get past a last line of 65535.
    for (std::uint32_t n = first; n <= last; ++n) {
        auto it = buffer.find(static_cast<std::uint16_t>(n));
        if (it != buffer.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

std::uint8_t printGraphics(CommandCall& c) {
    PrintedLine line{PrintKind::Graphics};
    line.number = c.args.u16();
    line.last = c.args.u16();
    // The flags byte is optional; without it the line keeps its default flags.
    if (c.args.remaining() > 0) line.flags = c.args.u8();
    // Equal numbers are valid and print a single line.
    if (line.last < line.number) return result::BAD_PARAMETERS;
    line.data = linesOf(c.reg.printer.graphics, line.number, line.last);
    return printed(c, std::move(line));
}

std::uint8_t loadGraphics512(CommandCall& c) {
    std::size_t length = c.args.u8();
    std::uint16_t first = c.args.u16();
    std::size_t count = c.args.u16();
    c.args.u8();  // buffer type
    Bytes data = c.args.rest();
    // Unlike loadGraphics, the caller states the line length, so the data must be exactly length
    // times count: 10 lines of 48 bytes need 480. The upper limit on line numbers comes from the
    // model.
    if (length == 0 || data.size() != length * count || first + count > c.reg.model.drawLineCount512 + 1u)
        return result::BAD_PARAMETERS;
    for (std::size_t i = 0; i < count; ++i)
        c.reg.printer.graphics512[static_cast<std::uint16_t>(first + i)] =
            Bytes(data.begin() + static_cast<std::ptrdiff_t>(i * length),
                  data.begin() + static_cast<std::ptrdiff_t>((i + 1) * length));
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t printGraphics512(CommandCall& c) {
    PrintedLine line{PrintKind::Graphics512};
    line.number = c.args.u16();
    line.last = c.args.u16();
    // Neither scale is kept, but both bytes must be read to reach the flags behind them.
    c.args.u8();  // vertical scale
    c.args.u8();  // horizontal scale
    line.flags = c.args.u8();
    if (line.last < line.number) return result::BAD_PARAMETERS;
    line.data = linesOf(c.reg.printer.graphics512, line.number, line.last);
    return printed(c, std::move(line));
}

std::uint8_t uploadData(CommandCall& c) {
    c.args.u8();  // data type
    std::uint8_t block = c.args.u8();
    Bytes data = c.args.rest();
    // Blocks 0 to 127 with up to 64 bytes each give room for 8192 bytes. Loading a block again
    // replaces it.
    if (block >= 128 || data.size() > 64) return result::BAD_PARAMETERS;
    c.reg.printer.dataBlocks[block] = std::move(data);
    c.answer.u8(c.operatorNumber);
    return result::OK;
}

std::uint8_t barcode2D(CommandCall& c) {
    PrintedLine line{PrintKind::Barcode2D};
    line.flags = c.args.u8();  // barcode type
    std::size_t length = c.args.u16();
    std::uint8_t block = c.args.u8();
    c.args.bytes(5);  // parameters
    line.alignment = c.args.u8();
    // Gathers data from the named block onwards until there is enough; a gap in the block numbers
    // does not stop it. For a length of 100 with blocks 0 and 1 full, it collects 128 bytes, which
    // are then cut to 100.
    for (auto it = c.reg.printer.dataBlocks.find(block); it != c.reg.printer.dataBlocks.end() && line.data.size() < length;
         ++it)
        line.data.insert(line.data.end(), it->second.begin(), it->second.end());
    // Covers both a starting block that was never loaded and blocks that run out early. A length
    // of zero passes with empty data.
    if (line.data.size() < length) return result::BAD_PARAMETERS;
    line.data.resize(length);
    return printed(c, std::move(line));
}

std::uint8_t fontMetrics(CommandCall& c) {
    std::uint8_t font = c.args.u8();
    const auto& fonts = c.reg.printer.fonts;
    if (font == 0 || font > fonts.size()) return result::BAD_PARAMETERS;
    const FontMetrics& m = fonts[font - 1u];
    // The last byte is the number of fonts, so a caller that asks for font 1 learns how many
    // others it can query.
    c.answer.u16(m.printWidth).u8(m.charWidth).u8(m.charHeight).u8(static_cast<std::uint8_t>(fonts.size()));
    return result::OK;
}

CommandBody simple(PrintKind kind) {
    // The kind is captured by value because the returned body is called long after this function
    // has ended.
    return [kind](CommandCall& c) { return printed(c, PrintedLine{kind}); };
}

}  // namespace

// The bold, plain and font lines share textLine and differ only in the kind recorded and in
// whether a font byte is read.
void addPrintCommands(CommandTable& table) {
    table.add({0x12, "print bold line", Access::Operator,
               [](CommandCall& c) { return textLine(c, PrintKind::BoldLine, false); }});
    table.add({0x17, "print line", Access::Operator, [](CommandCall& c) { return textLine(c, PrintKind::Line, false); }});
    table.add({0x2F, "print line with font", Access::Operator,
               [](CommandCall& c) { return textLine(c, PrintKind::LineWithFont, true); }});
    table.add({0x18, "print document title", Access::Operator, title});
    table.add({0x25, "cut", Access::Operator, cut});
    table.add({0x26, "font metrics", Access::Operator, fontMetrics});
    table.add({0x29, "feed", Access::Operator, feed});
    table.add({0x4D, "print graphics 512", Access::Operator, printGraphics512});
    table.add({0x4E, "load graphics 512", Access::Operator, loadGraphics512});
    table.add({0x52, "print cliche", Access::Operator, simple(PrintKind::Cliche)});
    table.add({0x54, "print trailer", Access::Operator, simple(PrintKind::Trailer)});
    table.add({0xC2, "print barcode", Access::Operator, barcode});
    table.add({0xC3, "print graphics", Access::Operator, printGraphics});
    table.add({0xC4, "load graphics", Access::Operator, loadGraphics});
    table.add({0xC5, "print barcode line", Access::Operator, barcodeLine});
    table.add({0xDD, "upload data", Access::Operator, uploadData});
    table.add({0xDE, "print 2D barcode", Access::Operator, barcode2D});
}

}  // namespace orvanta::emulator
