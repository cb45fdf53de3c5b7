#pragma once
// Small picture files written by the tests themselves: BMP in 1, 8, 24 and 32 bits by hand,
// PNG through libpng.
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

// The picture as a BMP of `bits` per pixel (1 and 8 with a palette of the picture's colours,
// which must fit), bottom-up rows padded to four bytes.
std::vector<std::uint8_t> bmpBytes(const Pixels& pixels, int bits);
// The PNG colour kinds: one to four channels of 8 bits (grey is the red channel), and grey of
// 16 bits (the red channel times 257).
enum class PngKind { Grey, GreyAlpha, Rgb, Rgba, Grey16 };

// The picture as a PNG of that kind.
std::vector<std::uint8_t> pngBytes(const Pixels& pixels, PngKind kind);

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace orvanta::test
