// PNG decoding through libpng, reading from an engine file.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"

namespace {

const char kOutOfMemory[] = "Visual PNG: out of memory";

// Everything a decode holds, so the error path can free it in one place.
struct PngDecode {
  TFile* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  char message[256] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
  snprintf(decode->message, sizeof decode->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, png_size_t count) {
  auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (count > 0x7fffffff || FileRead(decode->file, data, static_cast<int>(count)) != static_cast<int>(count))
    png_error(png, "Read Error");
}

void FreeDecode(PngDecode* decode) {
  if (decode->png) png_destroy_read_struct(&decode->png, decode->info ? &decode->info : nullptr, nullptr);
  free(decode->rows);
  free(decode->pixels);
  FileClose(decode->file);
  *decode = PngDecode{};
}

// Sets the conversions to 8-bit blue, green, red, alpha; returns hasAlpha.
bool SetTransforms(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  const bool carriesAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  if (!carriesAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);

  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);

  if (colourType == PNG_COLOR_TYPE_PALETTE) return transparency;
  return (colourType & PNG_COLOR_MASK_ALPHA) != 0;
}

// The decode proper; false with `decode->message` set on a library error.
// Kept free of objects with destructors: libpng leaves it by longjmp.
bool DecodePng(PngDecode* decode, int* width, int* height, int* side, bool* hasAlpha) {
  if (setjmp(png_jmpbuf(decode->png))) return false;

  png_set_read_fn(decode->png, decode, ReadFromFile);
  png_set_sig_bytes(decode->png, 8);
  png_read_info(decode->png, decode->info);

  const png_uint_32 w = png_get_image_width(decode->png, decode->info);
  const png_uint_32 h = png_get_image_height(decode->png, decode->info);
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
    snprintf(decode->message, sizeof decode->message, "picture of %ux%u is too large", w, h);
    return false;
  }
  *hasAlpha = SetTransforms(decode->png, decode->info);
  png_read_update_info(decode->png, decode->info);
  if (png_get_rowbytes(decode->png, decode->info) != w * 4) png_error(decode->png, "unexpected row format");

  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *side = ImageSide(*width, *height);
  const size_t rowBytes = static_cast<size_t>(*side) * 4;
  // The decoder writes every pixel of the picture; only the padding to the
  // right of it and below it is cleared.
  decode->pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(*side) * rowBytes));
  decode->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
  if (!decode->pixels || !decode->rows) png_error(decode->png, kOutOfMemory);
  const size_t pictureBytes = static_cast<size_t>(w) * 4;
  for (png_uint_32 y = 0; y < h; ++y) {
    decode->rows[y] = decode->pixels + y * rowBytes;
    memset(decode->rows[y] + pictureBytes, 0, rowBytes - pictureBytes);
  }
  memset(decode->pixels + h * rowBytes, 0, (static_cast<size_t>(*side) - h) * rowBytes);
  png_read_image(decode->png, decode->rows);
  png_read_end(decode->png, nullptr);
  return true;
}

}  // namespace

bool LoadPngImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side,
                  bool* hasAlpha) {
  free(*pixels);
  *pixels = nullptr;
  PngDecode decode;
  decode.file = FileOpen(path, kFileReadBinary);
  if (!decode.file) return false;

  png_byte signature[8];
  if (FileRead(decode.file, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    LogMessage("Not a PNG file: %s", path.CStr());
    FreeDecode(&decode);
    return false;
  }
  decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnPngError, OnPngWarning);
  decode.info = decode.png ? png_create_info_struct(decode.png) : nullptr;
  if (!decode.info) {
    LogMessage("%s", kOutOfMemory);
    FreeDecode(&decode);
    return false;
  }
  bool alpha = false;
  if (!DecodePng(&decode, width, height, side, &alpha)) {
    LogMessage("Error reading PNG file %s: %s", path.CStr(), decode.message);
    FreeDecode(&decode);
    return false;
  }
  *hasAlpha = alpha;
  *pixels = decode.pixels;
  decode.pixels = nullptr;
  FreeDecode(&decode);
  return true;
}
