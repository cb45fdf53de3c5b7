// Any bytes read as a .bmp and as a .png picture: either a picture within the limits or the
// refusal with code 9, never a crash, an external program or an allocation the limits do not
// bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "device/services/pictures/picture_file.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using namespace orvanta::pictures;

constexpr PictureLimits kLimits{576, 1200};

void decodeAs(const std::uint8_t* data, std::size_t size, PictureFormat format) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return;
    try {
        const DotPicture picture = decodePicture(file, size, format, "fuzz", kLimits);
        FUZZ_CHECK(picture.width() > 0 && picture.width() <= kLimits.maxWidth);
        FUZZ_CHECK(picture.height() > 0 && picture.height() <= kLimits.maxHeight);
    } catch (const orvanta::BadCommandResultException& e) {
        FUZZ_CHECK(e.code() == 9);
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen wants a buffer
    decodeAs(data, size, PictureFormat::Bmp);
    decodeAs(data, size, PictureFormat::Png);
    return 0;
}
