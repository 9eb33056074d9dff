/*
 * Encodes a paletted picture into a PNG in memory through libpng. EncodePalettePng checks the
 * picture, prepares the arrays libpng reads, and then writes header, rows and end in that order.
 * One Sink serves the callbacks: Append adds output to the caller's vector, and OnError stores the
 * message and jumps back into EncodePalettePng, which cleans up.
 */
#include "PalettePng.h"

#include <png.h>

#include <csetjmp>

namespace {

struct Sink {
  std::vector<uint8_t>* out;
  std::string message;
};

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + size);
}

// Memory needs no flushing, but passing null would make libpng use its default, which treats the
// io pointer as a FILE.
void NoFlush(png_structp) {}

// libpng requires that an error handler does not return, hence the jump to the setjmp point.
void OnError(png_structp png, png_const_charp message) {
  static_cast<Sink*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// PNG palettes allow 1, 2, 4 or 8 bits per pixel, so 5 colours take 4 bits and 17 take 8.
int BitDepthFor(size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

}  // namespace

bool EncodePalettePng(const PalettedImage& image, std::vector<uint8_t>* png, std::string* error) {
  png->clear();
  // The index count must match exactly, because the row pointers below reach into that array
  // without further checks.
  if (image.width < 1 || image.height < 1 || image.palette.empty() || image.palette.size() > 256 ||
      image.indices.size() != size_t(image.width) * size_t(image.height)) {
    *error = "the picture is empty or its pixels do not match its size";
    return false;
  }
  // Everything libpng sees is prepared before the jump point.
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  bool translucent = false;
  for (const PaletteColour& c : image.palette) {
    colours.push_back({c.r, c.g, c.b});
    alphas.push_back(c.a);
    translucent |= c.a != 255;
  }
  // Each pointer leads into image.indices, with no copy: at width 4, row 2 starts at offset 8.
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y)
    rows.push_back(const_cast<png_bytep>(image.indices.data() + size_t(y) * size_t(image.width)));

  Sink sink{png, {}};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  // Covers both failures, as info is null when the writer is; the destroy call accepts a null
  // writer.
  if (!info) {
    png_destroy_write_struct(&writer, nullptr);
    *error = "libpng could not start";
    return false;
  }
  // Returns 0 when first called and nonzero when OnError jumps here. Bytes already written are
  // dropped, so the caller gets no partial PNG.
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    *error = "libpng: " + sink.message;
    png->clear();
    return false;
  }
  png_set_write_fn(writer, &sink, Append, NoFlush);
  png_set_compression_level(writer, 9);
  png_set_IHDR(writer, info, png_uint_32(image.width), png_uint_32(image.height), BitDepthFor(colours.size()),
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(writer, info, colours.data(), int(colours.size()));
  if (translucent) png_set_tRNS(writer, info, alphas.data(), int(alphas.size()), nullptr);
  // The header fixes the bit depth, which png_set_packing consults, so it is written first.
  png_write_info(writer, info);
  // Rows hold one index per byte; libpng packs them to the bit depth.
  png_set_packing(writer);
  png_write_image(writer, rows.data());
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &info);
  return true;
}
