/*
 * Builds small PNG and JPEG files in memory, so that tests know every input pixel and need no
 * stored pictures. EncodePng collects libpng's output through a write callback, and EncodeJpeg
 * lets libjpeg fill a buffer that is then copied. WriteBytes puts such a result, whole or
 * deliberately damaged, on disk.
 */
#include "TestImages.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <fstream>

namespace {

// The io pointer is the output vector that EncodePng registers with png_set_write_fn; libpng calls
// this once for each piece it writes.
void AppendBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// Given explicitly because libpng would otherwise install its default flush, which treats the io
// pointer as a FILE.
void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const TestPng& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Takes complete red, green, blue triples only; one or two bytes left over at the end are
  // ignored.
  for (size_t i = 0; i + 2 < image.palette.size(); i += 3)
    palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!image.transparency.empty())
    png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()), nullptr);
  if (image.gamma != 0) png_set_gAMA(png, info, image.gamma);
  png_write_info(png, info);
  // Derived from the data, so packed depths need no special case: 9000 bytes over 30 rows give 300
  // each. The height must not be zero.
  const size_t rowBytes = image.rows.size() / image.height;
  const int passes = png_set_interlace_handling(png);
  // An interlaced file needs all the rows again in each of its passes; libpng picks the pixels
  // that belong to the pass.
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < image.height; ++y)
      png_write_row(png, const_cast<png_bytep>(image.rows.data() + y * rowBytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, bool grey,
                                bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Reads the input colour space, so that must be set first. Quality and progression come after it
  // because it resets them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // The picture is a single colour, so one row is built and written for every line.
  std::vector<uint8_t> row(static_cast<size_t>(width) * info.input_components);
  for (int x = 0; x < width; ++x) {
    if (grey) {
      row[x] = r;
    } else {
      row[x * 3] = r;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = b;
    }
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Buffer and size are final only once jpeg_finish_compress has run. libjpeg leaves the memory to
  // the caller, hence the free after the copy.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps line feed bytes as they are, and opening empties an existing file, so tests
  // can reuse a name.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
