#pragma once
// Picture files the register can print: BMP and PNG, read into one-bit dots (dark pixels).
//
// Only the two readers of the image library that decode in process are used, on a stream
// this code opened itself, after the file's own header has been checked: never the
// library's general loader, which hands unknown formats to external programs and fetches
// names that look like addresses. Whatever is refused fails with code 9 and the localized
// "Invalid bmp file: {}" text.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/exceptions.hpp"

namespace orvanta::pictures {

enum class PictureFormat { Bmp, Png };

// By the name's extension, in any case; none for every other name.
std::optional<PictureFormat> pictureFormatOf(const std::string& fileName);

// The largest picture the register's buffer takes.
struct PictureLimits {
    std::uint32_t maxWidth = 0;
    std::uint32_t maxHeight = 0;
};

// One bit per pixel: set where the pixel prints.
class DotPicture {
public:
    DotPicture(std::uint32_t width, std::uint32_t height) : width_(width), height_(height), dots_(std::size_t{width} * height) {}
    std::uint32_t width() const noexcept { return width_; }
    std::uint32_t height() const noexcept { return height_; }
    bool dot(std::uint32_t x, std::uint32_t y) const { return dots_[std::size_t{y} * width_ + x]; }
    void setDot(std::uint32_t x, std::uint32_t y) { dots_[std::size_t{y} * width_ + x] = true; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<bool> dots_;
};

// Code 9 with message 11 in the process language, filled with `detail`.
BadCommandResultException invalidPicture(const std::string& detail);
// Code 9 "... too large WxH, max WxH".
BadCommandResultException pictureTooLarge(std::uint64_t width, std::uint64_t height, const PictureLimits& limits);
// Refuses a size of nothing (naming `name`) and one past `limits` ("too large").
void checkPictureSize(std::int64_t width, std::int64_t height, const std::string& name, const PictureLimits& limits);

// Reads the picture file `fileName`: a regular file named .bmp or .png whose first bytes say
// the same, within `limits`.
DotPicture readPicture(const std::string& fileName, const PictureLimits& limits);

// Decodes `size` bytes of `file` from its start as a picture of `format`; `name` is what
// the refusals show.
DotPicture decodePicture(std::FILE* file, std::uint64_t size, PictureFormat format, const std::string& name,
                         const PictureLimits& limits);

}  // namespace orvanta::pictures
