#pragma once
// What the register has printed, for tests to read: every line, title, barcode, graphics run,
// cut and feed in order, texts already turned from Windows-1251 into UTF-8. Also the graphics
// lines and data blocks loaded for printing later.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "emulator/wire/bytes.hpp"

namespace orvanta::emulator {

enum class PrintKind {
    BoldLine,      // 0x12
    Line,          // 0x17
    LineWithFont,  // 0x2F
    Title,         // 0x18
    Cut,           // 0x25
    Feed,          // 0x29
    Cliche,        // 0x52
    Trailer,       // 0x54
    Barcode,       // 0xC2
    BarcodeLine,   // 0xC5
    Graphics,      // 0xC3
    Graphics512,   // 0x4D
    Barcode2D,     // 0xDE
};

// Every member has an initializer: a line is written with the fields its kind uses, the rest
// left at their defaults.
struct PrintedLine {
    PrintKind kind = PrintKind::Line;
    std::string text{};           // UTF-8, up to the first zero byte
    std::uint8_t flags = 0;       // print flags, cut type, feed flags, barcode type
    std::uint8_t font = 0;        // LineWithFont only
    std::uint32_t number = 0;     // title: document number; feed: lines; graphics: first line
    std::uint32_t last = 0;       // graphics: last line
    std::uint16_t repeat = 0;     // barcode line
    std::optional<std::uint8_t> alignment{};  // barcode line and 2D barcode: when it was sent
    std::uint64_t value = 0;      // one-dimensional barcode
    Bytes data{};                 // barcode line bytes, graphics lines, 2D barcode data
};

struct FontMetrics {
    std::uint16_t printWidth;  // dots
    std::uint8_t charWidth;
    std::uint8_t charHeight;
};

// The graphics buffer of 0xC4 and 0xC3: 1200 lines of 320 dots.
inline constexpr std::size_t GRAPHICS_LINE_BYTES = 40;
inline constexpr std::size_t GRAPHICS_LINE_COUNT = 1200;

// A glyph of the custom font (0xFE 03), by the character code it replaces.
struct CustomGlyph {
    std::uint16_t width = 0;   // dots
    std::uint16_t height = 0;  // dots
    Bytes bitmap{};            // whole bytes per row, one row per dot of height
};

struct PrinterState {
    std::vector<PrintedLine> journal;
    std::vector<FontMetrics> fonts{{576, 12, 24}, {576, 24, 45}, {576, 12, 24}, {576, 8, 14},
                                   {576, 10, 20}, {576, 12, 24}, {576, 14, 28}};
    std::map<std::uint16_t, Bytes> graphics;     // 0xC4: line number -> dots
    std::map<std::uint16_t, Bytes> graphics512;  // 0x4E
    std::map<std::uint8_t, Bytes> dataBlocks;    // 0xDD, by block number
    std::map<std::uint8_t, CustomGlyph> customGlyphs;  // 0xFE 03
    std::uint16_t titleNumber = 0;
    // The printing simulation: after each printing command (and the shift opening, which
    // prints) the next `busyPolls` short-state answers (0x10, 0xD1) show the printer busy,
    // submode 5. 0, the default: printing takes no time.
    std::uint32_t busyPolls = 0;
    std::uint32_t busyPollsLeft = 0;

    void startPrinting() { busyPollsLeft = busyPolls; }
    // True, and one poll fewer left, while the printer is busy.
    bool takeBusyPoll() {
        if (busyPollsLeft == 0) return false;
        --busyPollsLeft;
        return true;
    }

    // Every printed text of that kind, in order.
    std::vector<std::string> texts(PrintKind kind) const;
    // What FE 09 answers for the custom glyphs stored: the CRC-32 of each glyph's code, width,
    // height (little-endian) and bitmap, in code order, as 4 bytes, most significant first;
    // nothing while no glyph is stored.
    Bytes customFontDigest() const;
};

}  // namespace orvanta::emulator
