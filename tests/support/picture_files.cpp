#include "tests/support/picture_files.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace orvanta::test {

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v);
    put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> bmpBytes(const Pixels& pixels, int bits) {
    const auto height = static_cast<std::uint32_t>(pixels.size());
    const auto width = static_cast<std::uint32_t>(pixels.at(0).size());
    std::vector<Pixel> palette;
    if (bits <= 8) {
        for (const auto& row : pixels)
            for (const Pixel& p : row)
                if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
        if (palette.size() > (1U << bits)) throw std::logic_error("too many colours for the palette");
        palette.resize(1U << bits);
    }
    const std::uint32_t stride = (width * bits + 31) / 32 * 4;
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size()) * 4;
    std::vector<std::uint8_t> out(offset + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    put32(out, 10, offset);
    put32(out, 14, 40);
    put32(out, 18, width);
    put32(out, 22, height);
    put16(out, 26, 1);
    put16(out, 28, static_cast<std::uint32_t>(bits));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        out[54 + i * 4] = palette[i].b;
        out[55 + i * 4] = palette[i].g;
        out[56 + i * 4] = palette[i].r;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = &out[offset + (height - 1 - y) * stride];
        for (std::uint32_t x = 0; x < width; ++x) {
            const Pixel& p = pixels[y][x];
            const auto index = static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), p) - palette.begin());
            switch (bits) {
                case 1: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
                case 8: row[x] = index; break;
                case 24: row[x * 3] = p.b, row[x * 3 + 1] = p.g, row[x * 3 + 2] = p.r; break;
                case 32: row[x * 4] = p.b, row[x * 4 + 1] = p.g, row[x * 4 + 2] = p.r, row[x * 4 + 3] = 255; break;
                default: throw std::logic_error("no such depth");
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> pngBytes(const Pixels& pixels, PngKind kind) {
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
        for (const auto& row : pixels)
            for (const Pixel& p : row)
                if (std::none_of(colours.begin(), colours.end(), [&](const png_color& c) { return c.red == p.r && c.green == p.g && c.blue == p.b; }))
                    colours.push_back(png_color{p.r, p.g, p.b});
        if (colours.size() > 16) throw std::logic_error("too many colours for the palette");
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    if (kind == PngKind::RgbaSmallWindow) png_set_compression_window_bits(png, 9);
    png_write_info(png, info);
    if (palette) png_set_packing(png);  // one index a byte in, two a byte in the file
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

std::vector<std::uint8_t> pngChunk(const std::string& type, const std::vector<std::uint8_t>& data) {
    // Sized once and filled in place: length, type, data, then the CRC of type and data.
    std::vector<std::uint8_t> out(4 + type.size() + data.size() + 4);
    const auto putBigEndian = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    putBigEndian(0, static_cast<std::uint32_t>(data.size()));
    const auto dataAt = std::copy(type.begin(), type.end(), out.begin() + 4);
    std::copy(data.begin(), data.end(), dataAt);
    const std::size_t summed = type.size() + data.size();
    putBigEndian(4 + summed, static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(summed))));
    return out;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& raw) {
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
