#include "platform/gfx/Rasteriser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/RasterSpans.h"

namespace gfx {
namespace {

constexpr int kChunk = 64;
enum Channel { kB, kG, kR, kA };

// Four channels of up to kChunk pixels, 0..255 each.
struct Planar {
  alignas(32) uint16_t c[4][kChunk];
};

// x * y / 255, rounded, for x and y in 0..255.
inline uint16_t Mul255(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128;
  return static_cast<uint16_t>((t + (t >> 8)) >> 8);
}

void Unpack(const uint32_t* argb, Planar& p, int n) {
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < n; ++i) p.c[ch][i] = static_cast<uint16_t>((argb[i] >> (8 * ch)) & 255);
}

void Pack(const Planar& p, uint32_t* argb, int n) {
  for (int i = 0; i < n; ++i)
    argb[i] = uint32_t(p.c[kB][i]) | (uint32_t(p.c[kG][i]) << 8) | (uint32_t(p.c[kR][i]) << 16) |
              (uint32_t(p.c[kA][i]) << 24);
}

void FillConstant(Planar& p, uint32_t argb, int n) {
  for (int ch = 0; ch < 4; ++ch) std::fill_n(p.c[ch], n, static_cast<uint16_t>((argb >> (8 * ch)) & 255));
}

// Float to int for coordinates that may be huge or not a number.
inline int SafeFloor(float f) {
  if (!(f > -1e9f)) return -1000000000;
  if (f > 1e9f) return 1000000000;
  return int(std::floor(f));
}
// -SafeFloor(-f), without the rounding call: inside the range int(f)
// truncates exactly, and float(int(f)) is exact below 2^24 while larger
// floats are whole numbers already.
inline int SafeCeil(float f) {
  if (!(f < 1e9f)) return 1000000000;
  if (f < -1e9f) return -1000000000;
  const int t = int(f);
  return t + (float(t) < f);
}

// A colour channel of 0..255 rounded to its byte; not a number gives 0.
inline uint32_t ChannelByte(float f) {
  return f > 0.0f ? uint32_t(std::min(f, 255.0f) + 0.5f) : 0u;
}

// Texture addressing of one axis: any integer texel index to 0..size-1.
struct Axis {
  uint32_t mode;
  int size;
  bool pow2;
};

inline int Address(int i, const Axis& a) {
  switch (a.mode) {
    case D3DTADDRESS_WRAP:
      if (a.pow2) return i & (a.size - 1);
      i %= a.size;
      return i < 0 ? i + a.size : i;
    case D3DTADDRESS_MIRROR: {
      const int period = 2 * a.size;
      int m = i % period;
      if (m < 0) m += period;
      return m < a.size ? m : period - 1 - m;
    }
    default:
      return i < 0 ? 0 : (i >= a.size ? a.size - 1 : i);
  }
}

// Reduces a texel coordinate into one period of its addressing mode so that
// a chunk's fixed-point coordinates stay small.
// Brings the first coordinate of a run of pixels near the texture: into one
// period for wrap and mirror, within a million texels for clamp (addressing
// clamps the texel indices). Not-a-number and infinities come back as 0.
inline float Reduce(float t, const Axis& a) {
  if (a.mode == D3DTADDRESS_WRAP || a.mode == D3DTADDRESS_MIRROR) {
    const float period = float(a.mode == D3DTADDRESS_WRAP ? a.size : 2 * a.size);
    const float r = t - std::floor(t / period) * period;
    return r >= 0.0f && r <= period ? r : 0.0f;
  }
  return t > -1e6f && t < 1e6f ? t : (t >= 1e6f ? 1e6f : (t <= -1e6f ? -1e6f : 0.0f));
}

// Floor of a value already known to be small and finite.
inline int FloorSmall(float f) {
  const int t = int(f);
  return t - (f < float(t));
}

// Lerp of two ARGB words by w/256 (w in 0..256), two channels per multiply.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rbA = a & 0x00FF00FFu, rbB = b & 0x00FF00FFu;
  const uint32_t agA = (a >> 8) & 0x00FF00FFu, agB = (b >> 8) & 0x00FF00FFu;
  const uint32_t rb = ((rbA * (256 - w) + rbB * w) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (agA * (256 - w) + agB * w) & 0xFF00FF00u;
  return rb | ag;
}

// Attribute slots interpolated over a triangle.
enum Attr { kAttrB, kAttrG, kAttrR, kAttrA, kAttrU, kAttrV, kAttrW, kAttrCount };

// The resolved per-draw context shared by every chunk of one primitive.
struct Context {
  const RasterState* s;
  GfxRect clip;  // scissor within the target
  bool textured, bilinear, perspective, constantColor, readDst;
  uint32_t constantArgb;
  Axis ax, ay;
  float dx[kAttrCount];  // attribute steps per pixel along x
  Planar tfactor;
};

void FetchTexels(const Context& cx, const float* at, int n, uint32_t* out) {
  alignas(32) float uf[kChunk], vf[kChunk];
  const float bias = cx.bilinear ? -0.5f : 0.0f;
  if (cx.perspective) {
    for (int i = 0; i < n; ++i) {
      const float w = at[kAttrW] + cx.dx[kAttrW] * i;
      const float inv = w != 0.0f ? 1.0f / w : 0.0f;
      uf[i] = Reduce((at[kAttrU] + cx.dx[kAttrU] * i) * inv + bias, cx.ax);
      vf[i] = Reduce((at[kAttrV] + cx.dx[kAttrV] * i) * inv + bias, cx.ay);
    }
  } else {
    const float u0 = Reduce(at[kAttrU] + bias, cx.ax), v0 = Reduce(at[kAttrV] + bias, cx.ay);
    const float du = std::clamp(cx.dx[kAttrU], -256.0f, 256.0f),
                dv = std::clamp(cx.dx[kAttrV], -256.0f, 256.0f);
    for (int i = 0; i < n; ++i) {
      uf[i] = u0 + du * i;
      vf[i] = v0 + dv * i;
    }
  }
  const uint32_t* tex = cx.s->texels;
  const int w = cx.ax.size;
  if (!cx.bilinear) {
    for (int i = 0; i < n; ++i) {
      const int x = Address(FloorSmall(uf[i]), cx.ax), y = Address(FloorSmall(vf[i]), cx.ay);
      out[i] = tex[size_t(y) * w + x];
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const int fu = FloorSmall(uf[i] * 256.0f + 0.5f), fv = FloorSmall(vf[i] * 256.0f + 0.5f);
    const int x0 = fu >> 8, y0 = fv >> 8;
    const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
    const int xa = Address(x0, cx.ax), xb = Address(x0 + 1, cx.ax);
    const uint32_t* r0 = tex + size_t(Address(y0, cx.ay)) * w;
    const uint32_t* r1 = tex + size_t(Address(y0 + 1, cx.ay)) * w;
    out[i] = Lerp(Lerp(r0[xa], r0[xb], wx), Lerp(r1[xa], r1[xb], wx), wy);
  }
}

void InterpolateDiffuse(const Context& cx, const float* at, int n, Planar& d) {
  if (cx.constantColor) {
    FillConstant(d, cx.constantArgb, n);
    return;
  }
  for (int ch = 0; ch < 4; ++ch) {
    const float c0 = at[kAttrB + ch], dc = cx.dx[kAttrB + ch];
    for (int i = 0; i < n; ++i) d.c[ch][i] = static_cast<uint16_t>(ChannelByte(c0 + dc * i));
  }
}

// One argument of a stage operation for one channel.
const uint16_t* Argument(uint32_t arg, int ch, const Planar& tex, const Planar& dif, const Planar& tf,
                         uint16_t* scratch, int n) {
  const int src = (arg & D3DTA_ALPHAREPLICATE) ? kA : ch;
  const uint16_t* p;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
      p = tex.c[src];
      break;
    case D3DTA_TFACTOR:
      p = tf.c[src];
      break;
    default:
      p = dif.c[src];
      break;  // diffuse, current (stage 0) and specular
  }
  if (!(arg & D3DTA_COMPLEMENT)) return p;
  for (int i = 0; i < n; ++i) scratch[i] = static_cast<uint16_t>(255 - p[i]);
  return scratch;
}

void StageOp(uint32_t op, uint32_t arg1, uint32_t arg2, int ch, const Planar& tex, const Planar& dif,
             const Planar& tf, uint16_t* out, int n) {
  alignas(32) uint16_t s1[kChunk], s2[kChunk];
  if (op == D3DTOP_DISABLE) {
    std::copy_n(dif.c[ch], n, out);
    return;
  }
  const uint16_t* a = Argument(arg1, ch, tex, dif, tf, s1, n);
  if (op == D3DTOP_SELECTARG1) {
    std::copy_n(a, n, out);
    return;
  }
  const uint16_t* b = Argument(arg2, ch, tex, dif, tf, s2, n);
  if (op == D3DTOP_SELECTARG2) {
    std::copy_n(b, n, out);
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = Mul255(a[i], b[i]);  // modulate and anything unsupported
}

bool AlphaPasses(uint32_t func, uint32_t a, uint32_t ref) {
  switch (func) {
    case D3DCMP_NEVER:
      return false;
    case D3DCMP_LESS:
      return a < ref;
    case D3DCMP_EQUAL:
      return a == ref;
    case D3DCMP_LESSEQUAL:
      return a <= ref;
    case D3DCMP_GREATER:
      return a > ref;
    case D3DCMP_NOTEQUAL:
      return a != ref;
    case D3DCMP_GREATEREQUAL:
      return a >= ref;
    default:
      return true;
  }
}

// Blend factor of one channel into f; returns false for ZERO (term vanishes)
// and leaves f unset for ONE (isOne true).
void Factor(uint32_t blend, int ch, const Planar& src, const Planar& dst, uint16_t* f, int n) {
  switch (blend) {
    case D3DBLEND_SRCCOLOR:
      std::copy_n(src.c[ch], n, f);
      return;
    case D3DBLEND_INVSRCCOLOR:
      for (int i = 0; i < n; ++i) f[i] = static_cast<uint16_t>(255 - src.c[ch][i]);
      return;
    case D3DBLEND_SRCALPHA:
      std::copy_n(src.c[kA], n, f);
      return;
    case D3DBLEND_INVSRCALPHA:
      for (int i = 0; i < n; ++i) f[i] = static_cast<uint16_t>(255 - src.c[kA][i]);
      return;
    case D3DBLEND_DESTALPHA:
      std::copy_n(dst.c[kA], n, f);
      return;
    case D3DBLEND_INVDESTALPHA:
      for (int i = 0; i < n; ++i) f[i] = static_cast<uint16_t>(255 - dst.c[kA][i]);
      return;
    case D3DBLEND_DESTCOLOR:
      std::copy_n(dst.c[ch], n, f);
      return;
    case D3DBLEND_INVDESTCOLOR:
      for (int i = 0; i < n; ++i) f[i] = static_cast<uint16_t>(255 - dst.c[ch][i]);
      return;
    case D3DBLEND_ZERO:
      std::fill_n(f, n, uint16_t(0));
      return;
    default:
      std::fill_n(f, n, uint16_t(255));
      return;  // ONE and unsupported factors
  }
}

void Blend(const RasterState& s, const Planar& src, const Planar& dst, Planar& out, int n) {
  alignas(32) uint16_t sf[kChunk], df[kChunk];
  for (int ch = 0; ch < 4; ++ch) {
    Factor(s.srcBlend, ch, src, dst, sf, n);
    Factor(s.dstBlend, ch, src, dst, df, n);
    const uint16_t* a = src.c[ch];
    const uint16_t* b = dst.c[ch];
    uint16_t* o = out.c[ch];
    for (int i = 0; i < n; ++i) {
      const uint32_t v = uint32_t(Mul255(a[i], sf[i])) + Mul255(b[i], df[i]);
      o[i] = static_cast<uint16_t>(v > 255 ? 255 : v);
    }
  }
}

// Shades and stores n pixels starting at (x, y); `at` holds the attributes
// at the first pixel.
void ShadeChunk(const Context& cx, int x, int y, int n, const float* at) {
  const RasterState& s = *cx.s;
  alignas(32) uint32_t argb[kChunk];
  Planar tex, dif, src;
  if (cx.textured) {
    FetchTexels(cx, at, n, argb);
    Unpack(argb, tex, n);
  } else {
    FillConstant(tex, 0xFFFFFFFFu, n);
  }
  InterpolateDiffuse(cx, at, n, dif);
  for (int ch = 0; ch < 3; ++ch)
    StageOp(s.colorOp, s.colorArg1, s.colorArg2, ch, tex, dif, cx.tfactor, src.c[ch], n);
  if (s.colorOp == D3DTOP_DISABLE)
    std::copy_n(dif.c[kA], n, src.c[kA]);
  else
    StageOp(s.alphaOp, s.alphaArg1, s.alphaArg2, kA, tex, dif, cx.tfactor, src.c[kA], n);

  alignas(32) uint8_t keep[kChunk];
  bool anyRejected = false;
  if (s.alphaTest) {
    const uint32_t ref = s.alphaRef & 255;
    for (int i = 0; i < n; ++i) {
      keep[i] = AlphaPasses(s.alphaFunc, src.c[kA][i], ref);
      anyRejected |= !keep[i];
    }
  }

  GfxSurface& t = *s.target;
  const uint32_t bpp = BytesPerPixel(t.Format());
  uint8_t* row = t.Row(uint32_t(y)) + size_t(x) * bpp;
  const bool direct32 = bpp == 4;
  alignas(32) uint32_t dstArgb[kChunk];
  uint32_t* dstWords = direct32 ? reinterpret_cast<uint32_t*>(row) : dstArgb;
  if (!direct32 && (cx.readDst || anyRejected)) ConvertRowToArgb(t.Format(), row, dstArgb, n);

  const Planar* result = &src;
  Planar blended;
  if (s.blend) {
    Planar dst;
    Unpack(dstWords, dst, n);
    Blend(s, src, dst, blended, n);
    result = &blended;
  }
  Pack(*result, argb, n);
  if (anyRejected) {
    for (int i = 0; i < n; ++i) dstWords[i] = keep[i] ? argb[i] : dstWords[i];
  } else {
    std::memcpy(dstWords, argb, size_t(n) * 4);
  }
  if (!direct32) ConvertRowFromArgb(t.Format(), dstWords, row, n);
}

// One channel's blend factor for one pixel, as Factor gives it.
inline uint32_t PixelFactor(uint32_t blend, int ch, const uint32_t* src, const uint32_t* dst) {
  switch (blend) {
    case D3DBLEND_SRCCOLOR:
      return src[ch];
    case D3DBLEND_INVSRCCOLOR:
      return 255 - src[ch];
    case D3DBLEND_SRCALPHA:
      return src[kA];
    case D3DBLEND_INVSRCALPHA:
      return 255 - src[kA];
    case D3DBLEND_DESTALPHA:
      return dst[kA];
    case D3DBLEND_INVDESTALPHA:
      return 255 - dst[kA];
    case D3DBLEND_DESTCOLOR:
      return dst[ch];
    case D3DBLEND_INVDESTCOLOR:
      return 255 - dst[ch];
    case D3DBLEND_ZERO:
      return 0;
    default:
      return 255;
  }
}

// One channel of a stage operation for one pixel, as StageOp computes it.
uint32_t StagePixel(uint32_t op, uint32_t arg1, uint32_t arg2, int ch, const uint32_t* tex,
                    const uint32_t* dif, const uint32_t* tf) {
  auto argument = [&](uint32_t arg) {
    const int src = (arg & D3DTA_ALPHAREPLICATE) ? kA : ch;
    const uint32_t select = arg & D3DTA_SELECTMASK;
    const uint32_t v = select == D3DTA_TEXTURE ? tex[src] : select == D3DTA_TFACTOR ? tf[src] : dif[src];
    return (arg & D3DTA_COMPLEMENT) ? 255 - v : v;
  };
  if (op == D3DTOP_DISABLE) return dif[ch];
  const uint32_t a = argument(arg1);
  if (op == D3DTOP_SELECTARG1) return a;
  const uint32_t b = argument(arg2);
  if (op == D3DTOP_SELECTARG2) return b;
  return Mul255(a, b);
}

// The colour the stages make of a constant texel and diffuse colour, a
// channel a word (kB .. kA).
void ConstantSource(const RasterState& s, uint32_t texel, uint32_t diffuse, uint32_t src[4]) {
  uint32_t tex[4], dif[4], tf[4];
  for (int ch = 0; ch < 4; ++ch) {
    tex[ch] = (texel >> (8 * ch)) & 255;
    dif[ch] = (diffuse >> (8 * ch)) & 255;
    tf[ch] = (s.textureFactor >> (8 * ch)) & 255;
  }
  for (int ch = 0; ch < 3; ++ch) src[ch] = StagePixel(s.colorOp, s.colorArg1, s.colorArg2, ch, tex, dif, tf);
  src[kA] = s.colorOp == D3DTOP_DISABLE ? dif[kA]
                                        : StagePixel(s.alphaOp, s.alphaArg1, s.alphaArg2, kA, tex, dif, tf);
}

bool ReadsTarget(uint32_t blend) {
  return blend == D3DBLEND_DESTALPHA || blend == D3DBLEND_INVDESTALPHA || blend == D3DBLEND_DESTCOLOR ||
         blend == D3DBLEND_INVDESTCOLOR;
}

// min(255, add + d x scale / 255) per channel, as ResolveConstantPixel
// describes.
inline uint32_t ScalePixel(uint32_t d, uint32_t add, uint32_t scale) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t v = ((add >> sh) & 255) + Mul255((d >> sh) & 255, (scale >> sh) & 255);
    out |= (v > 255 ? 255 : v) << sh;
  }
  return out;
}

// n pixels of a 32-bit target's row y that all take the same texel and
// diffuse colour (a level line of one colour): the stages run once, the
// blend per pixel with the general pipeline's arithmetic.
void ShadeConstantSpan(const Context& cx, int x, int y, int n, const float* at) {
  const RasterState& s = *cx.s;
  uint32_t texel = 0xFFFFFFFFu;
  if (cx.textured) FetchTexels(cx, at, 1, &texel);
  uint32_t* row = reinterpret_cast<uint32_t*>(s.target->Row(uint32_t(y))) + x;
  uint32_t add = 0, scale = 0;
  if (ResolveConstantPixel(s, texel, cx.constantArgb, &add, &scale)) {
    if (add == 0 && scale == 0xFFFFFFFFu) return;
    if (scale == 0) {
      std::fill_n(row, n, add);
      return;
    }
    for (int i = 0; i < n; ++i) row[i] = ScalePixel(row[i], add, scale);
    return;
  }
  uint32_t src[4];
  ConstantSource(s, texel, cx.constantArgb, src);
  if (s.alphaTest && !AlphaPasses(s.alphaFunc, src[kA], s.alphaRef & 255)) return;
  for (int i = 0; i < n; ++i) {
    const uint32_t d = row[i];
    const uint32_t dst[4] = {d & 255, (d >> 8) & 255, (d >> 16) & 255, d >> 24};
    uint32_t result = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const uint32_t v = uint32_t(Mul255(src[ch], PixelFactor(s.srcBlend, ch, src, dst))) +
                         Mul255(dst[ch], PixelFactor(s.dstBlend, ch, src, dst));
      result |= std::min(v, 255u) << (8 * ch);
    }
    row[i] = result;
  }
}

// ---------------------------------------------------------------------------
// The fast 2D spans (see RasterSpans.h).
using raster::FastAlpha;
using raster::FastBlend;
using raster::FastSpan;
using raster::SpanEnd;

// The wide span loops of a vector unit, or null where the processor or the
// build lacks it.
const raster::WideSpans* SpansFor(RasterSimd simd) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  if (simd == RasterSimd::Avx2 && __builtin_cpu_supports("avx2")) return raster::Avx2Spans();
  if (simd == RasterSimd::Avx512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl"))
    return raster::Avx512Spans();
#else
  (void)simd;
#endif
  return nullptr;
}

// The wide loops in use (null: the SSE2 ones), the widest the processor has
// unless a test chose otherwise.
std::atomic<const raster::WideSpans*>& CurrentWide() {
  static std::atomic<const raster::WideSpans*> current{[] {
    const raster::WideSpans* widest = SpansFor(RasterSimd::Avx512);
    return widest ? widest : SpansFor(RasterSimd::Avx2);
  }()};
  return current;
}

inline const raster::WideSpans* Wide() {
  return CurrentWide().load(std::memory_order_relaxed);
}

bool IsDiffuseArg(uint32_t arg) {
  return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
}

FastSpan ClassifyFast(const Context& cx) {
  const RasterState& s = *cx.s;
  FastSpan f;
  if (!cx.textured || cx.perspective || !cx.constantColor || BytesPerPixel(s.target->Format()) != 4) return f;
  if (s.colorOp == D3DTOP_MODULATE && s.colorArg1 == D3DTA_TEXTURE && IsDiffuseArg(s.colorArg2))
    f.modulateColor = (cx.constantArgb & 0xFFFFFF) != 0xFFFFFF;
  else if (!(s.colorOp == D3DTOP_SELECTARG1 && s.colorArg1 == D3DTA_TEXTURE))
    return f;
  if (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArg1 == D3DTA_TEXTURE)
    f.alpha = FastAlpha::Texture;
  else if (s.alphaOp == D3DTOP_MODULATE && s.alphaArg1 == D3DTA_TEXTURE && IsDiffuseArg(s.alphaArg2))
    f.alpha = (cx.constantArgb >> 24) == 255 ? FastAlpha::Texture : FastAlpha::Modulate;
  else if (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArg1 == D3DTA_TFACTOR)
    f.alpha = FastAlpha::Factor;
  else
    return f;
  if (!s.blend)
    f.blend = FastBlend::Off;
  else if (s.srcBlend == D3DBLEND_SRCALPHA && s.dstBlend == D3DBLEND_INVSRCALPHA)
    f.blend = FastBlend::Alpha;
  else if (s.srcBlend == D3DBLEND_SRCALPHA && s.dstBlend == D3DBLEND_ONE)
    f.blend = FastBlend::Additive;
  else
    return f;
  // Blending by source alpha already leaves the target alone where alpha is
  // 0, which is all the usual "alpha at least 1" test rejects.
  const bool redundant =
      s.alphaFunc == D3DCMP_ALWAYS ||
      (f.blend != FastBlend::Off && s.alphaFunc == D3DCMP_GREATEREQUAL && (s.alphaRef & 255) <= 1);
  // Alpha from the texture factor is the same for every pixel: a test it
  // passes changes nothing either.
  const bool constantPass =
      f.alpha == FastAlpha::Factor && AlphaPasses(s.alphaFunc, s.textureFactor >> 24, s.alphaRef & 255);
  f.alphaTest = s.alphaTest && !redundant && !constantPass;
  f.eligible = true;
  return f;
}

// (x * a + y * (255 - a)) / 255 on the red/blue and alpha/green pairs.
inline uint32_t MixPairs(uint32_t x, uint32_t y, uint32_t a) {
  uint32_t rb = (x & 0x00FF00FFu) * a + (y & 0x00FF00FFu) * (255 - a) + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + ((y >> 8) & 0x00FF00FFu) * (255 - a) + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// min(255, x + y * a / 255) per channel.
inline uint32_t AddScaled(uint32_t x, uint32_t y, uint32_t a) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t v = ((x >> sh) & 255) + Mul255((y >> sh) & 255, a);
    out |= (v > 255 ? 255 : v) << sh;
  }
  return out;
}

#if defined(__SSE2__)
// The end of the fast pipeline for two pixels at a time, four 16-bit channels
// each: colour and alpha operations, alpha test, blending and the store. The
// arithmetic is that of the scalar loops, so both give the same pixels.
class PairTail {
 public:
  PairTail(const RasterState& s, const FastSpan& f, uint32_t colour) : mS(s), mF(f) {
    const short mb = short(f.modulateColor ? colour & 255 : 255);
    const short mg = short(f.modulateColor ? (colour >> 8) & 255 : 255);
    const short mr = short(f.modulateColor ? (colour >> 16) & 255 : 255);
    const short ma = short(f.alpha == FastAlpha::Modulate ? colour >> 24 : 255);
    mMultiply = f.modulateColor || f.alpha == FastAlpha::Modulate;
    mMul = _mm_set_epi16(ma, mr, mg, mb, ma, mr, mg, mb);
    const short fa = short(s.textureFactor >> 24);
    mFactor = _mm_set_epi16(fa, 0, 0, 0, fa, 0, 0, 0);
    mRef = s.alphaRef & 255;
  }

  bool Multiplies() const { return mMultiply; }

  // `src` holds the two texels, 16 bits a channel. The blend mode and whether
  // the colour is multiplied are template arguments so that the pixel loops
  // carry no tests of them (see WithTail).
  template <FastBlend B, bool Multiply>
  [[gnu::always_inline]] void Store(__m128i src, uint32_t* dst) const {
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128), c255 = _mm_set1_epi16(255);
    if (Multiply) src = Div255(_mm_add_epi16(_mm_mullo_epi16(src, mMul), c128));
    if (mF.alpha == FastAlpha::Factor)
      src = _mm_or_si128(_mm_andnot_si128(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), src), mFactor);
    bool keep0 = true, keep1 = true;
    if (mF.alphaTest) {
      keep0 = AlphaPasses(mS.alphaFunc, uint32_t(_mm_extract_epi16(src, 3)), mRef);
      keep1 = AlphaPasses(mS.alphaFunc, uint32_t(_mm_extract_epi16(src, 7)), mRef);
      if (!keep0 && !keep1) return;
    }
    __m128i out = src;
    if (B != FastBlend::Off) {
      // The blend leaves the target as it is under transparent texels and
      // gives opaque ones exactly: branches on them cost more in
      // mispredictions along sprite edges than they save.
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
      const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
      if (B == FastBlend::Alpha) {
        out = Div255(_mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d, _mm_sub_epi16(c255, a))), c128));
      } else {
        out = _mm_min_epi16(_mm_add_epi16(d, Div255(_mm_add_epi16(_mm_mullo_epi16(src, a), c128))), c255);
      }
    }
    Write(_mm_packus_epi16(out, zero), keep0, keep1, dst);
  }

  [[gnu::always_inline]] static void Write(__m128i packed, bool keep0, bool keep1, uint32_t* dst) {
    if (keep0 && keep1)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
    else if (keep0)
      dst[0] = uint32_t(_mm_cvtsi128_si32(packed));
    else
      dst[1] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)));
  }

  [[gnu::always_inline]] static __m128i Texels(uint32_t t0, uint32_t t1) {
    return _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(t1), int(t0)), _mm_setzero_si128());
  }

 private:
  // x / 255 rounded, for t = x + 128: (t + (t >> 8)) >> 8, which equals
  // t * 257 >> 16 for every 16-bit t.
  [[gnu::always_inline]] static __m128i Div255(__m128i t) { return _mm_mulhi_epu16(t, _mm_set1_epi16(257)); }

  const RasterState& mS;
  const FastSpan& mF;
  bool mMultiply;
  __m128i mMul, mFactor;
  uint32_t mRef;
};

// Calls body(blend, multiply) with both as compile-time constants.
template <class Body>
void WithTail(const PairTail& tail, FastBlend blend, Body&& body) {
  auto withBlend = [&](auto b) {
    if (tail.Multiplies())
      body(b, std::true_type{});
    else
      body(b, std::false_type{});
  };
  switch (blend) {
    case FastBlend::Off:
      withBlend(std::integral_constant<FastBlend, FastBlend::Off>{});
      break;
    case FastBlend::Alpha:
      withBlend(std::integral_constant<FastBlend, FastBlend::Alpha>{});
      break;
    case FastBlend::Additive:
      withBlend(std::integral_constant<FastBlend, FastBlend::Additive>{});
      break;
  }
}

// Weights w0 (first pixel) and w1 (second), each in all four 16-bit lanes
// of its pixel.
[[gnu::always_inline]] inline __m128i PairWeights(uint32_t w0, uint32_t w1) {
  const __m128i w = _mm_cvtsi32_si128(int(w0 | (w1 << 16)));
  return _mm_unpacklo_epi32(_mm_unpacklo_epi16(w, w), _mm_unpacklo_epi16(w, w));
}

// a + (b - a) * w / 256 per 16-bit lane, w in 0..256: the same value as
// (a * (256 - w) + b * w) >> 8, since the sum fits 16 bits and wrapping
// arithmetic is exact.
[[gnu::always_inline]] inline __m128i LerpLanes(__m128i a, __m128i b, __m128i w) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), w)), 8);
}

// The row loop two pixels at a time; returns how many pixels it did.
template <bool Bilinear>
[[gnu::always_inline]] inline int ShadeRowPairs(const RasterState& s, const FastSpan& f,
                                                const uint32_t* cache, int count, int32_t u, int32_t du,
                                                uint32_t colour, uint32_t* dst, int n) {
  const PairTail tail(s, f, colour);
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  WithTail(tail, f.blend, [&](auto blend, auto multiply) {
    auto store = [&](__m128i v, uint32_t* out) [[gnu::always_inline]] {
      tail.template Store<decltype(blend)::value, decltype(multiply)::value>(v, out);
    };
    // One texel per pixel: consecutive texels, loaded two at a time while
    // the span stays inside the cache.
    if (!Bilinear && du == 0x10000 && (u >> 16) >= 0 && (u >> 16) + n <= count - 2) {
      const uint32_t* t = cache + (u >> 16);
      for (; i + 2 <= n; i += 2)
        store(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + i)), zero), dst + i);
      return;
    }
    // Indices are clamped into the cache only where the span may leave it.
    const int64_t kFirst = u >> 16, kLast = (int64_t(u) + int64_t(du) * (n - 1)) >> 16;
    const bool inside = std::min(kFirst, kLast) >= 0 && std::max(kFirst, kLast) <= count - 2;
    auto pairs = [&](auto clamp) [[gnu::always_inline]] {
      auto index = [&](int32_t uq) { return clamp ? std::clamp(uq >> 16, 0, count - 2) : uq >> 16; };
      for (; i + 2 <= n; i += 2, u += 2 * du) {
        const int32_t u1 = u + du;
        const int k0 = index(u), k1 = index(u1);
        if (Bilinear) {
          // Each load brings a texel and its right neighbour.
          const __m128i p0 =
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cache + k0)), zero);
          const __m128i p1 =
              _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cache + k1)), zero);
          const __m128i w = PairWeights((uint32_t(u) >> 8) & 255, (uint32_t(u1) >> 8) & 255);
          store(LerpLanes(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1), w), dst + i);
        } else {
          store(PairTail::Texels(cache[k0], cache[k1]), dst + i);
        }
      }
    };
    if (inside)
      pairs(std::false_type{});
    else
      pairs(std::true_type{});
  });
  return i;
}
#endif

// What a fast span takes from its triangle that is the same on every row.
struct SpanSteps {
  float du, dv;              // u and v steps per pixel, clamped
  int32_t duFixed, dvFixed;  // the same steps in 16.16 fixed point
  bool clamped;              // neither axis wraps or mirrors
};

SpanSteps MakeSpanSteps(const Context& cx) {
  auto nearest = [](float f) { return int32_t(f + (f >= 0.0f ? 0.5f : -0.5f)); };
  SpanSteps st;
  st.du = std::clamp(cx.dx[kAttrU], -256.0f, 256.0f);
  st.dv = std::clamp(cx.dx[kAttrV], -256.0f, 256.0f);
  st.duFixed = nearest(st.du * 65536.0f);
  st.dvFixed = nearest(st.dv * 65536.0f);
  st.clamped = cx.ax.mode != D3DTADDRESS_WRAP && cx.ax.mode != D3DTADDRESS_MIRROR &&
               cx.ay.mode != D3DTADDRESS_WRAP && cx.ay.mode != D3DTADDRESS_MIRROR;
  return st;
}

// The filtered texel at (uf, vf), stepped in float.
inline uint32_t BilinearTexel(const Context& cx, float uf, float vf) {
  const int fu = FloorSmall(uf * 256.0f + 0.5f), fv = FloorSmall(vf * 256.0f + 0.5f);
  const int x0 = fu >> 8, y0 = fv >> 8;
  const int xa = Address(x0, cx.ax), xb = Address(x0 + 1, cx.ax);
  const uint32_t* r0 = cx.s->texels + size_t(Address(y0, cx.ay)) * cx.ax.size;
  const uint32_t* r1 = cx.s->texels + size_t(Address(y0 + 1, cx.ay)) * cx.ax.size;
  const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
  return Lerp(Lerp(r0[xa], r0[xb], wx), Lerp(r1[xa], r1[xb], wx), wy);
}

// One pixel of a fast span from its texel t.
inline void ShadeFastPixel(const Context& cx, const FastSpan& f, uint32_t t, uint32_t* dst) {
  const RasterState& s = *cx.s;
  uint32_t a = t >> 24;
  if (f.alpha == FastAlpha::Modulate)
    a = Mul255(a, cx.constantArgb >> 24);
  else if (f.alpha == FastAlpha::Factor)
    a = s.textureFactor >> 24;
  if (f.alphaTest && !AlphaPasses(s.alphaFunc, a, s.alphaRef & 255)) return;
  uint32_t c = t & 0xFFFFFFu;
  if (f.modulateColor)
    c = (uint32_t(Mul255((t >> 16) & 255, (cx.constantArgb >> 16) & 255)) << 16) |
        (uint32_t(Mul255((t >> 8) & 255, (cx.constantArgb >> 8) & 255)) << 8) |
        Mul255(t & 255, cx.constantArgb & 255);
  const uint32_t src = c | (a << 24);
  switch (f.blend) {
    case FastBlend::Off:
      *dst = src;
      break;
    case FastBlend::Alpha:
      // A transparent texel leaves the target exactly as it was.
      if (a == 255)
        *dst = src;
      else if (a != 0)
        *dst = MixPairs(src, *dst, a);  // alpha blends like the colours
      break;
    case FastBlend::Additive:
      *dst = AddScaled(*dst, src, a);
      break;
  }
}

// Clamped filtered spans of moderate coordinates are stepped in 24.8 fixed
// point (plus 8 bits of fraction): clamping the filter position into the
// texture picks the same texels with the same weights as clamping each
// texel index.
constexpr float kFixedLimit = 16384.0f;

// The common turned-sprite span: clamped, filtered, with a wide vector
// unit. Draws it without the general set-up; false, drawing nothing,
// where it does not apply.
bool ShadeClampedWide(const Context& cx, const FastSpan& f, const SpanSteps& st, uint32_t* dst, int n,
                      const float* at) {
  const raster::WideSpans* wide = Wide();
  if (!wide || !st.clamped || cx.ax.size < 2 || cx.ay.size < 2) return false;
  const float u0 = Reduce(at[kAttrU] + cx.dx[kAttrU] * 0.0f - 0.5f, cx.ax);
  const float v0 = Reduce(at[kAttrV] + cx.dx[kAttrV] * 0.0f - 0.5f, cx.ay);
  const float uEnd = u0 + st.du * float(n), vEnd = v0 + st.dv * float(n);
  if (!(std::fabs(u0) < kFixedLimit && std::fabs(uEnd) < kFixedLimit && std::fabs(v0) < kFixedLimit &&
        std::fabs(vEnd) < kFixedLimit))
    return false;
  const int32_t uu = FloorSmall(u0 * 65536.0f + 128.0f), vv = FloorSmall(v0 * 65536.0f + 128.0f);
  const RasterState& s = *cx.s;
  int i = wide->clamped(SpanEnd{&s, &f, cx.constantArgb}, s.texels, cx.ax.size, cx.ax.size - 1,
                        cx.ay.size - 1, uu, vv, st.duFixed, st.dvFixed, dst, n);
  // A last odd pixel is stepped in float.
  for (; i < n; ++i)
    ShadeFastPixel(cx, f, BilinearTexel(cx, u0 + st.du * float(i), v0 + st.dv * float(i)), dst + i);
  return true;
}

template <bool Bilinear>
void ShadeSpanFast(const Context& cx, const FastSpan& f, const SpanSteps& st, int x, int y, int n,
                   const float* at) {
  const RasterState& s = *cx.s;
  uint32_t* dst = reinterpret_cast<uint32_t*>(s.target->Row(uint32_t(y))) + x;
  if (Bilinear && ShadeClampedWide(cx, f, st, dst, n, at)) return;
  const uint32_t* tex = s.texels;
  const int w = cx.ax.size;
  const float bias = Bilinear ? -0.5f : 0.0f;
  const float du = st.du, dv = st.dv;
#if defined(__SSE2__)
  const PairTail tail(s, f, cx.constantArgb);
#endif
  const bool clamped = st.clamped;
  // Coordinates are re-anchored every chunk so they stay small; clamped
  // filtered spans step in fixed point from their first pixel instead.
  const int chunk = Bilinear && clamped ? n : kChunk;
  for (int start = 0; start < n; start += chunk) {
    const float u0 = Reduce(at[kAttrU] + cx.dx[kAttrU] * float(start) + bias, cx.ax);
    const float v0 = Reduce(at[kAttrV] + cx.dx[kAttrV] * float(start) + bias, cx.ay);
    const int end = std::min(n, start + chunk);
    auto fetch = [&](int i) {
      const float uf = u0 + du * float(i - start), vf = v0 + dv * float(i - start);
      if (Bilinear) return BilinearTexel(cx, uf, vf);
      return tex[size_t(Address(FloorSmall(vf), cx.ay)) * w + Address(FloorSmall(uf), cx.ax)];
    };
    int i = start;
#if defined(__SSE2__)
    WithTail(tail, f.blend, [&](auto blend, auto multiply) {
      auto store = [&](__m128i v, uint32_t* out) [[gnu::always_inline]] {
        tail.template Store<decltype(blend)::value, decltype(multiply)::value>(v, out);
      };
      if constexpr (Bilinear) {
        // The four texels around each of two pixels, filtered in 16-bit lanes.
        struct Corners {
          uint32_t t00, t01, t10, t11;
          short wx, wy;
        };
        auto corners = [&](int k) {
          const float uf = u0 + du * float(k - start), vf = v0 + dv * float(k - start);
          const int fu = FloorSmall(uf * 256.0f + 0.5f), fv = FloorSmall(vf * 256.0f + 0.5f);
          const int xa = Address(fu >> 8, cx.ax), xb = Address((fu >> 8) + 1, cx.ax);
          const uint32_t* r0 = tex + size_t(Address(fv >> 8, cx.ay)) * w;
          const uint32_t* r1 = tex + size_t(Address((fv >> 8) + 1, cx.ay)) * w;
          return Corners{r0[xa], r0[xb], r1[xa], r1[xb], short(fu & 255), short(fv & 255)};
        };
        auto filterPair = [&](const Corners& p, const Corners& q, uint32_t* out) [[gnu::always_inline]] {
          const __m128i wx = PairWeights(uint32_t(p.wx), uint32_t(q.wx));
          const __m128i wy = PairWeights(uint32_t(p.wy), uint32_t(q.wy));
          const __m128i top = LerpLanes(PairTail::Texels(p.t00, q.t00), PairTail::Texels(p.t01, q.t01), wx);
          const __m128i bottom =
              LerpLanes(PairTail::Texels(p.t10, q.t10), PairTail::Texels(p.t11, q.t11), wx);
          store(LerpLanes(top, bottom, wy), out);
        };
        const float uEnd = u0 + du * float(end - start), vEnd = v0 + dv * float(end - start);
        if (clamped && std::fabs(u0) < kFixedLimit && std::fabs(uEnd) < kFixedLimit &&
            std::fabs(v0) < kFixedLimit && std::fabs(vEnd) < kFixedLimit) {
          int32_t uu = FloorSmall(u0 * 65536.0f + 128.0f), vv = FloorSmall(v0 * 65536.0f + 128.0f);
          const int32_t duFixed = st.duFixed, dvFixed = st.dvFixed;
          const int lastX = cx.ax.size - 1, lastY = cx.ay.size - 1;
          const __m128i zero = _mm_setzero_si128();
          // The 2x2 texels of one pixel in two 64-bit loads. At the last
          // column or row the pair starts one texel earlier with the full
          // weight on its second texel, which is the same value.
          struct Square {
            __m128i row0, row1;
            uint32_t wx, wy;
          };
          // Spelt as a GNU attribute: GCC let the bracketed form lapse here and
          // called the lambda out of line.
          auto square = [&](int32_t uq, int32_t vq) __attribute__((always_inline)) {
            const int fu = std::clamp(uq >> 8, 0, lastX * 256), fv = std::clamp(vq >> 8, 0, lastY * 256);
            const int xa = std::min(fu >> 8, lastX - 1), ya = std::min(fv >> 8, lastY - 1);
            const uint32_t* r0 = tex + size_t(ya) * w + xa;
            return Square{_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero),
                          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + w)), zero),
                          uint32_t(fu - xa * 256), uint32_t(fv - ya * 256)};
          };
          if (const raster::WideSpans* wide = Wide()) {
            const int done = wide->clamped(SpanEnd{&s, &f, cx.constantArgb}, tex, w, lastX, lastY, uu, vv,
                                           duFixed, dvFixed, dst + i, end - i);
            i += done;
            uu += done * duFixed;
            vv += done * dvFixed;
          }
          if (lastX >= 1 && lastY >= 1) {
            for (; i + 2 <= end; i += 2, uu += 2 * duFixed, vv += 2 * dvFixed) {
              const Square p = square(uu, vv), q = square(uu + duFixed, vv + dvFixed);
              const __m128i wx = PairWeights(p.wx, q.wx);
              const __m128i top =
                  LerpLanes(_mm_unpacklo_epi64(p.row0, q.row0), _mm_unpackhi_epi64(p.row0, q.row0), wx);
              const __m128i bottom =
                  LerpLanes(_mm_unpacklo_epi64(p.row1, q.row1), _mm_unpackhi_epi64(p.row1, q.row1), wx);
              store(LerpLanes(top, bottom, PairWeights(p.wy, q.wy)), dst + i);
            }
          }
        }
        for (; i + 2 <= end; i += 2) filterPair(corners(i), corners(i + 1), dst + i);
      } else {
        for (; i + 2 <= end; i += 2) store(PairTail::Texels(fetch(i), fetch(i + 1)), dst + i);
      }
    });
#endif
    for (; i < end; ++i) ShadeFastPixel(cx, f, fetch(i), dst + i);
  }
}

// Spans along which v does not change (sprites and text that are not
// rotated): the texture row is filtered vertically once into a cache that
// covers the span's texels, so each pixel needs one horizontal lerp.
constexpr int kRowCacheMax = 4096;

// Texels base .. base + count - 1 of the row r0, lerped towards row r1 by
// wy/256, into out. Texels inside the texture need no addressing; they are
// copied, or filtered four at a time.
void FilterRow(const uint32_t* r0, const uint32_t* r1, uint32_t wy, const Axis& ax, int base, int count,
               uint32_t* out) {
  const int inLo = std::clamp(-base, 0, count), inHi = std::clamp(ax.size - base, inLo, count);
  auto one = [&](int k) {
    const int a = Address(base + k, ax);
    out[k] = wy ? Lerp(r0[a], r1[a], wy) : r0[a];
  };
  for (int k = 0; k < inLo; ++k) one(k);
  int k = inLo;
  if (wy == 0) {
    std::memcpy(out + k, r0 + base + k, size_t(inHi - k) * 4);
    k = inHi;
  }
  if (const raster::WideSpans* wide = Wide()) k = wide->filterRow(r0 + base, r1 + base, wy, k, inHi, out);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), weight = _mm_set1_epi16(short(wy));
  for (; k + 4 <= inHi; k += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + base + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + base + k));
    const __m128i lo = LerpLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weight);
    const __m128i hi = LerpLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; k < count; ++k) one(k);
}

// One stretch of a row drawn from a row cache: pixels [x, x + n) with the
// attributes `at` at x and u moving by du per pixel. Stretches that share a
// row (the two halves of a quad's row) share one cache; each still steps u
// from its own start against its own texel window, so it draws exactly what
// it draws alone.
struct RowPart {
  int x, n;
  const float* at;
  float du;
  int base = 0, count = 0;  // its texel window: base .. base + count - 1
  int row = 0;              // the filtered row: 24.8 fixed v, or the texel row
};

// Finds the texel window and the row of a part; false when u runs too far.
template <bool Bilinear>
bool PlaceRowPart(const Context& cx, RowPart& p) {
  const float bias = Bilinear ? -0.5f : 0.0f;
  const float u0 = p.at[kAttrU] + bias;
  const float uLast = u0 + p.du * float(p.n - 1);
  const float lo = std::min(u0, uLast), hi = std::max(u0, uLast);
  if (!(lo > -1e6f && hi < 1e6f) || hi - lo > float(kRowCacheMax - 4)) return false;
  p.base = FloorSmall(lo) - 1;
  p.count = FloorSmall(hi) - p.base + 3;
  const float vf = Reduce(p.at[kAttrV] + bias, cx.ay);
  p.row = Bilinear ? FloorSmall(vf * 256.0f + 0.5f) : FloorSmall(vf);
  return true;
}

template <bool Bilinear>
void ShadeRowPart(const Context& cx, const FastSpan& f, int y, const RowPart& p, const uint32_t* cache);
template <bool Bilinear>
void ShadeStretch(const Context& cx, const FastSpan& f, int y, int x, const raster::RowStretch& stretch,
                  bool filter, const uint32_t* cache);

// How a part steps through its texel window, `offset` texels into the row
// cache; filter is set unless the pixels sample texel centres one to one,
// where bilinear weights are all zero and point sampling gives the same.
template <bool Bilinear>
raster::RowStretch Stretch(const RowPart& p, int offset, bool& filter) {
  const int32_t u = int32_t((p.at[kAttrU] + (Bilinear ? -0.5f : 0.0f) - float(p.base)) * 65536.0f +
                            (Bilinear ? 128.0f : 0.0f));
  // A single pixel never steps (and its du may be anything).
  const int32_t du = p.n > 1 ? int32_t(p.du * 65536.0f) : 0;
  filter = Bilinear && !(du == 0x10000 && ((uint32_t(u) >> 8) & 255) == 0);
  return {int32_t(uint32_t(u) + (uint32_t(offset) << 16)), du, offset, offset + p.count - 2, p.n};
}

// Draws parts of row y (all on the same texture row) from one filtered row
// cache; false, drawing nothing, when they do not fit it.
template <bool Bilinear>
bool ShadeSpanRow(const Context& cx, const FastSpan& f, int y, RowPart* parts, int partCount) {
  for (int k = 0; k < partCount; ++k)
    if (!PlaceRowPart<Bilinear>(cx, parts[k]) || parts[k].row != parts[0].row) return false;
  int base = parts[0].base, end = parts[0].base + parts[0].count;
  for (int k = 1; k < partCount; ++k) {
    base = std::min(base, parts[k].base);
    end = std::max(end, parts[k].base + parts[k].count);
  }
  if (end - base > kRowCacheMax) return false;
  alignas(64) uint32_t cache[kRowCacheMax + raster::kRowCachePad];
  const uint32_t* tex = cx.s->texels;
  const int w = cx.ax.size, row = parts[0].row;
  if (Bilinear) {
    FilterRow(tex + size_t(Address(row >> 8, cx.ay)) * w, tex + size_t(Address((row >> 8) + 1, cx.ay)) * w,
              uint32_t(row & 255), cx.ax, base, end - base, cache);
  } else {
    const uint32_t* r0 = tex + size_t(Address(row, cx.ay)) * w;
    FilterRow(r0, r0, 0, cx.ax, base, end - base, cache);
  }
  std::fill_n(cache + (end - base), raster::kRowCachePad, 0u);
  // Two parts that meet go through the wide loops in one pass.
  const raster::WideSpans* wide = Wide();
  if (wide && partCount == 2 &&
      (parts[0].x + parts[0].n == parts[1].x || parts[1].x + parts[1].n == parts[0].x)) {
    const RowPart& left = parts[0].x < parts[1].x ? parts[0] : parts[1];
    const RowPart& right = parts[0].x < parts[1].x ? parts[1] : parts[0];
    bool filterLeft, filterRight;
    const raster::RowStretch st[2] = {Stretch<Bilinear>(left, left.base - base, filterLeft),
                                      Stretch<Bilinear>(right, right.base - base, filterRight)};
    uint32_t* dst = reinterpret_cast<uint32_t*>(cx.s->target->Row(uint32_t(y))) + left.x;
    if (wide->row(SpanEnd{cx.s, &f, cx.constantArgb}, filterLeft || filterRight, cache, st, 2, dst) > 0)
      return true;
  }
  for (int k = 0; k < partCount; ++k)
    ShadeRowPart<Bilinear>(cx, f, y, parts[k], cache + (parts[k].base - base));
  return true;
}

template <bool Bilinear>
void ShadeRowPart(const Context& cx, const FastSpan& f, int y, const RowPart& p, const uint32_t* cache) {
  // u relative to the part's texel window in 16.16 fixed point.
  bool filter;
  const raster::RowStretch stretch = Stretch<Bilinear>(p, 0, filter);
  ShadeStretch<Bilinear>(cx, f, y, p.x, stretch, filter, cache);
}

// Pixels [x, x + stretch.n) of row y from a row cache whose texels run from
// stretch.lo = 0 to stretch.hi + 1.
template <bool Bilinear>
void ShadeStretch(const Context& cx, const FastSpan& f, int y, int x, const raster::RowStretch& stretch,
                  bool filter, const uint32_t* cache) {
  const RasterState& s = *cx.s;
  const int n = stretch.n, count = stretch.hi + 2;
  int32_t uFixed = stretch.u;
  const int32_t duFixed = stretch.du;
  uint32_t* dst = reinterpret_cast<uint32_t*>(s.target->Row(uint32_t(y))) + x;
  int i = 0;
  if (const raster::WideSpans* wide = Wide()) {
    i = wide->row(SpanEnd{&s, &f, cx.constantArgb}, filter, cache, &stretch, 1, dst);
    if (i >= n) return;
    uFixed += duFixed * i;
  }
#if defined(__SSE2__)
  const int pairs =
      filter ? ShadeRowPairs<true>(s, f, cache, count, uFixed, duFixed, cx.constantArgb, dst + i, n - i)
             : ShadeRowPairs<false>(s, f, cache, count, uFixed, duFixed, cx.constantArgb, dst + i, n - i);
  i += pairs;
  uFixed += duFixed * pairs;
#endif
  for (; i < n; ++i, uFixed += duFixed) {
    const int k = std::clamp(uFixed >> 16, 0, count - 2);
    const uint32_t t = Bilinear ? Lerp(cache[k], cache[k + 1], (uint32_t(uFixed) >> 8) & 255) : cache[k];
    ShadeFastPixel(cx, f, t, dst + i);
  }
}

// Resolves the state into a context; returns false when nothing can be drawn.
bool MakeContext(const RasterState& s, Context& cx) {
  if (!s.target || s.scissor.IsEmpty()) return false;
  cx.s = &s;
  cx.clip = {std::max(s.scissor.left, 0), std::max(s.scissor.top, 0),
             std::min(s.scissor.right, int(s.target->Width())),
             std::min(s.scissor.bottom, int(s.target->Height()))};
  if (cx.clip.IsEmpty()) return false;
  cx.textured = s.texels && s.texWidth > 0 && s.texHeight > 0;
  cx.ax = {s.addressU, s.texWidth, (s.texWidth & (s.texWidth - 1)) == 0};
  cx.ay = {s.addressV, s.texHeight, (s.texHeight & (s.texHeight - 1)) == 0};
  cx.readDst = s.blend;
  return true;
}

uint32_t PackColor(const RasterVertex& v) {
  return (ChannelByte(v.a) << 24) | (ChannelByte(v.r) << 16) | (ChannelByte(v.g) << 8) | ChannelByte(v.b);
}

void VertexAttrs(const RasterVertex& v, bool perspective, int tw, int th, float* a) {
  const float w = perspective ? v.rhw : 1.0f;
  a[kAttrB] = v.b;
  a[kAttrG] = v.g;
  a[kAttrR] = v.r;
  a[kAttrA] = v.a;
  a[kAttrU] = v.u * float(tw) * w;
  a[kAttrV] = v.v * float(th) * w;
  a[kAttrW] = w;
}

// A triangle ready to walk: its context, the attribute planes through its
// first vertex and its edges sorted from the top.
struct Triangle {
  Context cx;
  FastSpan fast;
  SpanSteps steps;  // set for fast triangles
  float a0[kAttrCount], dy[kAttrCount];
  float ox, oy;        // the first vertex
  float px[3], py[3];  // the vertices by rising y
  float longSlope;
  int rowStart, rowEnd;  // rows to walk, inside the clip
  bool rowColour = false;  // shaded by ShadeRowColour
};

// Planes the triangle does not read are zeroed, so that coordinates of an
// untextured triangle or colours of a constant one may be anything; false
// when a plane it reads is not finite (huge or invalid vertices), which no
// span could step or convert to pixels.
bool FinitePlanes(Context& cx, Triangle& t) {
  bool finite = true;
  for (int k = 0; k < kAttrCount; ++k) {
    const bool used = k >= kAttrU ? cx.textured : !cx.constantColor;
    if (!used)
      t.a0[k] = cx.dx[k] = t.dy[k] = 0.0f;
    else
      finite = finite && std::isfinite(t.a0[k]) && std::isfinite(cx.dx[k]) && std::isfinite(t.dy[k]);
  }
  return finite;
}

// Whether a triangle whose colour changes from row to row only (a band
// faded from top to bottom) can take ShadeRowColour: affine texturing into a
// 32-bit target, colour and alpha each the texture's or the texture times
// the diffuse colour, and blending off, by source alpha or additive.
bool RowColourApplies(const Context& cx) {
  const RasterState& s = *cx.s;
  if (!cx.textured || cx.perspective || cx.constantColor || BytesPerPixel(s.target->Format()) != 4)
    return false;
  for (int k = kAttrB; k <= kAttrA; ++k)
    if (cx.dx[k] != 0.0f) return false;
  auto textureOp = [](uint32_t op, uint32_t arg1, uint32_t arg2) {
    return arg1 == D3DTA_TEXTURE &&
           (op == D3DTOP_SELECTARG1 || (op == D3DTOP_MODULATE && IsDiffuseArg(arg2)));
  };
  if (!textureOp(s.colorOp, s.colorArg1, s.colorArg2) || !textureOp(s.alphaOp, s.alphaArg1, s.alphaArg2))
    return false;
  return !s.blend || (s.srcBlend == D3DBLEND_SRCALPHA &&
                      (s.dstBlend == D3DBLEND_INVSRCALPHA || s.dstBlend == D3DBLEND_ONE));
}

// Resolves the state and the vertices; false when nothing can be drawn.
bool SetUpTriangle(const RasterState& s, const RasterVertex& v0, const RasterVertex& v1,
                   const RasterVertex& v2, Triangle& t) {
  Context& cx = t.cx;
  if (!MakeContext(s, cx)) return false;
  const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
  if (!(std::fabs(area) > 1e-12f)) return false;  // degenerate, or not a number

  cx.perspective = cx.textured && (v0.rhw != v1.rhw || v0.rhw != v2.rhw);
  const uint32_t c0 = PackColor(v0);
  cx.constantColor = s.flat || (c0 == PackColor(v1) && c0 == PackColor(v2));
  cx.constantArgb = c0;

  float a1[kAttrCount], a2[kAttrCount];
  VertexAttrs(v0, cx.perspective, s.texWidth, s.texHeight, t.a0);
  VertexAttrs(v1, cx.perspective, s.texWidth, s.texHeight, a1);
  VertexAttrs(v2, cx.perspective, s.texWidth, s.texHeight, a2);
  const float e1x = v1.x - v0.x, e1y = v1.y - v0.y, e2x = v2.x - v0.x, e2y = v2.y - v0.y;
  for (int k = 0; k < kAttrCount; ++k) {
    const float d1 = a1[k] - t.a0[k], d2 = a2[k] - t.a0[k];
    cx.dx[k] = (d1 * e2y - d2 * e1y) / area;
    t.dy[k] = (d2 * e1x - d1 * e2x) / area;
  }
  if (!FinitePlanes(cx, t)) return false;
  if (cx.textured) {
    const float scale = std::max(std::max(std::fabs(cx.dx[kAttrU]), std::fabs(t.dy[kAttrU])),
                                 std::max(std::fabs(cx.dx[kAttrV]), std::fabs(t.dy[kAttrV])));
    const float w0 = cx.perspective ? std::fabs(t.a0[kAttrW]) : 1.0f;
    const uint32_t filter = scale > 1.0001f * w0 ? s.minFilter : s.magFilter;
    cx.bilinear = filter >= D3DTFG_LINEAR;
  } else {
    cx.bilinear = false;
  }
  t.fast = ClassifyFast(cx);
  t.rowColour = !t.fast.eligible && RowColourApplies(cx);
  if (t.fast.eligible)
    t.steps = MakeSpanSteps(cx);
  else
    FillConstant(cx.tfactor, s.textureFactor, kChunk);
  t.ox = v0.x;
  t.oy = v0.y;

  // Rows whose centre y lies in [top, bottom) are walked from the top vertex.
  const RasterVertex* p[3] = {&v0, &v1, &v2};
  std::sort(p, p + 3, [](const RasterVertex* a, const RasterVertex* b) { return a->y < b->y; });
  for (int i = 0; i < 3; ++i) {
    t.px[i] = p[i]->x;
    t.py[i] = p[i]->y;
  }
  t.rowStart = std::max(SafeCeil(t.py[0]), cx.clip.top);
  t.rowEnd = std::min(SafeCeil(t.py[2]), cx.clip.bottom);
  t.longSlope = (t.px[2] - t.px[0]) / (t.py[2] - t.py[0]);
  return t.rowStart < t.rowEnd;
}

// The pixels of row y whose centre x lies in [left, right) of the triangle,
// inside the clip: [x, xEnd), empty when xEnd <= x.
void RowExtent(const Triangle& t, int y, int& x, int& xEnd) {
  const float fy = float(y);
  const float yTop = t.py[0], yMid = t.py[1], yBot = t.py[2];
  const float xLong = t.px[0] + (fy - yTop) * t.longSlope;
  // A vertical short edge (every edge of an upright sprite but the
  // diagonal) needs no division: the quotient is zero.
  float xShort;
  if (fy < yMid)
    xShort = t.px[1] == t.px[0] ? t.px[0] : t.px[0] + (fy - yTop) * (t.px[1] - t.px[0]) / (yMid - yTop);
  else
    xShort = t.px[2] == t.px[1] ? t.px[1] : t.px[1] + (fy - yMid) * (t.px[2] - t.px[1]) / (yBot - yMid);
  const float xl = std::min(xLong, xShort), xr = std::max(xLong, xShort);
  x = std::max(SafeCeil(xl), t.cx.clip.left);
  xEnd = std::min(SafeCeil(xr), t.cx.clip.right);
}

// Whether v is steady along a fast span of n pixels (to well under a filter
// step), so that one filtered texture row serves it.
bool SteadyV(const Context& cx, int n) {
  return std::fabs(cx.dx[kAttrV]) * float(n) < 1.0f / 1024.0f;
}

#if defined(__SSE2__)
// x * y / 255 rounded per 16-bit lane, as Mul255 (x * y + 128 fits 16 bits).
[[gnu::always_inline]] inline __m128i Mul255Lanes(__m128i x, __m128i y) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

// A span of a triangle for RowColourApplies: the colour is the same along
// the row, so the texel fetch, the stage operations and the blend of the
// general pipeline are done pixel by pixel without its planar passes, with
// its arithmetic (fetch coordinates stepped from each chunk's start,
// products and blend terms rounded one by one), so the pixels are the same.
void ShadeRowColour(const Triangle& t, int y, int x, int xEnd) {
  const Context& cx = t.cx;
  const RasterState& s = *cx.s;
  const float fy = float(y);
  float at[kAttrCount];
  for (int k = 0; k < kAttrCount; ++k) at[k] = t.a0[k] + cx.dx[k] * (float(x) - t.ox) + t.dy[k] * (fy - t.oy);
  uint32_t mul[4];
  for (int ch = 0; ch < 4; ++ch) {
    const bool modulate = ch == kA ? s.alphaOp == D3DTOP_MODULATE : s.colorOp == D3DTOP_MODULATE;
    mul[ch] = modulate ? ChannelByte(at[kAttrB + ch]) : 255u;
  }
  const bool additive = s.blend && s.dstBlend == D3DBLEND_ONE;
  const uint32_t ref = s.alphaRef & 255;
  uint32_t* row = reinterpret_cast<uint32_t*>(s.target->Row(uint32_t(y)));
  const uint32_t* tex = s.texels;
  const int w = cx.ax.size, last = w - 1;
  const float bias = cx.bilinear ? -0.5f : 0.0f;
  const float du = std::clamp(cx.dx[kAttrU], -256.0f, 256.0f),
              dv = std::clamp(cx.dx[kAttrV], -256.0f, 256.0f);
  const bool clampU = cx.ax.mode != D3DTADDRESS_WRAP && cx.ax.mode != D3DTADDRESS_MIRROR;
  const bool wrapU = cx.ax.mode == D3DTADDRESS_WRAP && cx.ax.pow2;

  auto shadeOne = [&](uint32_t texel, uint32_t* d) {
    uint32_t c[4];
    for (int ch = 0; ch < 4; ++ch) c[ch] = Mul255((texel >> (8 * ch)) & 255, mul[ch]);
    if (s.alphaTest && !AlphaPasses(s.alphaFunc, c[kA], ref)) return;
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      uint32_t o = c[ch];
      if (s.blend) {
        const uint32_t old = (*d >> (8 * ch)) & 255;
        o = std::min(255u, uint32_t(Mul255(c[ch], c[kA])) + (additive ? old : Mul255(old, 255 - c[kA])));
      }
      out |= o << (8 * ch);
    }
    *d = out;
  };
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
  const __m128i m = _mm_set_epi16(short(mul[kA]), short(mul[kR]), short(mul[kG]), short(mul[kB]),
                                  short(mul[kA]), short(mul[kR]), short(mul[kG]), short(mul[kB]));
  // Two pixels from their texels, 16 bits a channel.
  auto shadePair = [&](__m128i texels16, uint32_t * d) __attribute__((always_inline)) {
    const __m128i src = Mul255Lanes(texels16, m);
    bool keep0 = true, keep1 = true;
    if (s.alphaTest) {
      keep0 = AlphaPasses(s.alphaFunc, uint32_t(_mm_extract_epi16(src, 3)), ref);
      keep1 = AlphaPasses(s.alphaFunc, uint32_t(_mm_extract_epi16(src, 7)), ref);
      if (!keep0 && !keep1) return;
    }
    __m128i out = src;
    if (s.blend) {
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
      const __m128i old = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
      const __m128i kept = additive ? old : Mul255Lanes(old, _mm_sub_epi16(c255, a));
      out = _mm_min_epi16(_mm_add_epi16(Mul255Lanes(src, a), kept), c255);
    }
    PairTail::Write(_mm_packus_epi16(out, zero), keep0, keep1, d);
  };
#endif
  // The general pipeline's bilinear texel at (uf, vf).
  auto bilinear = [&](float uf, float vf) {
    const int fu = FloorSmall(uf * 256.0f + 0.5f), fv = FloorSmall(vf * 256.0f + 0.5f);
    const int xa = Address(fu >> 8, cx.ax), xb = Address((fu >> 8) + 1, cx.ax);
    const uint32_t* r0 = tex + size_t(Address(fv >> 8, cx.ay)) * w;
    const uint32_t* r1 = tex + size_t(Address((fv >> 8) + 1, cx.ay)) * w;
    const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
    return Lerp(Lerp(r0[xa], r0[xb], wx), Lerp(r1[xa], r1[xb], wx), wy);
  };

  alignas(16) uint32_t texels[kChunk];
  while (x < xEnd) {
    const int n = std::min(kChunk, xEnd - x);
    const float u = t.a0[kAttrU] + cx.dx[kAttrU] * (float(x) - t.ox) + t.dy[kAttrU] * (fy - t.oy);
    const float v = t.a0[kAttrV] + cx.dx[kAttrV] * (float(x) - t.ox) + t.dy[kAttrV] * (fy - t.oy);
    const float u0 = Reduce(u + bias, cx.ax), v0 = Reduce(v + bias, cx.ay);
    uint32_t* dst = row + x;
    int i = 0;
#if defined(__SSE2__)
    if (cx.bilinear && dv == 0.0f && w >= 2 && (clampU || wrapU)) {
      // One pair of texture rows for the chunk; the four texels of each
      // pixel filtered in 16-bit lanes, with the scalar lerp's rounding.
      const int fv = FloorSmall(v0 * 256.0f + 0.5f);
      const uint32_t* r0 = tex + size_t(Address(fv >> 8, cx.ay)) * w;
      const uint32_t* r1 = tex + size_t(Address((fv >> 8) + 1, cx.ay)) * w;
      const __m128i wy = _mm_set1_epi16(short(fv & 255));
      struct Column {
        __m128i top, bottom;  // the texel and its right neighbour in each row
        uint32_t wx;
      };
      // Clamped, a column at the last texel starts one earlier with the
      // whole weight on its second texel, and one before the first takes
      // weight 0: both give the clamped texel exactly.
      auto column = [&](int k) __attribute__((always_inline)) {
        const float uf = u0 + du * k;
        const int fu = FloorSmall(uf * 256.0f + 0.5f);
        if (clampU) {
          const int fc = std::clamp(fu, 0, last * 256), xa = std::min(fc >> 8, last - 1);
          return Column{_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + xa)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + xa)), uint32_t(fc - xa * 256)};
        }
        const int xa = (fu >> 8) & last, xb = ((fu >> 8) + 1) & last;
        return Column{_mm_set_epi32(0, 0, int(r0[xb]), int(r0[xa])),
                      _mm_set_epi32(0, 0, int(r1[xb]), int(r1[xa])), uint32_t(fu & 255)};
      };
      for (; i + 2 <= n; i += 2) {
        const Column p = column(i), q = column(i + 1);
        const __m128i wx = PairWeights(p.wx, q.wx);
        const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(p.top, q.top), zero);
        const __m128i topNext = _mm_unpacklo_epi8(_mm_srli_si128(_mm_unpacklo_epi32(p.top, q.top), 8), zero);
        const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(p.bottom, q.bottom), zero);
        const __m128i bottomNext =
            _mm_unpacklo_epi8(_mm_srli_si128(_mm_unpacklo_epi32(p.bottom, q.bottom), 8), zero);
        shadePair(LerpLanes(LerpLanes(top, topNext, wx), LerpLanes(bottom, bottomNext, wx), wy), dst + i);
      }
      for (; i < n; ++i) shadeOne(bilinear(u0 + du * i, v0 + dv * i), dst + i);
      x += n;
      continue;
    }
#endif
    for (int k = 0; k < n; ++k) {
      const float uf = u0 + du * k, vf = v0 + dv * k;
      texels[k] = cx.bilinear
                      ? bilinear(uf, vf)
                      : tex[size_t(Address(FloorSmall(vf), cx.ay)) * w + Address(FloorSmall(uf), cx.ax)];
    }
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2)
      shadePair(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i)), zero),
                dst + i);
#endif
    for (; i < n; ++i) shadeOne(texels[i], dst + i);
    x += n;
  }
}

// Shades pixels [x, xEnd) of row y with the triangle's planes.
void DrawSpan(const Triangle& t, int y, int x, int xEnd) {
  const Context& cx = t.cx;
  const float fy = float(y);
  float at[kAttrCount];
  if (t.fast.eligible) {
    // The fast paths read only u and v.
    for (const int k : {kAttrU, kAttrV})
      at[k] = t.a0[k] + cx.dx[k] * (float(x) - t.ox) + t.dy[k] * (fy - t.oy);
    const int n = xEnd - x;
    RowPart part{x, n, at, cx.dx[kAttrU]};
    if (SteadyV(cx, n) && (cx.bilinear ? ShadeSpanRow<true>(cx, t.fast, y, &part, 1)
                                       : ShadeSpanRow<false>(cx, t.fast, y, &part, 1)))
      return;
    if (cx.bilinear)
      ShadeSpanFast<true>(cx, t.fast, t.steps, x, y, n, at);
    else
      ShadeSpanFast<false>(cx, t.fast, t.steps, x, y, n, at);
    return;
  }
  if (t.rowColour) {
    ShadeRowColour(t, y, x, xEnd);
    return;
  }
  while (x < xEnd) {
    const int n = std::min(kChunk, xEnd - x);
    for (int k = 0; k < kAttrCount; ++k)
      at[k] = t.a0[k] + cx.dx[k] * (float(x) - t.ox) + t.dy[k] * (fy - t.oy);
    ShadeChunk(cx, x, y, n, at);
    x += n;
  }
}

// Draws [xa, xaEnd) with the planes of a and then [xb, xbEnd) with those of b
// from one row cache, exactly as DrawSpan would draw them one after the
// other; false, drawing nothing, where they need different rows or paths.
bool DrawSpanPair(const Triangle& a, const Triangle& b, int y, int xa, int xaEnd, int xb, int xbEnd) {
  const Context& cx = a.cx;
  const int na = xaEnd - xa, nb = xbEnd - xb;
  if (!SteadyV(a.cx, na) || !SteadyV(b.cx, nb)) return false;
  float atA[kAttrCount], atB[kAttrCount];
  for (int k = 0; k < kAttrCount; ++k) {
    atA[k] = a.a0[k] + a.cx.dx[k] * (float(xa) - a.ox) + a.dy[k] * (float(y) - a.oy);
    atB[k] = b.a0[k] + b.cx.dx[k] * (float(xb) - b.ox) + b.dy[k] * (float(y) - b.oy);
  }
  RowPart parts[2] = {{xa, na, atA, a.cx.dx[kAttrU]}, {xb, nb, atB, b.cx.dx[kAttrU]}};
  return cx.bilinear ? ShadeSpanRow<true>(cx, a.fast, y, parts, 2)
                     : ShadeSpanRow<false>(cx, a.fast, y, parts, 2);
}

void DrawRows(const Triangle& t) {
  for (int y = t.rowStart; y < t.rowEnd; ++y) {
    int x, xEnd;
    RowExtent(t, y, x, xEnd);
    if (x < xEnd) DrawSpan(t, y, x, xEnd);
  }
}

// Whether the rows of two triangles can share row caches: both take the
// fast pipeline with the same filter and colour (so the same configuration).
bool ShareRows(const Triangle& a, const Triangle& b) {
  return a.fast.eligible && b.fast.eligible && a.cx.bilinear == b.cx.bilinear &&
         a.cx.constantArgb == b.cx.constantArgb;
}

// Asks for pixels [x, xEnd) of a 32-bit target's row y ahead of drawing
// them: a blended span reads its target, and the rows of a sprite lie a
// whole target row apart, too far for the processor to guess.
void PrefetchRow(GfxSurface& target, int y, int x, int xEnd) {
  const uint32_t* row = reinterpret_cast<const uint32_t*>(target.Row(uint32_t(y)));
  for (int k = x; k < xEnd; k += 16) __builtin_prefetch(row + k, 1);
  __builtin_prefetch(row + xEnd - 1, 1);
}

// Rows [x, xEnd) of a filtered rectangle whose u does not change from row
// to row and whose v does not change along a row: the texel window and the
// stepping of u through it are the same for every row, so only the filtered texture
// row is made anew each row. Draws exactly what DrawSpan draws row by row;
// false, drawing nothing, where that does not apply.
bool SteadyRectangle(const Triangle& t, int x, int xEnd) {
  const Context& cx = t.cx;
  const int n = xEnd - x;
  if (t.dy[kAttrU] != 0.0f || !SteadyV(cx, n)) return false;
  float at[kAttrCount];
  for (int k = 0; k < kAttrCount; ++k)
    at[k] = t.a0[k] + cx.dx[k] * (float(x) - t.ox) + t.dy[k] * (float(t.rowStart) - t.oy);
  RowPart p{x, n, at, cx.dx[kAttrU]};
  if (!PlaceRowPart<true>(cx, p) || p.count > kRowCacheMax) return false;
  alignas(64) uint32_t cache[kRowCacheMax + raster::kRowCachePad];
  std::fill_n(cache + p.count, raster::kRowCachePad, 0u);
  const uint32_t* tex = cx.s->texels;
  const int w = cx.ax.size, h = cx.ay.size;
  // Where the window lies inside the texture, an unfiltered row is read in
  // place, pad included, as long as the pad stays inside the texture.
  const bool inside = p.base >= 0 && p.base + p.count <= w;
  const size_t texels = size_t(w) * size_t(h);
  bool filter;
  const raster::RowStretch stretch = Stretch<true>(p, 0, filter);
  const float vStep = t.dy[kAttrV];
  GfxSurface& target = *cx.s->target;
  for (int y = t.rowStart; y < t.rowEnd; ++y) {
    // The next row's pixels are on their way while this one is drawn.
    if (y + 1 < t.rowEnd) PrefetchRow(target, y + 1, x, xEnd);
    at[kAttrV] = t.a0[kAttrV] + cx.dx[kAttrV] * (float(x) - t.ox) + vStep * (float(y) - t.oy);
    const float vf = Reduce(at[kAttrV] - 0.5f, cx.ay);
    const int row = FloorSmall(vf * 256.0f + 0.5f);
    const int r0 = Address(row >> 8, cx.ay);
    const uint32_t* source = cache;
    if ((row & 255) == 0 && inside && size_t(r0) * w + p.base + p.count + raster::kRowCachePad <= texels)
      source = tex + size_t(r0) * w + p.base;
    else
      FilterRow(tex + size_t(r0) * w, tex + size_t(Address((row >> 8) + 1, cx.ay)) * w, uint32_t(row & 255),
                cx.ax, p.base, p.count, cache);
    ShadeStretch<true>(cx, t.fast, y, x, stretch, filter, source);
  }
  return true;
}

// Whether a fan quad is an upright rectangle (sides along the axes) over
// which texture coordinates, 1/w and colour are affine, so that the planes
// of its first triangle describe all of it: each row is then one span.
bool AffineRectangle(const RasterState& s, const RasterVertex& v0, const RasterVertex& v1,
                     const RasterVertex& v2, const RasterVertex& v3) {
  const bool across = v0.y == v1.y && v1.x == v2.x && v2.y == v3.y && v3.x == v0.x;
  const bool down = v0.x == v1.x && v1.y == v2.y && v2.x == v3.x && v3.y == v0.y;
  if (!across && !down) return false;
  if (v0.rhw != v1.rhw || v0.rhw != v2.rhw || v0.rhw != v3.rhw) return false;
  const uint32_t c0 = PackColor(v0);
  if (!s.flat && (PackColor(v1) != c0 || PackColor(v2) != c0 || PackColor(v3) != c0)) return false;
  // The fourth corner on the first triangle's plane, to well under a
  // filter step.
  const float du = (v3.u - (v0.u + v2.u - v1.u)) * float(s.texWidth);
  const float dv = (v3.v - (v0.v + v2.v - v1.v)) * float(s.texHeight);
  return std::fabs(du) < 1.0f / 1024.0f && std::fabs(dv) < 1.0f / 1024.0f;
}

// Draws an affine rectangle with the planes of its first triangle t: the
// pixels whose centres lie in [left, right) x [top, bottom). Each row steps
// its texture coordinates from its first pixel, where the two triangles
// would step from either side of the diagonal, so a filter weight may round
// one step apart from theirs.
void DrawRectangle(const Triangle& t, const RasterVertex& v0, const RasterVertex& v2) {
  const GfxRect& clip = t.cx.clip;
  const int x = std::max(SafeCeil(std::min(v0.x, v2.x)), clip.left);
  const int xEnd = std::min(SafeCeil(std::max(v0.x, v2.x)), clip.right);
  if (x >= xEnd) return;
  if (SteadyRectangle(t, x, xEnd)) return;
  for (int y = t.rowStart; y < t.rowEnd; ++y) DrawSpan(t, y, x, xEnd);
}

}  // namespace

void RasteriseTriangle(const RasterState& s, const RasterVertex& v0, const RasterVertex& v1,
                       const RasterVertex& v2) {
  Triangle t;
  if (SetUpTriangle(s, v0, v1, v2, t)) DrawRows(t);
}

void RasteriseQuad(const RasterState& s, const RasterVertex& v0, const RasterVertex& v1,
                   const RasterVertex& v2, const RasterVertex& v3) {
  Triangle a, b;
  if (AffineRectangle(s, v0, v1, v2, v3)) {
    // Both triangles cover the same rows, so the first one's set-up
    // decides for the pair.
    if (!SetUpTriangle(s, v0, v1, v2, a)) return;
    // Point sampling keeps the two triangles' own spans: a pixel centre
    // that falls on a texel edge may take the texel on either side.
    if (a.fast.eligible && a.cx.bilinear) {
      DrawRectangle(a, v0, v2);
      return;
    }
  }
  const bool hasA = SetUpTriangle(s, v0, v1, v2, a), hasB = SetUpTriangle(s, v0, v2, v3, b);
  if (!hasA || !hasB || !ShareRows(a, b)) {
    if (hasA) DrawRows(a);
    if (hasB) DrawRows(b);
    return;
  }
  // Row by row, the first triangle's part before the second's, so every
  // pixel sees the same writes in the same order as drawing them apart.
  for (int y = std::min(a.rowStart, b.rowStart); y < std::max(a.rowEnd, b.rowEnd); ++y) {
    int xa = 0, xaEnd = 0, xb = 0, xbEnd = 0;
    if (y >= a.rowStart && y < a.rowEnd) RowExtent(a, y, xa, xaEnd);
    if (y >= b.rowStart && y < b.rowEnd) RowExtent(b, y, xb, xbEnd);
    const bool inA = xa < xaEnd, inB = xb < xbEnd;
    // Blended rows of the fast pipeline read their 32-bit target.
    if (inA && inB && y + 1 < std::max(a.rowEnd, b.rowEnd) && a.fast.blend != FastBlend::Off)
      PrefetchRow(*s.target, y + 1, std::max(std::min(xa, xb) - 2, a.cx.clip.left),
                  std::min(std::max(xaEnd, xbEnd) + 2, a.cx.clip.right));
    if (inA && inB && DrawSpanPair(a, b, y, xa, xaEnd, xb, xbEnd)) continue;
    if (inA) DrawSpan(a, y, xa, xaEnd);
    if (inB) DrawSpan(b, y, xb, xbEnd);
  }
}

RasterSimd GetRasterSimd() {
  const raster::WideSpans* wide = Wide();
  if (!wide) return RasterSimd::Sse2;
  return wide == raster::Avx512Spans() ? RasterSimd::Avx512 : RasterSimd::Avx2;
}

bool SetRasterSimd(RasterSimd simd) {
  const raster::WideSpans* wide = SpansFor(simd);
  if (simd != RasterSimd::Sse2 && !wide) return false;
  CurrentWide().store(wide, std::memory_order_relaxed);
  return true;
}

void RasteriseLine(const RasterState& s, const RasterVertex& a, const RasterVertex& b) {
  Context cx;
  if (!MakeContext(s, cx)) return;
  cx.perspective = false;
  cx.constantColor = true;
  cx.bilinear = false;
  std::fill_n(cx.dx, kAttrCount, 0.0f);
  const float dxl = b.x - a.x, dyl = b.y - a.y;
  const bool xMajor = std::fabs(dxl) >= std::fabs(dyl);
  const float len = xMajor ? dxl : dyl;
  if (!(std::fabs(len) >= 0.5f)) return;
  int i0 = SafeFloor((xMajor ? a.x : a.y) + 0.5f);
  int i1 = SafeFloor((xMajor ? b.x : b.y) + 0.5f);
  // Pixels off the clip along the major axis are never visited.
  const int lo = (xMajor ? cx.clip.left : cx.clip.top) - 1,
            hi = (xMajor ? cx.clip.right : cx.clip.bottom) + 1;
  i0 = std::clamp(i0, lo, hi);
  i1 = std::clamp(i1, lo, hi);
  const int step = i1 > i0 ? 1 : -1;
  float aa[kAttrCount], ab[kAttrCount], at[kAttrCount];
  VertexAttrs(a, false, s.texWidth, s.texHeight, aa);
  // A level line whose ends agree in colour and texture coordinates (a span
  // of text on the screen) has the same attributes at every pixel, so its
  // pixels are shaded a chunk at a time rather than one by one.
  if (xMajor && a.y == b.y && (s.flat || PackColor(a) == PackColor(b)) && a.u == b.u && a.v == b.v) {
    const int y = SafeFloor(a.y + 0.5f);
    if (y < cx.clip.top || y >= cx.clip.bottom) return;
    const int first = std::max(step > 0 ? i0 : i1 + 1, cx.clip.left);
    const int end = std::min(step > 0 ? i1 : i0 + 1, cx.clip.right);
    cx.constantArgb = PackColor(a);
    if (first >= end) return;
    if (BytesPerPixel(s.target->Format()) == 4) {
      ShadeConstantSpan(cx, first, y, end - first, aa);
      return;
    }
    FillConstant(cx.tfactor, s.textureFactor, kChunk);
    for (int x = first; x < end; x += kChunk) ShadeChunk(cx, x, y, std::min(kChunk, end - x), aa);
    return;
  }
  FillConstant(cx.tfactor, s.textureFactor, kChunk);
  VertexAttrs(b, false, s.texWidth, s.texHeight, ab);
  for (int i = i0; i != i1; i += step) {
    const float t = std::clamp((float(i) - (xMajor ? a.x : a.y)) / len, 0.0f, 1.0f);
    const int x = xMajor ? i : SafeFloor(a.x + t * dxl + 0.5f);
    const int y = xMajor ? SafeFloor(a.y + t * dyl + 0.5f) : i;
    if (x < cx.clip.left || x >= cx.clip.right || y < cx.clip.top || y >= cx.clip.bottom) continue;
    for (int k = 0; k < kAttrCount; ++k) at[k] = aa[k] + (ab[k] - aa[k]) * t;
    cx.constantArgb =
        s.flat ? PackColor(a)
               : PackColor(RasterVertex{0, 0, 0, 1, at[kAttrB], at[kAttrG], at[kAttrR], at[kAttrA], 0, 0});
    ShadeChunk(cx, x, y, 1, at);
  }
}

bool ResolveConstantPixel(const RasterState& s, uint32_t texel, uint32_t diffuse, uint32_t* add,
                          uint32_t* scale) {
  if (s.blend && (ReadsTarget(s.srcBlend) || ReadsTarget(s.dstBlend))) return false;
  uint32_t src[4];
  ConstantSource(s, texel, diffuse, src);
  if (s.alphaTest && !AlphaPasses(s.alphaFunc, src[kA], s.alphaRef & 255)) {
    *add = 0;
    *scale = 0xFFFFFFFFu;
    return true;
  }
  if (!s.blend) {
    *add = src[kB] | src[kG] << 8 | src[kR] << 16 | src[kA] << 24;
    *scale = 0;
    return true;
  }
  // Neither factor reads the target: the arguments for it are never used.
  const uint32_t none[4] = {0, 0, 0, 0};
  *add = *scale = 0;
  for (int ch = 0; ch < 4; ++ch) {
    *add |= uint32_t(Mul255(src[ch], PixelFactor(s.srcBlend, ch, src, none))) << (8 * ch);
    *scale |= PixelFactor(s.dstBlend, ch, src, none) << (8 * ch);
  }
  return true;
}

// The line's ends are x + start + 0.5 and x + n + end + 0.5 rounded down,
// exact in floats for quarter offsets and coordinates of the range.
bool LevelLineShift(float start, float end, float row, int* shiftX, int* shiftY) {
  for (float offset : {start, end, row})
    if (!(std::fabs(offset) <= 16.0f) || offset * 4.0f != std::floor(offset * 4.0f)) return false;
  const int first = int(std::floor(start + 0.5f)), last = int(std::floor(end + 0.5f));
  if (first != last || !(1.0f + end - start >= 0.5f)) return false;
  *shiftX = first;
  *shiftY = int(std::floor(row + 0.5f));
  return true;
}

}  // namespace gfx
