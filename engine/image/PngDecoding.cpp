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

}  // namespace

// Everything a decode holds, so the error path can free it in one place.
struct PngRowDecoder::State {
  TFile* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
  int passes = 1;
  int pass = 0;
  png_uint_32 y = 0;  // next row of the current pass
  char message[256] = {};

  ~State() {
    // The library goes first, then the pixels it was writing to.
    CloseDecode();
    free(pixels);
  }
  // Everything but the pixels.
  void CloseDecode() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
    free(rows);
    rows = nullptr;
    FileClose(file);
    file = nullptr;
  }
};

namespace {

// The message is copied into the state because the library's text need not outlive the jump. The
// jump goes to the setjmp of whichever function is running, ReadHeader or ReadRows.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngRowDecoder::State*>(png_get_error_ptr(png));
  snprintf(state->message, sizeof state->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, png_size_t count) {
  auto* state = static_cast<PngRowDecoder::State*>(png_get_io_ptr(png));
  // The library needs exactly `count` bytes, so a short read is an error. The first test keeps the
  // count within the int that FileRead takes.
  if (count > 0x7fffffff || FileRead(state->file, data, static_cast<int>(count)) != static_cast<int>(count))
    png_error(png, "Read Error");
}

// Sets the conversions to 8-bit blue, green, red, alpha; returns hasAlpha.
bool SetTransforms(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  // Together these steps bring each colour type to four 8-bit channels: depth is reduced or
  // expanded, palette and grey become RGB, and transparency becomes alpha.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  const bool carriesAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  // Opaque pictures get 255 as their fourth byte. Pictures with alpha already have four channels
  // and must not get a filler.
  if (!carriesAlpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);

  double fileGamma = 0;
  // Corrects for a 2.2 display only when the file states its gamma. A stated 0.45455 times 2.2 is
  // about 1 and changes almost nothing.
  if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);

  if (colourType == PNG_COLOR_TYPE_PALETTE) return transparency;
  // A grey or RGB picture with only a tRNS key reports false, though its alpha bytes are filled
  // from that key.
  return (colourType & PNG_COLOR_MASK_ALPHA) != 0;
}

// Reads the header, sets the conversions and allocates the buffer; false with
// `state->message` set on a library error. Kept free of objects with
// destructors: libpng leaves it by longjmp.
bool ReadHeader(PngRowDecoder::State* state, int* width, int* height, int* side, int* rows, bool* hasAlpha) {
  // Each function that calls the library sets its own jump target, because a target becomes
  // invalid once the function that set it returns.
  if (setjmp(png_jmpbuf(state->png))) return false;

  png_set_read_fn(state->png, state, ReadFromFile);
  // Open has already read the 8 signature bytes, so the library must not expect them again.
  png_set_sig_bytes(state->png, 8);
  png_read_info(state->png, state->info);

  const png_uint_32 w = png_get_image_width(state->png, state->info);
  const png_uint_32 h = png_get_image_height(state->png, state->info);
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
    snprintf(state->message, sizeof state->message, "picture of %ux%u is too large", w, h);
    return false;
  }
  *hasAlpha = SetTransforms(state->png, state->info);
  // Gives 7 passes for an interlaced picture, else 1. It must be asked before
  // png_read_update_info, which settles the row format.
  state->passes = png_set_interlace_handling(state->png);
  png_read_update_info(state->png, state->info);
  // The rows below are laid out for 4 bytes a pixel; a longer row would write past the picture's
  // part of the buffer.
  if (png_get_rowbytes(state->png, state->info) != w * 4) png_error(state->png, "unexpected row format");

  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *side = ImageSide(*width, *height);
  *rows = ImageSide(1, *height);
  // For 300 x 200 the side is 512 and the row count 256, so a row takes 2048 bytes and the buffer
  // 524,288.
  const size_t rowBytes = static_cast<size_t>(*side) * 4;
  // The decoder writes every pixel of the picture; only the padding to the
  // right of it and below it is cleared.
  state->pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(*rows) * rowBytes));
  state->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
  // Either allocation may have succeeded; the state owns both pointers and frees what is there.
  if (!state->pixels || !state->rows) png_error(state->png, kOutOfMemory);
  const size_t pictureBytes = static_cast<size_t>(w) * 4;
  for (png_uint_32 y = 0; y < h; ++y) {
    state->rows[y] = state->pixels + y * rowBytes;
    // In the 300 x 200 case this clears 848 bytes after the 1200 of each row, and the memset below
    // the loop clears rows 200 to 255.
    memset(state->rows[y] + pictureBytes, 0, rowBytes - pictureBytes);
  }
  memset(state->pixels + h * rowBytes, 0, (static_cast<size_t>(*rows) - h) * rowBytes);
  return true;
}

// Decodes up to `count` rows in file order (pass by pass, every row of each,
// as png_read_image does), then the file's end after the last; false with
// `state->message` set on a library error. Free of objects with destructors.
bool ReadRows(PngRowDecoder::State* state, int count, png_uint_32 height, bool* done) {
  if (setjmp(png_jmpbuf(state->png))) return false;

  for (int i = 0; i < count && state->pass < state->passes; ++i) {
    // Each pass of an interlaced picture adds pixels to the same rows, so a row must keep what
    // earlier passes wrote.
    png_read_row(state->png, state->rows[state->y], nullptr);
    if (++state->y == height) {
      state->y = 0;
      ++state->pass;
    }
  }
  // Reached only once, since DecodeRows stops calling after it has seen `done`.
  if (state->pass == state->passes) {
    png_read_end(state->png, nullptr);
    *done = true;
  }
  return true;
}

}  // namespace

PngRowDecoder::PngRowDecoder() = default;
PngRowDecoder::~PngRowDecoder() = default;

bool PngRowDecoder::Open(const TString& path) {
  mState = std::make_unique<State>();
  mPath = path;
  mWidth = mHeight = mSide = mRows = 0;
  mHasAlpha = mDone = false;
  mState->file = FileOpen(path, kFileReadBinary);
  if (!mState->file) {
    mState.reset();
    return false;
  }
  png_byte signature[8];
  if (FileRead(mState->file, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    LogMessage("Not a PNG file: %s", path.CStr());
    mState.reset();
    return false;
  }
  // The library keeps the state's address for its error callback. The state lives on the heap, so
  // the address holds for the whole decode.
  mState->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, mState.get(), OnPngError, OnPngWarning);
  mState->info = mState->png ? png_create_info_struct(mState->png) : nullptr;
  // Covers both failures, as the info pointer is also null when the read struct could not be made.
  if (!mState->info) {
    LogMessage("%s", kOutOfMemory);
    mState.reset();
    return false;
  }
  if (!ReadHeader(mState.get(), &mWidth, &mHeight, &mSide, &mRows, &mHasAlpha)) {
    // Logged before the reset, which destroys the message.
    LogMessage("Error reading PNG file %s: %s", path.CStr(), mState->message);
    mState.reset();
    return false;
  }
  return true;
}

PngRowDecoder::Status PngRowDecoder::DecodeRows(int rows) {
  // Tested before mState, because TakePixels empties the state but the decode still counts as
  // done.
  if (mDone) return Status::kDone;
  if (!mState) return Status::kFailed;
  bool done = false;
  if (!ReadRows(mState.get(), rows < 1 ? 1 : rows, static_cast<png_uint_32>(mHeight), &done)) {
    LogMessage("Error reading PNG file %s: %s", mPath.CStr(), mState->message);
    mState.reset();
    return Status::kFailed;
  }
  if (!done) return Status::kMore;
  mDone = true;
  // Closes the file and the library early; the pixels stay until they are taken or the decoder is
  // destroyed.
  mState->CloseDecode();
  return Status::kDone;
}

int PngRowDecoder::RowsLeft() const {
  if (mDone || !mState) return 0;
  // With 7 passes, 2 of them finished, a height of 100 and 30 rows into the third, (7 - 2) * 100 -
  // 30 gives 470.
  return (mState->passes - mState->pass) * mHeight - static_cast<int>(mState->y);
}

uint8_t* PngRowDecoder::TakePixels() {
  if (!mDone || !mState) return nullptr;
  uint8_t* pixels = mState->pixels;
  // Cleared so that the state's destructor does not free the buffer now owned by the caller.
  mState->pixels = nullptr;
  mState.reset();
  return pixels;
}

bool LoadPngImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side, bool* hasAlpha) {
  free(*pixels);
  *pixels = nullptr;
  PngRowDecoder decoder;
  if (!decoder.Open(path)) return false;
  while (true) {
    // RowsLeft covers all passes, so the first call normally finishes the picture.
    const PngRowDecoder::Status status = decoder.DecodeRows(decoder.RowsLeft());
    if (status == PngRowDecoder::Status::kFailed) return false;
    if (status == PngRowDecoder::Status::kDone) break;
  }
  // This form gives the whole square: the rows below the decoder's are added.
  const size_t rowBytes = static_cast<size_t>(decoder.GetSide()) * 4;
  uint8_t* taken = decoder.TakePixels();
  // Rows are already a full side wide, so growing the block adds rows at the bottom without moving
  // pixels within it.
  auto* square = static_cast<uint8_t*>(realloc(taken, rowBytes * static_cast<size_t>(decoder.GetSide())));
  if (!square) {
    // A failed realloc leaves the old block alive, and it is no longer the decoder's to free.
    free(taken);
    LogMessage("%s", kOutOfMemory);
    return false;
  }
  // For 300 x 200 this clears rows 256 to 511. When the picture already fills a square buffer, the
  // length is 0.
  memset(square + rowBytes * static_cast<size_t>(decoder.GetRows()), 0,
         rowBytes * static_cast<size_t>(decoder.GetSide() - decoder.GetRows()));
  *width = decoder.GetWidth();
  *height = decoder.GetHeight();
  *side = decoder.GetSide();
  *hasAlpha = decoder.HasAlpha();
  *pixels = square;
  return true;
}
