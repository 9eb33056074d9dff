/*
 * Copies a surface row by row into packed 32-bit ARGB words, and writes or reads such images as
 * PNG files through libpng's simplified API. The row conversion deals with the surface's own
 * format, so the PNG functions meet one pixel layout only. ReadPng checks the size from the header
 * before it allocates, and hands pixels out only after the whole decode succeeded.
 */
#include "platform/gfx/SurfacePng.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/PixelFormat.h"

namespace gfx {

ArgbImage SurfaceToImage(const GfxSurface& s) {
  ArgbImage img;
  img.width = int(s.Width());
  img.height = int(s.Height());
  img.pixels.resize(size_t(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    ConvertRowToArgb(s.Format(), s.Row(uint32_t(y)), &img.pixels[size_t(y) * img.width], size_t(img.width));
  return img;
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool WritePng(const std::string& path, const ArgbImage& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = uint32_t(image.width);
  png.height = uint32_t(image.height);
  png.format = PNG_FORMAT_BGRA;  // ARGB words in memory order on a little-endian machine
  // Stride 0 means rows packed without gaps, so pixels must hold width x height words.
  const bool ok = png_image_write_to_stdio(&png, f.get(), 0, image.pixels.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

bool ReadPng(const std::string& path, ArgbImage& image) {
  image = {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Bounds the allocation below: 16384 x 16384 words take 1 GiB.
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels = std::move(pixels);
  return true;
}

}  // namespace gfx
