/*
 * Turns BMP headers into a checked layout and, for pixels the image library would misread, into
 * colour planes. `readBmpLayout` comes first: it checks depth, masks, palette and row size against
 * the file's length, and the other two functions rely on the layout it returns.
 * `imageLibraryReads` then tells who decodes, and `readBmpColours` serves the layouts it turns
 * down. Nothing is kept between calls but the stream's position, which each read here sets for
 * itself.
 */
#include "device/services/pictures/bmp_file.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>

namespace orvanta::pictures {

namespace {

constexpr std::uint32_t kPlainRows = 0;
constexpr std::uint32_t kMaskedRows = 3;
constexpr std::uint32_t kSmallestHeader = 40;
// The three masks follow the 40-byte header, or sit in the larger headers at the same place.
constexpr std::uint64_t kMasksAt = 14 + kSmallestHeader;
constexpr std::uint64_t kMasksEnd = kMasksAt + 12;
// 16-bit pixels without masks: five bits each of red, green and blue.
constexpr std::array<std::uint32_t, 3> kPlain555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<std::uint32_t, 6> kDepths{1, 4, 8, 16, 24, 32};

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

bool readAt(std::FILE* file, std::uint64_t at, std::uint8_t* out, std::size_t size) {
    // `fseek` takes a long, so an offset past its range fails here instead of being narrowed. A
    // short read fails too.
    return at <= LONG_MAX && std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 &&
           std::fread(out, 1, size, file) == size;
}

// A mask is one run of bits within the pixel; none at all leaves its colour at zero.
bool validMask(std::uint32_t mask, std::uint32_t bitsPerPixel) {
    if (mask == 0) return true;
    // The depth is tested first because shifting a 32-bit value by 32 is undefined.
    if (bitsPerPixel < 32 && mask >> bitsPerPixel != 0) return false;
    // Moved down to bit 0, an unbroken run shares no bit with itself plus one: 0x07E0 gives 0x3F &
    // 0x40 = 0, while 0x05 & 0x06 = 4 shows a gap. A mask of all 32 bits wraps to zero and passes.
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// The masked bits of `pixel` on the scale of 0 to 255: the largest value they hold is 255.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const std::uint64_t value = (pixel & mask) >> std::countr_zero(mask);
    // In 64 bits, since a mask of all 32 bits shifts the one by 32.
    const std::uint64_t largest = (std::uint64_t{1} << std::popcount(mask)) - 1;
    // Half the divisor is added to round to the nearest: 16 of five bits gives (16 * 255 + 15) /
    // 31 = 132.
    return static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
}

}  // namespace

BmpLayout readBmpLayout(std::FILE* file, std::uint64_t size, const std::string& name, const PictureLimits& limits) {
    std::array<std::uint8_t, kMasksAt> h{};
    if (!readAt(file, 0, h.data(), h.size()) || h[0] != 'B' || h[1] != 'M') throw invalidPicture(name);
    const std::uint32_t offset = le32(&h[0x0A]);
    const std::uint32_t headerSize = le32(&h[0x0E]);
    const auto width = static_cast<std::int32_t>(le32(&h[0x12]));
    const auto height = static_cast<std::int32_t>(le32(&h[0x16]));
    BmpLayout layout;
    layout.bitsPerPixel = le16(&h[0x1C]);
    const std::uint32_t compression = le32(&h[0x1E]);
    const std::uint32_t colours = le32(&h[0x2E]);
    if (headerSize < kSmallestHeader || std::find(kDepths.begin(), kDepths.end(), layout.bitsPerPixel) == kDepths.end())
        throw invalidPicture(name);
    // Run-length rows are refused; masks go with 16 and 32 bits only.
    layout.colourMasks = compression == kMaskedRows;
    // Of the depths accepted above, only 16 and 32 divide by 16.
    if (compression != kPlainRows && !(layout.colourMasks && layout.bitsPerPixel % 16 == 0)) throw invalidPicture(name);
    // The smallest int has no positive counterpart, so `std::abs` below would overflow.
    if (height == INT_MIN) throw invalidPicture(name);
    // Has to come before the casts and the row arithmetic: it refuses zero and negative widths and
    // bounds both sides.
    checkPictureSize(width, std::abs(height), name, limits);
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(std::abs(height));
    layout.topDown = height < 0;

    layout.paletteAt = 14ULL + headerSize;
    std::uint64_t pixelsAtLeast = layout.paletteAt;
    if (layout.bitsPerPixel <= 8) {
        const std::uint32_t full = 1U << layout.bitsPerPixel;
        layout.paletteColours = colours == 0 ? full : colours;
        // A count of zero stands for the full palette, 16 entries at 4 bits; more entries than an
        // index can reach are refused.
        if (layout.paletteColours > full) throw invalidPicture(name);
        pixelsAtLeast += 4ULL * layout.paletteColours;
    }
    if (layout.colourMasks) {
        std::array<std::uint8_t, kMasksEnd - kMasksAt> masks{};
        if (!readAt(file, kMasksAt, masks.data(), masks.size())) throw invalidPicture(name);
        for (std::size_t c = 0; c < 3; ++c) layout.masks[c] = le32(&masks[4 * c]);
        if (!std::all_of(layout.masks.begin(), layout.masks.end(),
                         [&](std::uint32_t mask) { return validMask(mask, layout.bitsPerPixel); }))
            throw invalidPicture(name);
        pixelsAtLeast = std::max(pixelsAtLeast, kMasksEnd);
    } else if (layout.bitsPerPixel == 16) {
        layout.masks = kPlain555;
    }
    // Pixels said to begin inside the headers begin after them, where the image library reads them.
    layout.pixelsAt = std::max<std::uint64_t>(offset, pixelsAtLeast);
    const std::uint64_t rowBytes = (std::uint64_t{layout.width} * layout.bitsPerPixel + 7) / 8;
    // Ten pixels of 24 bits take 30 bytes, padded to a stride of 32.
    layout.stride = (rowBytes + 3) / 4 * 4;
    // Also bounds the buffer `readBmpColours` allocates for the rows by the length of the file.
    if (size < layout.pixelsAt + layout.stride * layout.height) throw invalidPicture(name);
    return layout;
}

bool imageLibraryReads(const BmpLayout& layout) {
    if (layout.bitsPerPixel <= 8) return layout.paletteColours == 1U << layout.bitsPerPixel;
    return layout.bitsPerPixel == 24 || (layout.bitsPerPixel == 32 && !layout.colourMasks);
}

// Layouts of 24 bits, or 32 bits without masks, must not come here: `readBmpLayout` leaves their
// masks at zero, and the pixel step below is two or four bytes.
std::vector<std::uint8_t> readBmpColours(std::FILE* file, const BmpLayout& layout, const std::string& name) {
    std::vector<std::uint8_t> palette(4 * std::size_t{layout.paletteColours});
    std::vector<std::uint8_t> rows(layout.stride * layout.height);
    if ((!palette.empty() && !readAt(file, layout.paletteAt, palette.data(), palette.size())) ||
        !readAt(file, layout.pixelsAt, rows.data(), rows.size()))
        throw invalidPicture(name);
    const std::size_t plane = std::size_t{layout.width} * layout.height;
    std::vector<std::uint8_t> planes(3 * plane);
    const std::uint32_t bits = layout.bitsPerPixel;
    for (std::uint32_t fileRow = 0; fileRow < layout.height; ++fileRow) {
        const std::uint8_t* row = &rows[fileRow * layout.stride];
        // Bottom-up files store the lowest row first; with height 3, file row 0 becomes y = 2.
        const std::uint32_t y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            std::array<std::uint8_t, 3> rgb{};
            if (bits <= 8) {
                // The first pixel of a byte in its highest bits; palette entries are blue, green, red, unused.
                const std::uint32_t bit = x * bits;
                // At 4 bits, x = 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, its low
                // half.
                const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1U << bits) - 1);
                // Can happen only with a short palette; without the test the lookup would run past
                // its end.
                if (index >= layout.paletteColours) throw invalidPicture(name);
                rgb = {palette[4 * index + 2], palette[4 * index + 1], palette[4 * index]};
            } else {
                const std::uint32_t pixel = bits == 16 ? le16(&row[2 * x]) : le32(&row[4 * x]);
                for (std::size_t c = 0; c < 3; ++c) rgb[c] = channel(pixel, layout.masks[c]);
            }
            for (std::size_t c = 0; c < 3; ++c) planes[c * plane + std::size_t{y} * layout.width + x] = rgb[c];
        }
    }
    return planes;
}

}  // namespace orvanta::pictures
