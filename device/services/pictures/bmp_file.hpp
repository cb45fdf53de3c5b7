#pragma once
// The layout of an uncompressed BMP file, read from its headers and checked against the file's
// size before a pixel is read, and the pixels the image library's BMP reader would read wrongly.
//
// That reader knows one 16-bit layout only (and widens it wrongly), ignores colour masks, and
// leaves a picture black when its palette is shorter than the depth allows; those files are
// decoded here and the library is handed their colours.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/services/pictures/picture_file.hpp"

namespace orvanta::pictures {

struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Rows from the top instead of from the bottom (a negative height in the file).
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    // Pixels of 16 and 32 bits with their own red, green and blue masks.
    bool colourMasks = false;
    // Entries of the palette, for 8 bits a pixel and fewer.
    std::uint32_t paletteColours = 0;
    std::uint64_t paletteAt = 0;
    // Red, green and blue of a 16- or 32-bit pixel.
    std::array<std::uint32_t, 3> masks{};
    std::uint64_t pixelsAt = 0;
    // Bytes of one row in the file, padding to four bytes included.
    std::uint64_t stride = 0;
};

// Reads the headers of the BMP in `file` (`size` bytes) from its start. Refuses with code 9
// naming `name` what is no BMP, compressed rows, a depth, palette or mask the format does not
// have, and rows past the end of the file; a picture past `limits` is "too large".
BmpLayout readBmpLayout(std::FILE* file, std::uint64_t size, const std::string& name, const PictureLimits& limits);

// Whether the image library's BMP reader reads these pixels as their colours: a full palette,
// 24 bits, or 32 bits without masks.
bool imageLibraryReads(const BmpLayout& layout);

// The colours of the pixels as three planes (red, green, blue) of width x height 8-bit samples,
// top row first: the image library's own layout. A palette index past the palette fails with
// code 9 naming `name`.
std::vector<std::uint8_t> readBmpColours(std::FILE* file, const BmpLayout& layout, const std::string& name);

}  // namespace orvanta::pictures
