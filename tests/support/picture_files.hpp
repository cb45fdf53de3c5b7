#pragma once
// Small picture files written by the tests themselves: BMP in 1, 4, 8, 16, 24 and 32 bits by
// hand, PNG through libpng.
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel&) const = default;
};

// Rows from the top, each of the same width.
using Pixels = std::vector<std::vector<Pixel>>;

// The palette of a BMP of 8 bits or fewer: as many entries as the depth allows, or only the
// picture's colours (and the header's count of colours used saying so).
enum class BmpPalette { Full, Used };

// The picture as a BMP of `bits` per pixel (1, 4 and 8 with a palette of the picture's colours,
// which must fit), bottom-up rows padded to four bytes, after a 40-byte header.
std::vector<std::uint8_t> bmpBytes(const Pixels& pixels, int bits, BmpPalette palette = BmpPalette::Full);

// The layouts of 16-bit BMPs: five bits each of red, green and blue without masks (after a
// 40-byte header); the same with its masks after the 40-byte header; five, six and five bits with
// the masks inside a 124-byte header, rows from the top.
enum class Bmp16 { Rgb555, Rgb555Masks, Rgb565Masks };

std::vector<std::uint8_t> bmp16Bytes(const Pixels& pixels, Bmp16 layout);
// The colour a 16-bit BMP of that layout holds for `pixel` (its high bits), back on the scale of
// 0 to 255 on which the largest value of a channel's bits is 255.
Pixel storedIn(Bmp16 layout, Pixel pixel);
// The PNG colour kinds: one to four channels of 8 bits (grey is the red channel), grey of 16
// bits (the red channel times 257), a palette of 4 bits (the picture's colours, at most 16),
// RGB interlaced, and RGBA compressed with a 512-byte window (smaller than the rows of most
// pictures).
enum class PngKind { Grey, GreyAlpha, Rgb, Rgba, Grey16, Palette, RgbInterlaced, RgbaSmallWindow };

// The picture as a PNG of that kind.
std::vector<std::uint8_t> pngBytes(const Pixels& pixels, PngKind kind);

// One PNG chunk: length, type, data and checksum.
std::vector<std::uint8_t> pngChunk(const std::string& type, const std::vector<std::uint8_t>& data);
// `raw` compressed as a zlib stream.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& raw);

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace orvanta::test
