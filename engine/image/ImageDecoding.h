// Picture decoding for the texture loader.
//
// Both readers give a square buffer of side x side pixels, 4 bytes each in the
// order blue, green, red, alpha, where side is the smallest power of two not
// below the larger of width and height. The picture sits in the top-left
// width x height pixels; pixel (x, y) is at byte (y * side + x) * 4. The buffer
// comes from malloc and the caller frees it with free().
//
// Files are opened by logical name, so package entries and disk files both
// work. A missing, damaged or oversized file gives false, logs why, and leaves
// no buffer behind. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/TString.h"

// Largest side a decoded picture may have; larger headers are refused before
// anything is allocated.
constexpr int kMaxImageSide = 4096;

// Smallest power of two not below max(width, height) (1 for a 1 x 1 picture).
int ImageSide(int width, int height);

// Decodes a PNG file. `*pixels` is freed first when it holds a buffer.
// hasAlpha: the picture carries alpha (palette with transparency, grey or
// colour with alpha).
bool LoadPngImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side, bool* hasAlpha);

// Decodes a PNG file a number of rows at a time, so a large picture can be
// spread over several frames. It checks, converts and logs exactly as
// LoadPngImage, which runs it in one go, and gives the same pixels, in a
// buffer only as tall as a texture of the picture needs: side pixels wide
// and GetRows() tall, the smallest power of two not below the height (a wide
// picture's square would be mostly padding). A failure at any point frees
// everything and leaves no buffer. Main thread only.
class PngRowDecoder {
 public:
  enum class Status { kMore, kDone, kFailed };
  // The library's state, the file and the buffer of one decode (PngDecoding.cpp).
  struct State;

  PngRowDecoder();
  ~PngRowDecoder();
  PngRowDecoder(const PngRowDecoder&) = delete;
  PngRowDecoder& operator=(const PngRowDecoder&) = delete;

  // Opens the file and reads the header: the size is known and the buffer is
  // allocated after this. False for a missing file (not logged), a file that
  // is not a PNG, a damaged header or an oversized picture (logged).
  bool Open(const TString& path);
  // Decodes up to `rows` more rows (at least one); an interlaced picture goes
  // through its rows once a pass. kDone after the last row and the file's end
  // were read; kFailed (logged) on damage found on the way, or without Open.
  Status DecodeRows(int rows);
  // Rows still to decode, passes counted.
  int RowsLeft() const;

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int GetSide() const { return mSide; }
  int GetRows() const { return mRows; }
  bool HasAlpha() const { return mHasAlpha; }
  // After kDone, the buffer passes to the caller, who frees it with free();
  // null otherwise.
  uint8_t* TakePixels();

 private:
  std::unique_ptr<State> mState;
  TString mPath;
  int mWidth = 0, mHeight = 0, mSide = 0, mRows = 0;
  bool mHasAlpha = false;
  bool mDone = false;
};

// Decodes a JPEG file (baseline or progressive); alpha is 255 throughout the picture.
bool LoadJpegImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side);
