#include "device/services/pictures/picture_file.hpp"
#include "device/services/pictures/png_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <memory>

// No window system, no messages on the console (its exceptions come quietly), and PNG
// through libpng rather than through an external converter.
#define cimg_display 0
#define cimg_verbosity 0
#define cimg_use_png
#include <CImg.h>

#include "texts/language.hpp"
#include "texts/message_formats.hpp"

namespace orvanta::pictures {

namespace {

constexpr std::int32_t kInvalidFile = 9;
constexpr std::int32_t kInvalidFileMessage = 11;
constexpr int kDarkBelow = 128;

using Image = cimg_library::CImg<std::uint16_t>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool readExactly(std::FILE* file, std::uint8_t* out, std::size_t size) { return std::fread(out, 1, size, file) == size; }

// What the image library's BMP reader would read wrongly without a word: a palette of
// another size, a depth it does not know (a black picture), compressed rows (an external
// program), rows past the end of the file (zeros, black again).
void checkBmp(std::FILE* file, std::uint64_t size, const std::string& name, const PictureLimits& limits) {
    std::array<std::uint8_t, 54> h{};
    if (!readExactly(file, h.data(), h.size()) || h[0] != 'B' || h[1] != 'M') throw invalidPicture(name);
    const std::uint32_t offset = le32(&h[0x0A]);
    const std::uint32_t headerSize = le32(&h[0x0E]);
    const auto width = static_cast<std::int32_t>(le32(&h[0x12]));
    const auto height = static_cast<std::int32_t>(le32(&h[0x16]));
    const std::uint32_t bitsPerPixel = std::uint32_t{h[0x1C]} | std::uint32_t{h[0x1D]} << 8;
    const std::uint32_t compression = le32(&h[0x1E]);
    const std::uint32_t colours = le32(&h[0x2E]);
    constexpr std::array<std::uint32_t, 6> kDepths{1, 4, 8, 16, 24, 32};
    if (headerSize < 40 || std::find(kDepths.begin(), kDepths.end(), bitsPerPixel) == kDepths.end())
        throw invalidPicture(name);
    // 0: plain rows; 3: plain rows with colour masks, which the reader takes as the usual ones.
    if (compression != 0 && compression != 3) throw invalidPicture(name);
    if (height == INT_MIN) throw invalidPicture(name);
    checkPictureSize(width, std::abs(height), name, limits);
    std::uint64_t paletteSize = 0;
    if (bitsPerPixel < 16) {
        const std::uint32_t full = 1U << bitsPerPixel;
        if (colours != 0 && colours != full) throw invalidPicture(name);
        paletteSize = 4ULL * full;
    }
    const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(width)} * bitsPerPixel + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    const std::uint64_t pixels = std::max<std::uint64_t>(offset, 14ULL + headerSize + paletteSize);
    if (size < pixels + stride * static_cast<std::uint64_t>(std::abs(height))) throw invalidPicture(name);
}

// 16-bit samples come down to 8; the reader's smaller depths are already widened to 8.
int sample(const Image& image, unsigned x, unsigned y, unsigned channel, unsigned bitsPerValue) {
    const int value = image(x, y, 0, channel);
    return bitsPerValue > 8 ? value >> 8 : value;
}

// One, two (grey and alpha), three or four channels; alpha is laid over white paper, so a
// transparent pixel prints nothing.
int meanOf(const Image& image, unsigned x, unsigned y, unsigned bitsPerValue) {
    const unsigned channels = image.spectrum();
    const bool grey = channels <= 2;
    const bool alpha = channels == 2 || channels == 4;
    int sum = 0;
    for (unsigned c = 0; c < 3; ++c) sum += sample(image, x, y, grey ? 0 : c, bitsPerValue);
    if (!alpha) return sum / 3;
    const int a = sample(image, x, y, channels - 1, bitsPerValue);
    const int mean = sum / 3;
    return (mean * a + 255 * (255 - a) + 127) / 255;
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& fileName) {
    // An address is no file name, whatever it ends with.
    if (fileName.find("://") != std::string::npos) return std::nullopt;
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "bmp") return PictureFormat::Bmp;
    if (extension == "png") return PictureFormat::Png;
    return std::nullopt;
}

BadCommandResultException invalidPicture(const std::string& detail) {
    return BadCommandResultException(kInvalidFile, formatMessage(kInvalidFileMessage, currentLanguage(), detail));
}

BadCommandResultException pictureTooLarge(std::uint64_t width, std::uint64_t height, const PictureLimits& limits) {
    return invalidPicture(fmt::format("too large {}x{}, max {}x{}", width, height, limits.maxWidth, limits.maxHeight));
}

void checkPictureSize(std::int64_t width, std::int64_t height, const std::string& name, const PictureLimits& limits) {
    if (width <= 0 || height <= 0) throw invalidPicture(name);
    if (width > limits.maxWidth || height > limits.maxHeight) throw pictureTooLarge(width, height, limits);
}

DotPicture decodePicture(std::FILE* file, std::uint64_t size, PictureFormat format, const std::string& name,
                         const PictureLimits& limits) {
    if (format == PictureFormat::Bmp) checkBmp(file, size, name, limits);
    else checkPng(file, name, limits);
    if (std::fseek(file, 0, SEEK_SET) != 0) throw invalidPicture(name);
    Image image;
    unsigned bitsPerValue = 8;
    try {
        if (format == PictureFormat::Bmp) image.load_bmp(file);
        else image.load_png(file, &bitsPerValue);
    } catch (const cimg_library::CImgException&) {
        throw invalidPicture(name);
    } catch (const std::bad_alloc&) {
        throw invalidPicture(name);
    }
    if (image.is_empty()) throw invalidPicture(name);
    checkPictureSize(image.width(), image.height(), name, limits);
    DotPicture picture(image.width(), image.height());
    for (unsigned y = 0; y < picture.height(); ++y)
        for (unsigned x = 0; x < picture.width(); ++x)
            if (meanOf(image, x, y, bitsPerValue) < kDarkBelow) picture.setDot(x, y);
    return picture;
}

DotPicture readPicture(const std::string& fileName, const PictureLimits& limits) {
    const auto format = pictureFormatOf(fileName);
    if (!format) throw invalidPicture(fileName);
    // Not blocking, so that a name of a pipe or a device refuses at once instead of hanging.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw invalidPicture(fileName);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw invalidPicture(fileName);
    }
    const File file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        throw invalidPicture(fileName);
    }
    return decodePicture(file.get(), static_cast<std::uint64_t>(info.st_size), *format, fileName, limits);
}

}  // namespace orvanta::pictures
