// Pixel formats: their bit layouts and conversions to and from 32-bit ARGB.
//
// The rasteriser and the blitters work on 0xAARRGGBB words; every other format
// is converted a row at a time on the way in and out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace gfx {

// The layout of a format; Unknown gives an all-zero description.
GfxPixelFormat DescribeFormat(GfxFormat format);

// The format whose layout equals the description (bit count and masks), or Unknown.
GfxFormat FormatFromDescription(const GfxPixelFormat& desc);

// Bytes per pixel of a format (0 for Unknown).
uint32_t BytesPerPixel(GfxFormat format);

// True when the format stores alpha.
bool HasAlpha(GfxFormat format);

// Converts `count` pixels of `format` at `src` into ARGB words. Formats without
// alpha read as opaque; narrow channels are widened by bit replication.
void ConvertRowToArgb(GfxFormat format, const uint8_t* src, uint32_t* dst, size_t count);

// Converts `count` ARGB words into `format` at `dst`; channels are truncated.
void ConvertRowFromArgb(GfxFormat format, const uint32_t* src, uint8_t* dst, size_t count);

// One ARGB colour in the raw value of `format` (what a colour fill or key takes).
uint32_t PackArgb(GfxFormat format, uint32_t argb);

// One raw pixel value of `format` as ARGB.
uint32_t UnpackToArgb(GfxFormat format, uint32_t raw);

}  // namespace gfx
