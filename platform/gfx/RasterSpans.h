// Inside the rasteriser: the fast 2D span configuration and the span loops
// built for AVX2, which Rasteriser.cpp calls when the processor has it.
//
// Every AVX2 loop computes exactly what the SSE2 pair loops compute, eight
// pixels at a time, and returns how many pixels it drew so that the caller
// finishes the span with its own loops. A loop may return 0 at any time.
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

// True when the processor and the system support AVX2.
bool CpuHasAvx2();

// A span along which v is steady: texels come from `cache` (count texels,
// readable up to count + 8), u in 16.16 fixed point relative to it, moving by
// du per pixel; indices are clamped to 0 .. count - 2.
int RowSpanAvx2(const SpanEnd& end, bool bilinear, const uint32_t* cache, int count, int32_t u, int32_t du,
                uint32_t* dst, int n);

// A bilinear span with clamped addressing in 16.16 fixed point (8 bits of
// filter fraction plus rounding, as the SSE2 loop steps them); the texture is
// at least 2x2 texels, `stride` texels a row.
int ClampedSpanAvx2(const SpanEnd& end, const uint32_t* tex, int stride, int lastX, int lastY, int32_t u,
                    int32_t v, int32_t du, int32_t dv, uint32_t* dst, int n);

// out[k] = lerp(r0[k], r1[k], wy / 256) for k from `from` while eight more
// fit before `to`; returns where it stopped.
int FilterRowAvx2(const uint32_t* r0, const uint32_t* r1, uint32_t wy, int from, int to, uint32_t* out);

}  // namespace gfx::raster
