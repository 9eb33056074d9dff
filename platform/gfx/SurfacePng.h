// Surfaces to and from PNG files: screenshots, golden images of the tests and
// the demo tool's output. Pixels are written as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxSurface;

// An image held as ARGB words, row after row.
struct ArgbImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

ArgbImage SurfaceToImage(const GfxSurface& surface);

// False (and an empty image) when the file cannot be written or read, or is
// not a PNG this reader takes; never throws on bad input.
bool WritePng(const std::string& path, const ArgbImage& image);
bool ReadPng(const std::string& path, ArgbImage& image);

}  // namespace gfx
