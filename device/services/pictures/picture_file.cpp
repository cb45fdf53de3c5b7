/*
 * Reads a picture file into the one-bit dots the register prints. `readPicture` picks the format
 * from the name, opens the file and hands the stream to `decodePicture`, which has it checked and
 * decoded by `loadBmp` or `loadPng` and then compares each pixel's brightness with a threshold.
 * The headers are checked against the limits before the image library decodes anything, and that
 * order has to stay. Every refusal goes through `invalidPicture`, so callers see one kind of
 * exception whichever step failed.
 */
#include "device/services/pictures/picture_file.hpp"
#include "device/services/pictures/bmp_file.hpp"
#include "device/services/pictures/png_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
    // `unique_ptr` calls this for a non-null stream only, so a failed `fdopen` closes nothing
    // here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
    // Grey counts its one channel three times, so the division by 3 gives it back unchanged.
    for (unsigned c = 0; c < 3; ++c) sum += sample(image, x, y, grey ? 0 : c, bitsPerValue);
    if (!alpha) return sum / 3;
    const int a = sample(image, x, y, channels - 1, bitsPerValue);
    const int mean = sum / 3;
    // Rounded to the nearest. Black at alpha 128 gives (255 * 127 + 127) / 255 = 127 and prints;
    // at alpha 127 it gives 128 and stays paper.
    return (mean * a + 255 * (255 - a) + 127) / 255;
}

// The library's own BMP reader where it reads the pixels as their colours, else the colours
// decoded here.
Image loadBmp(std::FILE* file, std::uint64_t size, const std::string& name, const PictureLimits& limits) {
    const BmpLayout layout = readBmpLayout(file, size, name, limits);
    if (!imageLibraryReads(layout)) {
        const std::vector<std::uint8_t> planes = readBmpColours(file, layout, name);
        return Image(planes.data(), layout.width, layout.height, 1, 3);
    }
    // Reading the headers moved the stream, and the library's reader expects the file from its
    // start.
    if (std::fseek(file, 0, SEEK_SET) != 0) throw invalidPicture(name);
    Image image;
    image.load_bmp(file);
    return image;
}

Image loadPng(std::FILE* file, const std::string& name, const PictureLimits& limits, unsigned& bitsPerValue) {
    checkPng(file, name, limits);
    // `checkPng` has read the stream to its end.
    if (std::fseek(file, 0, SEEK_SET) != 0) throw invalidPicture(name);
    Image image;
    // Reports the file's bits per sample, by which `sample` later decides whether to shift 16-bit
    // values down.
    image.load_png(file, &bitsPerValue);
    return image;
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const std::string& fileName) {
    // An address is no file name, whatever it ends with.
    if (fileName.find("://") != std::string::npos) return std::nullopt;
    const auto dot = fileName.rfind('.');
    // A dot followed by a slash belongs to a directory: "a.png/b" has no extension.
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
    // Signed 64 bits hold both a negative BMP width and any unsigned 32-bit PNG size. Negatives
    // must go first, as `pictureTooLarge` takes unsigned values.
    if (width <= 0 || height <= 0) throw invalidPicture(name);
    if (width > limits.maxWidth || height > limits.maxHeight) throw pictureTooLarge(width, height, limits);
}

DotPicture decodePicture(std::FILE* file, std::uint64_t size, PictureFormat format, const std::string& name,
                         const PictureLimits& limits) {
    Image image;
    // Stays 8 for a BMP, whose samples are then used unshifted.
    unsigned bitsPerValue = 8;
    try {
        image = format == PictureFormat::Bmp ? loadBmp(file, size, name, limits)
                                             : loadPng(file, name, limits, bitsPerValue);
    } catch (const cimg_library::CImgException&) {
        // Only the library's exceptions are translated; a refusal thrown by the checks passes
        // through with its own text, such as "too large".
        throw invalidPicture(name);
    } catch (const std::bad_alloc&) {
        throw invalidPicture(name);
    }
    if (image.is_empty()) throw invalidPicture(name);
    // Checks the size the library actually decoded, which is what the dots are allocated by.
    checkPictureSize(image.width(), image.height(), name, limits);
    DotPicture picture(image.width(), image.height());
    // Strictly below the threshold: a mean of 127 prints, 128 does not.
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
    // Asks the open descriptor, not the name, so the file examined is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw invalidPicture(fileName);
    }
    // From here the stream owns the descriptor and closes it, also when decoding throws; only a
    // failed `fdopen` leaves it to be closed by hand.
    const File file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        throw invalidPicture(fileName);
    }
    return decodePicture(file.get(), static_cast<std::uint64_t>(info.st_size), *format, fileName, limits);
}

}  // namespace orvanta::pictures
