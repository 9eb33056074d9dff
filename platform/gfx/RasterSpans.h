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

// The span loops of one vector unit.
struct WideSpans {
  // A span along which v is steady: texels come from `cache` (count texels,
  // readable up to count + kRowCachePad), u in 16.16 fixed point relative to
  // it, moving by du per pixel; indices are clamped to 0 .. count - 2.
  int (*row)(const SpanEnd& end, bool bilinear, const uint32_t* cache, int count, int32_t u, int32_t du,
             uint32_t* dst, int n);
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
