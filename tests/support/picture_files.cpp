/*
 * Builds BMP and PNG pictures in memory from rows of pixels, laying out the BMP bytes by hand and
 * leaving PNG encoding to libpng. Both BMP writers start from a zero-filled BmpFrame that has
 * worked out its headers, tables and row stride, then fill in the pixels through its row method,
 * which hides whether rows run up or down. storedIn cuts channels to the same bits as bmp16Bytes,
 * so a decoded 16-bit picture can be compared exactly. Single PNG chunks and zlib streams can be
 * made separately, and writeFile puts bytes on disk.
 */
#include "tests/support/picture_files.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orvanta::test {

namespace {

// Little-endian, as BMP needs. Only the low 16 bits of v are stored, which lets put32 pass its
// whole value for the lower half. The vector must already hold the bytes, since nothing grows
// here.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

// A BMP of zero rows: the file header, an information header of `headerSize` bytes and the
// `tables` after it (a palette or masks); `height` below zero stores the rows from the top.
struct BmpFrame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t height;
    bool topDown;
    std::uint32_t offset;
    std::uint32_t stride;

    // The stride rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 gives 4 words, so 16 bytes. The pixel offset counts the 14-byte file header, the
    // information header and the tables.
    BmpFrame(std::uint32_t width, std::int32_t signedHeight, int bits, std::uint32_t headerSize,
             std::uint32_t compression, std::uint32_t colours, const std::vector<std::uint8_t>& tables)
        : height(static_cast<std::uint32_t>(std::abs(signedHeight))),
          topDown(signedHeight < 0),
          offset(14 + headerSize + static_cast<std::uint32_t>(tables.size())),
          stride((width * static_cast<std::uint32_t>(bits) + 31) / 32 * 4) {
        // The zeros matter: bmpBytes ORs its 1-bit and 4-bit indexes into them, and the row
        // padding and the header fields not set below stay 0.
        bytes.assign(offset + stride * height, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
        put32(bytes, 10, offset);
        put32(bytes, 14, headerSize);
        put32(bytes, 18, width);
        // A negative height is stored as its two's complement, so -2 becomes 0xFFFFFFFE; that sign
        // tells a reader that the rows run from the top.
        put32(bytes, 22, static_cast<std::uint32_t>(signedHeight));
        put16(bytes, 26, 1);
        put16(bytes, 28, static_cast<std::uint32_t>(bits));
        put32(bytes, 30, compression);
        // Zero here means the full palette of the depth, so a shorter table needs its real count.
        put32(bytes, 46, colours);
        std::copy(tables.begin(), tables.end(), bytes.begin() + 14 + headerSize);
    }
    // The bytes of picture row y (from the top).
    std::uint8_t* row(std::uint32_t y) { return &bytes[offset + (topDown ? y : height - 1 - y) * stride]; }
};

// The BMP compression value for uncompressed rows whose channels are described by masks.
constexpr std::uint32_t kMaskedRows = 3;

struct Bmp16Shape {
    std::uint32_t greenBits;
    bool masks;
    std::uint32_t headerSize;
    bool topDown;
};

// A 40-byte header gets its masks as a table after it, while the 124-byte one has them inside. A
// value outside the enum falls through to the throw.
Bmp16Shape shapeOf(Bmp16 layout) {
    switch (layout) {
        case Bmp16::Rgb555: return {5, false, 40, false};
        case Bmp16::Rgb555Masks: return {5, true, 40, false};
        case Bmp16::Rgb565Masks: return {6, true, 124, true};
    }
    throw std::logic_error("no such layout");
}

// The high `bits` of an 8-bit value, and back: the largest value of the bits is 255.
std::uint32_t highBits(std::uint8_t value, std::uint32_t bits) { return value >> (8 - bits); }
// Adding half the divisor rounds to the nearest value: 16 in five bits gives (4080 + 15) / 31 =
// 132, and 31 gives 255.
std::uint8_t widened(std::uint32_t value, std::uint32_t bits) {
    const std::uint32_t largest = (1U << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + largest / 2) / largest);
}

}  // namespace

// For depths up to 8 the distinct colours are gathered in order of first appearance and each pixel
// becomes an index into them; deeper pictures store the channels directly. A picture without rows
// throws from at(0).
std::vector<std::uint8_t> bmpBytes(const Pixels& pixels, int bits, BmpPalette kind) {
    const auto height = static_cast<std::int32_t>(pixels.size());
    const auto width = static_cast<std::uint32_t>(pixels.at(0).size());
    std::vector<Pixel> palette;
    if (bits <= 8) {
        // Pixels are compared with their alpha, so two that differ only there take two entries,
        // although the table keeps no alpha.
        for (const auto& row : pixels)
            for (const Pixel& p : row)
                if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
        if (palette.size() > (1U << bits)) throw std::logic_error("too many colours for the palette");
        // The added entries are black and come last, so the search below still finds the picture's
        // own colours at their first index.
        if (kind == BmpPalette::Full) palette.resize(1U << bits);
    }
    std::vector<std::uint8_t> table;
    for (const Pixel& p : palette) table.insert(table.end(), {p.b, p.g, p.r, 0});
    const std::uint32_t used = kind == BmpPalette::Used ? static_cast<std::uint32_t>(palette.size()) : 0;
    BmpFrame bmp(width, height, bits, 40, 0, used, table);
    for (std::uint32_t y = 0; y < bmp.height; ++y) {
        // With three rows stored from the bottom, y = 0 lands two strides after the start of the
        // pixel data.
        std::uint8_t* row = bmp.row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const Pixel& p = pixels[y][x];
            // Only the palette depths use this; at 24 and 32 bits the palette is empty and the
            // index is 0.
            const auto index = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), p) - palette.begin());
            switch (bits) {
                // The leftmost pixel takes the highest bits. In 1 bit, x = 10 goes to byte 1 with
                // a shift of 5; in 4 bits, an even x takes the upper half of its byte.
                case 1: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 == 0 ? 4 : 0)); break;
                case 8: row[x] = index; break;
                case 24: row[x * 3] = p.b, row[x * 3 + 1] = p.g, row[x * 3 + 2] = p.r; break;
                case 32: row[x * 4] = p.b, row[x * 4 + 1] = p.g, row[x * 4 + 2] = p.r, row[x * 4 + 3] = 255; break;
                default: throw std::logic_error("no such depth");
            }
        }
    }
    return bmp.bytes;
}

std::vector<std::uint8_t> bmp16Bytes(const Pixels& pixels, Bmp16 layout) {
    const Bmp16Shape shape = shapeOf(layout);
    const auto height = static_cast<std::int32_t>(pixels.size());
    const auto width = static_cast<std::uint32_t>(pixels.at(0).size());
    // Blue fills the low five bits, green starts at bit 5 and red follows it. Five green bits put
    // red at bit 10 with mask 0x7C00, six put it at bit 11 with mask 0xF800.
    const std::uint32_t redShift = 5 + shape.greenBits;
    const std::uint32_t masks[] = {0x1FU << redShift, ((1U << shape.greenBits) - 1) << 5, 0x1F};
    std::vector<std::uint8_t> tables;
    // The three masks need 12 bytes of their own only after the short header. Either way they
    // start at byte 54, which is 14 + 40, so the loop below serves both layouts.
    if (shape.masks && shape.headerSize == 40) tables.resize(12);
    BmpFrame bmp(width, shape.topDown ? -height : height, 16, shape.headerSize, shape.masks ? kMaskedRows : 0, 0, tables);
    if (shape.masks)
        for (std::size_t c = 0; c < 3; ++c) put32(bmp.bytes, 54 + 4 * c, masks[c]);
    for (std::uint32_t y = 0; y < bmp.height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const Pixel& p = pixels[y][x];
            // With six green bits, red 255, green 128 and blue 8 become 31, 32 and 1, which pack
            // to 0xFC01.
            const std::uint32_t value = highBits(p.r, 5) << redShift | highBits(p.g, shape.greenBits) << 5 | highBits(p.b, 5);
            // put16 takes an index, so the row pointer is turned back into its distance from the
            // start of the bytes.
            put16(bmp.bytes, static_cast<std::size_t>(bmp.row(y) - bmp.bytes.data()) + 2 * x, value);
        }
    return bmp.bytes;
}

// Each channel is cut and widened again: a red of 100 becomes 12 in five bits and comes back as
// 99. Alpha is not stored, so the result has the default 255.
Pixel storedIn(Bmp16 layout, Pixel pixel) {
    const std::uint32_t green = shapeOf(layout).greenBits;
    return Pixel{widened(highBits(pixel.r, 5), 5), widened(highBits(pixel.g, green), green), widened(highBits(pixel.b, 5), 5)};
}

std::vector<std::uint8_t> pngBytes(const Pixels& pixels, PngKind kind) {
    // Indexed by the value of the kind, so the entries must keep the order of the PngKind enum.
    static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY,    PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                           PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY,     PNG_COLOR_TYPE_PALETTE,
                                           PNG_COLOR_TYPE_RGB,     PNG_COLOR_TYPE_RGB_ALPHA};
    const bool colour = kind == PngKind::Rgb || kind == PngKind::Rgba || kind == PngKind::RgbInterlaced ||
                        kind == PngKind::RgbaSmallWindow;
    const bool alpha = kind == PngKind::GreyAlpha || kind == PngKind::Rgba || kind == PngKind::RgbaSmallWindow;
    const bool wide = kind == PngKind::Grey16;
    const bool palette = kind == PngKind::Palette;
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng delivers the encoded bytes piece by piece. A C callback cannot capture, so it reaches
    // the output vector through the I/O pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + size);
        },
        nullptr);
    const auto width = static_cast<png_uint_32>(pixels.at(0).size());
    png_set_IHDR(png, info, width, static_cast<png_uint_32>(pixels.size()), wide ? 16 : palette ? 4 : 8,
                 kColourTypes[static_cast<int>(kind)],
                 kind == PngKind::RgbInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    if (palette) {
        // Only red, green and blue are compared here, so pixels that differ in alpha alone share
        // an entry, unlike in bmpBytes.
        for (const auto& row : pixels)
            for (const Pixel& p : row)
                if (std::none_of(colours.begin(), colours.end(), [&](const png_color& c) { return c.red == p.r && c.green == p.g && c.blue == p.b; }))
                    colours.push_back(png_color{p.r, p.g, p.b});
        if (colours.size() > 16) throw std::logic_error("too many colours for the palette");
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    // Set before the first row is compressed, because a zlib stream fixes its window size when it
    // begins.
    if (kind == PngKind::RgbaSmallWindow) png_set_compression_window_bits(png, 9);
    png_write_info(png, info);
    if (palette) png_set_packing(png);  // one index a byte in, two a byte in the file
    // Gives 7 passes for Adam7 and 1 otherwise. Each pass must be given all the rows again in
    // full; libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto& row : pixels) {
            std::vector<std::uint8_t> bytes;
            for (const Pixel& p : row) {
                if (palette) {
                    const auto at = std::find_if(colours.begin(), colours.end(), [&](const png_color& c) { return c.red == p.r && c.green == p.g && c.blue == p.b; });
                    bytes.push_back(static_cast<std::uint8_t>(at - colours.begin()));
                    continue;
                }
                bytes.push_back(p.r);
                if (wide) bytes.push_back(p.r);  // big-endian p.r * 257
                if (colour) bytes.insert(bytes.end(), {p.g, p.b});
                if (alpha) bytes.push_back(p.a);
            }
            png_write_row(png, bytes.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The length field counts the data alone, without type or checksum. A valid PNG needs a type of
// four letters, which the caller must supply.
std::vector<std::uint8_t> pngChunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    // Sized once and filled in place: length, type, data, then the CRC of type and data.
    std::vector<std::uint8_t> out(4 + type.size() + data.size() + 4);
    const auto putBigEndian = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    putBigEndian(0, static_cast<std::uint32_t>(data.size()));
    const auto dataAt = std::copy(type.begin(), type.end(), out.begin() + 4);
    std::copy(data.begin(), data.end(), dataAt);
    // The checksum leaves out the length field, so it starts at byte 4. With a four-letter type
    // and 3 bytes of data, 7 bytes are summed and the CRC goes to byte 11 of 15.
    const std::size_t summed = type.size() + data.size();
    putBigEndian(4 + summed, static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(summed))));
    return out;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& raw) {
    // The bound is the worst case, so the output always has room; compress then sets size to the
    // bytes it used, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> out(size);
    if (compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) throw std::runtime_error("compress");
    out.resize(size);
    return out;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orvanta::test
