/*
 * Converts images to PNG or JPEG bytes in memory, writes byte buffers to disk through a temporary
 * file, and reads pictures back into an Image. Encoding and writing are separate steps joined by
 * the caller's byte vector. libpng and libjpeg report fatal errors through callbacks that must not
 * return, so these save the message and jump back to the setjmp in the running function, which
 * releases the library's objects and returns false. Each setjmp must therefore run before the
 * library calls that rely on it.
 */
#include "Output.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace art {

namespace {

// Clamping first keeps out-of-range colours from wrapping round in the byte; 0.5 gives 127.5,
// which rounds to 128.
unsigned char Byte(double v) {
  return static_cast<unsigned char>(std::lround(Clamp01(v) * 255.0));
}

// One sink serves as both the write target and the error target of libpng. It borrows the caller's
// vector and does not own it.
struct PngSink {
  std::vector<unsigned char>* out;
  std::string message;
};

void PngAppend(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + size);
}
// The bytes are already in the vector, so there is nothing to flush. It must still be supplied,
// since libpng's default would treat the sink as a FILE.
void PngNoFlush(png_structp) {}
void PngError(png_structp png, png_const_charp message) {
  static_cast<PngSink*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// mgr must stay the first member: JpegFail gets a pointer to it and casts that back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  longjmp(err->jump, 1);
}

}  // namespace

bool EncodePng(const Image& image, bool alpha, std::vector<unsigned char>* out, std::string* error) {
  out->clear();
  const int channels = alpha ? 4 : 3;
  std::vector<unsigned char> pixels(size_t(image.w) * image.h * channels);
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      const Col& c = image.at(x, y);
      unsigned char* p = &pixels[(size_t(y) * image.w + x) * channels];
      // Fully transparent pixels store black, so hidden colour never varies.
      const bool clear = alpha && Byte(c.a) == 0;
      // The test is on the rounded byte: alpha 0.001 becomes 0 and loses its colour, while 0.002
      // becomes 1 and keeps it.
      p[0] = clear ? 0 : Byte(c.r);
      p[1] = clear ? 0 : Byte(c.g);
      p[2] = clear ? 0 : Byte(c.b);
      if (alpha) p[3] = Byte(c.a);
    }
  std::vector<png_bytep> rows;
  // The rows point into pixels, which must not be resized until the image is written.
  for (int y = 0; y < image.h; ++y) rows.push_back(&pixels[size_t(y) * image.w * channels]);

  PngSink sink{out, {}};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  if (!info) {
    // Handles both failures: no writer at all, or a writer whose info could not be made.
    png_destroy_write_struct(&writer, nullptr);
    *error = "libpng could not start";
    return false;
  }
  // Pixels, rows and sink are built before this point, so a jump back here skips no destructors of
  // theirs. Bytes already appended are dropped, leaving out empty on failure.
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    *error = "libpng: " + sink.message;
    out->clear();
    return false;
  }
  png_set_write_fn(writer, &sink, PngAppend, PngNoFlush);
  png_set_compression_level(writer, 9);
  png_set_IHDR(writer, info, png_uint_32(image.w), png_uint_32(image.h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, info);
  png_write_image(writer, rows.data());
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &info);
  return true;
}

bool EncodeJpeg(const Image& image, int quality, std::vector<unsigned char>* out, std::string* error) {
  out->clear();
  std::vector<unsigned char> pixels(size_t(image.w) * image.h * 3);
  // Relies on px holding the pixels row by row, w * h of them. Alpha is ignored.
  for (size_t i = 0; i < image.px.size(); ++i) {
    pixels[i * 3] = Byte(image.px[i].r);
    pixels[i * 3 + 1] = Byte(image.px[i].g);
    pixels[i * 3 + 2] = Byte(image.px[i].b);
  }
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  // Set after jpeg_std_error, which fills in the default handler that would exit the program.
  err.mgr.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    *error = std::string("libjpeg: ") + err.message;
    return false;
  }
  jpeg_create_compress(&info);
  // A null buffer makes libjpeg allocate and grow the memory itself; freeing it is left to this
  // function.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(image.w);
  info.image_height = JDIMENSION(image.h);
  info.input_components = 3;
  // The colour space must be set before jpeg_set_defaults, which depends on it, and the quality
  // after, or the defaults would replace it.
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &pixels[size_t(info.next_scanline) * image.w * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Finishing writes out the last data and settles buffer and size, so they are read only
  // afterwards. Destroying the compressor does not free the buffer.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out->assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
  std::error_code ec;
  const std::filesystem::path target(path);
  // A failure here is not checked, since opening the file below then fails and reports it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Flushing here brings out late write errors before the target is replaced; the end of the
    // block closes the stream ahead of the rename.
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) ||
        !out.flush()) {
      *error = "cannot write " + temp;
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    *error = "cannot write " + path + ": " + ec.message();
    // This reuses ec, so the message must be built first.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

bool ReadPicture(const std::string& path, Image* image, std::string* error) {
  // Only a lower-case ".jpg" ending selects JPEG; any other name goes to the PNG reader.
  const bool jpeg = path.size() > 4 && path.substr(path.size() - 4) == ".jpg";
  if (!jpeg) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      *error = "cannot read " + path;
      return false;
    }
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const bool hasAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    *image = Image(w, h);
    for (int y = 0; y < h; ++y) {
      // Rows are found by stride, which may be wider than w * 4 bytes.
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < w; ++x) {
        const uint32_t v = row[x];
        const double a = hasAlpha ? (v >> 24) / 255.0 : 1.0;
        // Skipping clear pixels avoids dividing by zero and leaves them as Image created them.
        if (a <= 0) continue;
        // Cairo stores colour multiplied by alpha, so it is divided out: red 64 at alpha 128 gives
        // 0.5.
        image->at(x, y) = {((v >> 16) & 255) / 255.0 / a, ((v >> 8) & 255) / 255.0 / a, (v & 255) / 255.0 / a, a};
      }
    }
    cairo_surface_destroy(s);
    return true;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    *error = path + ": " + err.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Must come between reading the header and starting, and guarantees the three bytes per pixel
  // that the row buffer is sized for.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *image = Image(int(info.output_width), int(info.output_height));
  std::vector<unsigned char> row(size_t(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which advances output_scanline.
    const int y = int(info.output_scanline);
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
    for (int x = 0; x < image->w; ++x)
      image->at(x, y) = {row[size_t(x) * 3] / 255.0, row[size_t(x) * 3 + 1] / 255.0, row[size_t(x) * 3 + 2] / 255.0, 1};
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

}  // namespace art
