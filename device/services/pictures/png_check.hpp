#pragma once
// The PNG layout libpng accepts, checked before the image library's PNG reader sees a file:
// that reader frees only part of what libpng allocated when libpng refuses a file, so every
// file libpng would refuse is refused here first.
#include <cstdio>
#include <string>

#include "device/services/pictures/picture_file.hpp"

namespace orvanta::pictures {

// Reads `file` from its current position (after nothing: the signature comes first) to its
// end. Accepts a signature; one header chunk, first, with a size within `limits`, a valid
// depth and colour kind, no or Adam7 interlacing; a palette at most once, before the image
// data, there for palette images and absent from grey ones; no critical chunk libpng does not
// know; the image data chunks back to back, inflating completely to exactly the rows the
// header implies, each with a known filter; every chunk whole with its checksum; the end chunk
// last. Anything else fails with code 9 naming `name`.
void checkPng(std::FILE* file, const std::string& name, const PictureLimits& limits);

}  // namespace orvanta::pictures
