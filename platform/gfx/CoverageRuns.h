// Coverage runs: anti-aliased shapes kept as rows of coverage levels, and the
// loops that draw them into 32-bit ARGB pixels.
//
// A run holds the levels (0 for none to 16 for full, from 4 x 4 samples per
// pixel) of n neighbouring pixels of one row, in one of four colours. Runs
// lie one after another in a byte buffer: each header is followed by its
// levels and by zeros up to a multiple of kCoverageRunPad bytes, so that the
// vector loops may read whole steps of levels past the last one.
//
// Level L of a colour whose full coverage has alpha A (its top byte) draws
// alpha (L x A) >> 4. Blending makes each colour channel
// (source x a + destination x (255 - a)) / 255 and keeps the destination's
// alpha; copying stores the colour with its alpha on every pixel of level 1
// and up. Every vector unit draws exactly the pixels of the plain loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct CoverageRun {
  int16_t y, x;    // the row and first pixel, relative to the pen
  uint16_t n;      // pixels
  uint8_t colour;  // 0 .. 3
  uint8_t unused;
};
static_assert(sizeof(CoverageRun) == 8);

constexpr size_t kCoverageRunPad = 16;

// Bytes a run of n pixels takes in the buffer, its header included.
constexpr size_t CoverageRunBytes(size_t n) {
  return sizeof(CoverageRun) + (n + kCoverageRunPad - 1) / kCoverageRunPad * kCoverageRunPad;
}

// The runs of one shape (a whole number of them in `bytes` bytes), the box
// that holds them, relative to the pen (right takes in the padding of each
// run, right and bottom are exclusive), and the pixels of its longest run.
struct CoverageShape {
  const uint8_t* runs = nullptr;
  size_t bytes = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int widest = 0;
};

// Pixels to draw into: `pitch` pixels from one row to the next.
struct CoverageTarget {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  bool copy = false;  // copy the colours instead of blending them
};

// Draws a shape at the pen, clipped to the target. colours[k] is colour k at
// full coverage.
using CoverageDrawer = void (*)(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY,
                                const uint32_t colours[4]);
// The drawer for the vector unit the rasteriser uses at the time of asking.
CoverageDrawer CoverageDrawerInUse();

// Coverage drawn by a table instead of colours (the display device's own
// blend, see ResolveConstantPixel in Rasteriser.h): for colour k and level L,
// each channel of a target pixel d becomes
// min(255, add[k][L] + d x scale[k][L] / 255), the quotient rounded to the
// nearest, `add` and `scale` holding a byte per channel in the ARGB order.
// Level 0 and the levels past 16, which no run holds, must leave the pixel as
// it is (add 0, scale 255 in every channel).
constexpr int kCoverageBlendEntries = 32;
struct CoverageBlend {
  uint32_t add[4][kCoverageBlendEntries];
  uint32_t scale[4][kCoverageBlendEntries];
};
using CoverageBlender = void (*)(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY,
                                 const CoverageBlend& blend);
// The blender for the vector unit the rasteriser uses at the time of asking.
CoverageBlender CoverageBlenderInUse();

}  // namespace gfx
