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

#include "engine/core/TString.h"

// Largest side a decoded picture may have; larger headers are refused before
// anything is allocated.
constexpr int kMaxImageSide = 4096;

// Smallest power of two not below max(width, height) (1 for a 1 x 1 picture).
int ImageSide(int width, int height);

// Decodes a PNG file. `*pixels` is freed first when it holds a buffer.
// hasAlpha: the picture carries alpha (palette with transparency, grey or
// colour with alpha).
bool LoadPngImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side,
                  bool* hasAlpha);

// Decodes a JPEG file (baseline or progressive); alpha is 255 throughout the picture.
bool LoadJpegImage(const TString& path, uint8_t** pixels, int* width, int* height, int* side);
