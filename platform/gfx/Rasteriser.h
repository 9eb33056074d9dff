// The triangle and line rasteriser behind GfxDevice::DrawPrimitive.
//
// Direct3D 7 conventions: pixel centres lie on integer coordinates, triangles
// follow the top-left fill rule, texel centres lie at (i + 0.5) / size.
// Pixels go through the stage-0 pipeline in chunks of up to 64 pixels held as
// planar 16-bit channels, so the per-channel loops vectorise: texel fetch
// (point or bilinear, wrap/mirror/clamp), colour and alpha operations,
// alpha test, blending on all four channels, and the store into the target.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxSurface;

// A vertex in screen space: position, reciprocal w, colour channels 0..255
// and texture coordinates.
struct RasterVertex {
  float x, y, z, rhw;
  float b, g, r, a;
  float u, v;
};

// Everything the rasteriser reads, resolved from the device's states.
struct RasterState {
  GfxSurface* target = nullptr;
  GfxRect scissor;                   // pixels outside are never written
  const uint32_t* texels = nullptr;  // ARGB; null samples opaque white
  int texWidth = 0, texHeight = 0;
  uint32_t magFilter = D3DTFG_LINEAR, minFilter = D3DTFG_LINEAR;
  uint32_t addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
  uint32_t colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
  uint32_t alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
  uint32_t textureFactor = 0xFFFFFFFF;
  bool alphaTest = false;
  uint32_t alphaFunc = D3DCMP_ALWAYS, alphaRef = 0;
  bool blend = false;
  uint32_t srcBlend = D3DBLEND_ONE, dstBlend = D3DBLEND_ZERO;
  bool flat = false;  // flat shading: the first vertex's colour
};

void RasteriseTriangle(const RasterState& state, const RasterVertex& v0, const RasterVertex& v1,
                       const RasterVertex& v2);

// The fan v0 v1 v2 v3: exactly what the triangles (v0, v1, v2) then
// (v0, v2, v3) draw, with the work of each row shared between the two.
void RasteriseQuad(const RasterState& state, const RasterVertex& v0, const RasterVertex& v1,
                   const RasterVertex& v2, const RasterVertex& v3);

// A line from a to b, last pixel excluded.
void RasteriseLine(const RasterState& state, const RasterVertex& a, const RasterVertex& b);

// What a level line (or any span of constant colour) of `diffuse` over the
// texel `texel` does to a pixel d of a 32-bit target: each channel becomes
// min(255, add + d x scale / 255, rounded), `add` and `scale` holding a byte
// per channel in the ARGB order. A pixel the alpha test keeps out gets add 0
// and scale 255, which leave it as it is. False (outputs unset) when the
// blend takes the target's colour or alpha as a factor.
bool ResolveConstantPixel(const RasterState& state, uint32_t texel, uint32_t diffuse, uint32_t* add,
                          uint32_t* scale);

// Where RasteriseLine puts a level line from (x + start, y + row) to
// (x + n + end, y + row), for whole x, y and n >= 1 with x and y within
// kLevelLineRange: pixels x + *shiftX up to x + n + *shiftX (exclusive) of row
// y + *shiftY, cut by the scissor. False when that does not hold for every
// such line (offsets not in quarter pixels or beyond 16 pixels, line ends
// that round apart, a one-pixel line too short to draw).
constexpr int kLevelLineRange = 1 << 20;
bool LevelLineShift(float start, float end, float row, int* shiftX, int* shiftY);

// The vector unit of the span loops: the widest the processor has (AVX-512
// with F, BW and VL, AVX2, else SSE2). All draw the same pixels; tests and benchmarks switch to
// run each. Not meant to change while another thread draws.
enum class RasterSimd { Sse2, Avx2, Avx512 };
RasterSimd GetRasterSimd();
// Returns false, changing nothing, when the processor lacks the unit.
bool SetRasterSimd(RasterSimd simd);

}  // namespace gfx
