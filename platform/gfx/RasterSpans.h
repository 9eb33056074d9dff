// Inside the rasteriser: the fast 2D span configuration and the span loops
// for wide vector units (AVX2, AVX-512), which Rasteriser.cpp calls when the
// processor has the unit.
//
// Every wide loop computes exactly what the SSE2 pair loops compute, eight or
// sixteen pixels at a time, and returns how many pixels it drew so that the
// caller finishes the span with its own loops.
#pragma once

#include <cstdint>

#include "platform/gfx/Rasteriser.h"

namespace gfx::raster {

// The common 2D configuration in one pass per pixel, without the planar
// stages: affine texturing into a 32-bit target, colour modulated by a
// constant diffuse (or the texture alone), alpha from the texture (optionally
// modulated) or the texture factor, alpha test, and blending off, by
// source alpha (SRCALPHA, INVSRCALPHA) or additive (SRCALPHA, ONE).
enum class FastBlend : uint8_t { Off, Alpha, Additive };
enum class FastAlpha : uint8_t { Texture, Modulate, Factor };

struct FastSpan {
  bool eligible = false;
  bool modulateColor = false;  // false: colour is the texture's
  FastAlpha alpha = FastAlpha::Texture;
  FastBlend blend = FastBlend::Off;
  bool alphaTest = false;  // a test that can change what is drawn
};

// What turns a filtered texel into a stored pixel along one span.
struct SpanEnd {
  const RasterState* state;
  const FastSpan* fast;
  uint32_t colour;  // the constant diffuse colour
};

// Texels the wide loops may read past the end of a row cache (and use none).
constexpr int kRowCachePad = 16;

// A stretch of a steady row: n pixels whose texels come from a row cache at
// u (16.16 fixed point, relative to the cache), moving by du per pixel, with
// texel indices clamped to lo .. hi (the pair at hi, hi + 1 is the last).
struct RowStretch {
  int32_t u, du;
  int lo, hi;
  int n;
};

// The span loops of one vector unit.
struct WideSpans {
  // Stretches of a row that follow one another from dst, from one row cache
  // (readable up to kRowCachePad texels past the last texel any stretch
  // uses): draws them all and returns their pixel count, or returns 0.
  int (*row)(const SpanEnd& end, bool bilinear, const uint32_t* cache, const RowStretch* stretches, int count,
             uint32_t* dst);
  // A bilinear span with clamped addressing in 16.16 fixed point (8 bits of
  // filter fraction plus rounding, as the SSE2 loop steps them); the texture
  // is at least 2x2 texels, `stride` texels a row. An odd last pixel is left
  // to the caller.
  int (*clamped)(const SpanEnd& end, const uint32_t* tex, int stride, int lastX, int lastY, int32_t u,
                 int32_t v, int32_t du, int32_t dv, uint32_t* dst, int n);
  // out[k] = lerp(r0[k], r1[k], wy / 256) for k from `from` while a whole
  // step fits before `to`; returns where it stopped.
  int (*filterRow)(const uint32_t* r0, const uint32_t* r1, uint32_t wy, int from, int to, uint32_t* out);
};

// The loops for AVX2 and for AVX-512 (F and BW); null where the build has
// none. Callers check that the processor has the unit first.
const WideSpans* Avx2Spans();
const WideSpans* Avx512Spans();

}  // namespace gfx::raster
