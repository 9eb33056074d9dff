// Inside the coverage runs: the loop over the runs, written once over the
// step of a vector unit, and the plain pixel loop every unit falls back to
// at the edges of the target.
//
// Each unit's file (CoverageRuns.cpp for SSE2, CoverageRunsAvx2.cpp,
// CoverageRunsAvx512.cpp) is built for its unit and includes this header; so
// that no code built for a wide unit can stand in for code the rest of the
// program calls, everything here has internal linkage.
//
// A unit's step type gives:
//   explicit Step(uint32_t colour)   the colour at full coverage
//   template <bool Copy> void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const
// which draws the n levels from dst on, `room` pixels (at least n) being
// inside the target row; the levels are readable up to the run's padding.
// With room for the whole padding, a unit may draw it too: levels of 0 leave
// their pixels as they are. And
//   template <bool Copy> void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const
// which draws a run of at most `widest` (at most kCoverageRunPad) levels with
// the same whole steps whatever its length, the padding and its pixels being
// there: the shape's runs then all take one path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gfx/CoverageRuns.h"

namespace gfx::coverage {

using DrawRunsFn = CoverageDrawer;
using BlendRunsFn = CoverageBlender;

// The loops of the wide units; null where the build has none. Callers check
// that the processor has the unit first.
DrawRunsFn Avx2Runs();
DrawRunsFn Avx512Runs();
BlendRunsFn Avx2BlendRuns();
BlendRunsFn Avx512BlendRuns();

namespace {

// Each colour channel becomes (source x a + destination x (255 - a)) / 255;
// the destination keeps its alpha. Red and blue go together in one word
// ((x + 1 + (x >> 8)) >> 8 is x / 255 for every x up to 255 x 255).
inline uint32_t BlendPixel(uint32_t dst, uint32_t rgb, uint32_t a) {
  const uint32_t ia = 255 - a;
  uint32_t rb = (rgb & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia;
  rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t g = ((rgb >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * ia;
  g = (g + 1 + (g >> 8)) >> 8;
  return (dst & 0xFF000000u) | rb | g << 8;
}

// Levels [from, to) of a run whose first pixel is row[x], one at a time.
template <bool Copy>
void PlainRun(uint32_t* row, int x, const uint8_t* levels, int from, int to, uint32_t colour) {
  const uint32_t rgb = colour & 0xFFFFFFu, top = colour >> 24;
  for (int i = from; i < to; ++i) {
    const uint32_t level = levels[i];
    if (level == 0) continue;
    const uint32_t a = (level * top) >> 4;
    row[x + i] = Copy ? rgb | a << 24 : BlendPixel(row[x + i], rgb, a);
  }
}

// Levels [from, to) of a run whose first pixel is row[x], one at a time, by
// a colour's entries of a CoverageBlend.
inline void PlainTableRun(uint32_t* row, int x, const uint8_t* levels, int from, int to, const uint32_t* add,
                          const uint32_t* scale) {
  for (int i = from; i < to; ++i) {
    const uint32_t level = levels[i] & (kCoverageBlendEntries - 1);
    if (level == 0) continue;
    const uint32_t d = row[x + i], k = scale[level];
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const uint32_t t = ((d >> sh) & 255) * ((k >> sh) & 255) + 128;
      const uint32_t v = ((add[level] >> sh) & 255) + ((t + (t >> 8)) >> 8);
      out |= (v > 255 ? 255 : v) << sh;
    }
    row[x + i] = out;
  }
}

// What the loop draws with. An ink gives
//   bool Skips(int colour) const   the colour leaves every pixel as it is
//   Pen For(int colour) const      the pen of the colour, which has a step's
//                                  Run and Fixed (see above) and
//   void Plain(uint32_t* row, int x, const uint8_t* levels, int from, int to) const
// for the pixels at the target's edges.

// Colours at full coverage, blended or copied.
template <class Step, bool Copy>
struct ColourInk {
  const uint32_t* colours;
  struct Pen {
    Step step;
    uint32_t colour;
    void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
      step.template Run<Copy>(dst, levels, n, room);
    }
    void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
      step.template Fixed<Copy>(dst, levels, widest);
    }
    void Plain(uint32_t* row, int x, const uint8_t* levels, int from, int to) const {
      PlainRun<Copy>(row, x, levels, from, to, colour);
    }
  };
  bool Skips(int colour) const { return !Copy && colours[colour] >> 24 == 0; }
  Pen For(int colour) const { return Pen{Step(colours[colour]), colours[colour]}; }
};

// The entries of a CoverageBlend; a table step is made from a colour's add
// and scale entries and has Run and Fixed without the Copy argument.
template <class Step>
struct TableInk {
  const CoverageBlend* blend;
  struct Pen {
    Step step;
    const uint32_t *add, *scale;
    void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const { step.Run(dst, levels, n, room); }
    void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const { step.Fixed(dst, levels, widest); }
    void Plain(uint32_t* row, int x, const uint8_t* levels, int from, int to) const {
      PlainTableRun(row, x, levels, from, to, add, scale);
    }
  };
  bool Skips(int) const { return false; }
  Pen For(int colour) const {
    return Pen{Step(blend->add[colour], blend->scale[colour]), blend->add[colour], blend->scale[colour]};
  }
};

// How a shape's runs are drawn: clipped to the target, or wholly inside it
// with the same steps for every run (runs up to kCoverageRunPad pixels) or
// in blocks of kCoverageRunPad pixels.
enum class Fit { Clipped, Narrow, Wide };

template <class Ink, Fit F>
void DrawRuns(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY, const Ink& ink) {
  const unsigned height = unsigned(target.height);
  const int width = target.width;
  // The pen is made for the first run's colour, and again at each change.
  int current = 0;
  if (shape.bytes >= sizeof(CoverageRun)) {
    CoverageRun first;
    std::memcpy(&first, shape.runs, sizeof first);
    current = first.colour & 3;
  }
  auto pen = ink.For(current);
  for (const uint8_t* p = shape.runs; p < shape.runs + shape.bytes;) {
    CoverageRun run;
    std::memcpy(&run, p, sizeof run);
    const uint8_t* levels = p + sizeof run;
    p += CoverageRunBytes(run.n);
    const unsigned y = unsigned(penY + run.y);
    const int colour = run.colour & 3;
    if ((F == Fit::Clipped && y >= height) || ink.Skips(colour)) continue;
    if (colour != current) {
      pen = ink.For(colour);
      current = colour;
    }
    uint32_t* row = target.pixels + size_t(y) * size_t(target.pitch);
    const int x = penX + run.x, n = run.n;
    if (F == Fit::Narrow) {
      pen.Fixed(row + x, levels, shape.widest);
    } else if (F == Fit::Wide) {
      // Blocks of the padding's length, so that a run's steps depend on its
      // length only in whole blocks.
      for (int i = 0; i < n; i += int(kCoverageRunPad))
        pen.Fixed(row + x + i, levels + i, int(kCoverageRunPad));
    } else if (x >= 0 && x + n <= width) {
      pen.Run(row + x, levels, n, width - x);
    } else {
      pen.Plain(row, x, levels, x < 0 ? -x : 0, x + n > width ? width - x : n);
    }
  }
}

template <class Ink>
void DrawShape(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY, const Ink& ink) {
  if (!(penX + shape.left >= 0 && penX + shape.right <= target.width && penY + shape.top >= 0 &&
        penY + shape.bottom <= target.height))
    DrawRuns<Ink, Fit::Clipped>(target, shape, penX, penY, ink);
  else if (shape.widest <= int(kCoverageRunPad))
    DrawRuns<Ink, Fit::Narrow>(target, shape, penX, penY, ink);
  else
    DrawRuns<Ink, Fit::Wide>(target, shape, penX, penY, ink);
}

// The loop for both ways of drawing.
template <class Step>
void DrawRunsWith(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY,
                  const uint32_t colours[4]) {
  if (target.copy)
    DrawShape(target, shape, penX, penY, ColourInk<Step, true>{colours});
  else
    DrawShape(target, shape, penX, penY, ColourInk<Step, false>{colours});
}

// The loop by a CoverageBlend (the target's `copy` plays no part).
template <class TableStep>
void BlendRunsWith(const CoverageTarget& target, const CoverageShape& shape, int penX, int penY,
                   const CoverageBlend& blend) {
  DrawShape(target, shape, penX, penY, TableInk<TableStep>{&blend});
}

}  // namespace
}  // namespace gfx::coverage
