// The span loops for processors with AVX2: eight pixels a step, in 16-bit
// channels, with the arithmetic of the SSE2 pair loops so that both draw the
// same pixels.
//
// The build does not assume AVX2: only the functions built for the avx2 target use it, and
// Rasteriser.cpp calls them after CpuHasAvx2(). Everything they inline is
// either marked the same way or plain code without vector instructions.
#include <algorithm>
#include <type_traits>

#include "platform/gfx/RasterSpans.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_RASTER_AVX2 1
#include <immintrin.h>
#endif

namespace gfx::raster {

#if VANTOREL_RASTER_AVX2

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

namespace {

#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Eight pixels travel as two registers of 16-bit channels in the order the
// byte unpacks give: `lo` holds pixels 0, 1, 4, 5 and `hi` 2, 3, 6, 7.
struct Eight {
  __m256i lo, hi;
};

AVX2_INLINE Eight Widen(__m256i p) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)};
}

// x / 255 rounded, for t = x + 128.
AVX2_INLINE __m256i Div255(__m256i t) {
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// a + (b - a) * w / 256 per 16-bit lane, w in 0..256, in wrapping arithmetic.
AVX2_INLINE __m256i Lerp(__m256i a, __m256i b, __m256i w) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w)), 8);
}

// Per-pixel weights (one 32-bit lane each, natural order) spread over the
// four channels of each pixel in the lo/hi order.
AVX2_INLINE Eight Weights(__m256i w) {
  const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  return {_mm256_unpacklo_epi32(pair, pair), _mm256_unpackhi_epi32(pair, pair)};
}

AVX2_INLINE Eight LerpEight(const Eight& a, const Eight& b, const Eight& w) {
  return {Lerp(a.lo, b.lo, w.lo), Lerp(a.hi, b.hi, w.hi)};
}

// The alpha test on 16-bit alpha lanes: all ones where a pixel passes.
AVX2_INLINE __m256i Passes(uint32_t func, __m256i a, __m256i ref) {
  const __m256i ones = _mm256_set1_epi16(-1);
  const __m256i gt = _mm256_cmpgt_epi16(a, ref), eq = _mm256_cmpeq_epi16(a, ref);
  switch (func) {
    case D3DCMP_NEVER:
      return _mm256_setzero_si256();
    case D3DCMP_LESS:
      return _mm256_xor_si256(_mm256_or_si256(gt, eq), ones);
    case D3DCMP_EQUAL:
      return eq;
    case D3DCMP_LESSEQUAL:
      return _mm256_xor_si256(gt, ones);
    case D3DCMP_GREATER:
      return gt;
    case D3DCMP_NOTEQUAL:
      return _mm256_xor_si256(eq, ones);
    case D3DCMP_GREATEREQUAL:
      return _mm256_or_si256(gt, eq);
    default:
      return ones;
  }
}

AVX2_INLINE __m256i BroadcastAlpha(__m256i v) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// The end of the pipeline for eight pixels: colour and alpha operations,
// alpha test, blending and the store, as PairTail does for two.
struct Tail {
  __m256i mul, factor, alphaLanes, ref;
  bool factorAlpha, test;
  uint32_t func;
};

AVX2_INLINE Tail MakeTail(const SpanEnd& e) {
  const FastSpan& f = *e.fast;
  const uint32_t c = e.colour;
  const short mb = short(f.modulateColor ? c & 255 : 255), mg = short(f.modulateColor ? (c >> 8) & 255 : 255),
              mr = short(f.modulateColor ? (c >> 16) & 255 : 255),
              ma = short(f.alpha == FastAlpha::Modulate ? c >> 24 : 255);
  Tail t;
  t.mul = _mm256_setr_epi16(mb, mg, mr, ma, mb, mg, mr, ma, mb, mg, mr, ma, mb, mg, mr, ma);
  const short fa = short(e.state->textureFactor >> 24);
  t.factor = _mm256_setr_epi16(0, 0, 0, fa, 0, 0, 0, fa, 0, 0, 0, fa, 0, 0, 0, fa);
  t.alphaLanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  t.ref = _mm256_set1_epi16(short(e.state->alphaRef & 255));
  t.factorAlpha = f.alpha == FastAlpha::Factor;
  t.test = f.alphaTest;
  t.func = e.state->alphaFunc;
  return t;
}

template <FastBlend B, bool Multiply>
AVX2_INLINE void Store(const Tail& t, Eight s, uint32_t* dst) {
  const __m256i c128 = _mm256_set1_epi16(128), c255 = _mm256_set1_epi16(255);
  if (Multiply) {
    s.lo = Div255(_mm256_add_epi16(_mm256_mullo_epi16(s.lo, t.mul), c128));
    s.hi = Div255(_mm256_add_epi16(_mm256_mullo_epi16(s.hi, t.mul), c128));
  }
  if (t.factorAlpha) {
    s.lo = _mm256_or_si256(_mm256_andnot_si256(t.alphaLanes, s.lo), t.factor);
    s.hi = _mm256_or_si256(_mm256_andnot_si256(t.alphaLanes, s.hi), t.factor);
  }
  const Eight a = {BroadcastAlpha(s.lo), BroadcastAlpha(s.hi)};
  __m256i keep = _mm256_set1_epi8(-1);
  if (t.test) {
    keep = _mm256_packs_epi16(Passes(t.func, a.lo, t.ref), Passes(t.func, a.hi, t.ref));
    if (_mm256_testz_si256(keep, keep)) return;
  }
  __m256i* out = reinterpret_cast<__m256i*>(dst);
  __m256i result;
  __m256i target = _mm256_setzero_si256();
  if (B == FastBlend::Off) {
    result = _mm256_packus_epi16(s.lo, s.hi);
    if (t.test) target = _mm256_loadu_si256(out);
  } else {
    // Eight transparent texels leave the target as it is.
    const __m256i any = _mm256_or_si256(a.lo, a.hi);
    if (_mm256_testz_si256(any, any)) return;
    target = _mm256_loadu_si256(out);
    const Eight d = Widen(target);
    Eight r;
    if (B == FastBlend::Alpha) {
      r.lo = Div255(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s.lo, a.lo),
                                                      _mm256_mullo_epi16(d.lo, _mm256_sub_epi16(c255, a.lo))),
                                     c128));
      r.hi = Div255(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s.hi, a.hi),
                                                      _mm256_mullo_epi16(d.hi, _mm256_sub_epi16(c255, a.hi))),
                                     c128));
    } else {
      r.lo = _mm256_min_epi16(
          _mm256_add_epi16(d.lo, Div255(_mm256_add_epi16(_mm256_mullo_epi16(s.lo, a.lo), c128))), c255);
      r.hi = _mm256_min_epi16(
          _mm256_add_epi16(d.hi, Div255(_mm256_add_epi16(_mm256_mullo_epi16(s.hi, a.hi), c128))), c255);
    }
    result = _mm256_packus_epi16(r.lo, r.hi);
  }
  if (t.test) result = _mm256_blendv_epi8(target, result, keep);
  _mm256_storeu_si256(out, result);
}

// Calls body(blend, multiply) with both as compile-time constants.
template <class Body>
int WithStore(const SpanEnd& e, Body&& body) {
  const FastSpan& f = *e.fast;
  const bool multiply = f.modulateColor || f.alpha == FastAlpha::Modulate;
  auto withBlend = [&](auto b) { return multiply ? body(b, std::true_type{}) : body(b, std::false_type{}); };
  switch (f.blend) {
    case FastBlend::Off:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Off>{});
    case FastBlend::Alpha:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Alpha>{});
    default:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Additive>{});
  }
}

AVX2_INLINE __m256i Ramp(int32_t step) {
  return _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Texel indices u >> 16 clamped to 0 .. last.
AVX2_INLINE __m256i CacheIndex(__m256i u, __m256i last) {
  return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), _mm256_setzero_si256()), last);
}

template <FastBlend B, bool Multiply>
__attribute__((target("avx2"))) int RowLoop(const SpanEnd& e, bool bilinear, const uint32_t* cache, int count,
                                            int32_t u, int32_t du, uint32_t* dst, int n) {
  const Tail t = MakeTail(e);
  int i = 0;
  // One texel per pixel, consecutive and inside the cache: plain loads.
  if (!bilinear && du == 0x10000 && (u >> 16) >= 0 && (u >> 16) + n <= count - 2) {
    const uint32_t* src = cache + (u >> 16);
    for (; i + 8 <= n; i += 8)
      Store<B, Multiply>(t, Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))), dst + i);
    return i;
  }
  const __m256i last = _mm256_set1_epi32(count - 2), step = _mm256_set1_epi32(8 * du);
  const __m256i fraction = _mm256_set1_epi32(255);
  __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(u), Ramp(du));
  if (du >= -0x10000 && du <= 0x10000) {
    // Eight pixels cover at most nine neighbouring texels: two loads from
    // the lowest and two permutes pick each pixel's pair.
    for (; i + 8 <= n; i += 8, uv = _mm256_add_epi32(uv, step)) {
      const __m256i k = CacheIndex(uv, last);
      const int first = du >= 0 ? _mm256_extract_epi32(k, 0) : _mm256_extract_epi32(k, 7);
      const __m256i offset = _mm256_sub_epi32(k, _mm256_set1_epi32(first));
      const __m256i left = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cache + first)), offset);
      if (!bilinear) {
        Store<B, Multiply>(t, Widen(left), dst + i);
        continue;
      }
      const __m256i right = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cache + first + 1)), offset);
      const Eight w = Weights(_mm256_and_si256(_mm256_srli_epi32(uv, 8), fraction));
      Store<B, Multiply>(t, LerpEight(Widen(left), Widen(right), w), dst + i);
    }
    return i;
  }
  const int* base = reinterpret_cast<const int*>(cache);
  for (; i + 8 <= n; i += 8, uv = _mm256_add_epi32(uv, step)) {
    const __m256i k = CacheIndex(uv, last);
    const __m256i left = _mm256_i32gather_epi32(base, k, 4);
    if (!bilinear) {
      Store<B, Multiply>(t, Widen(left), dst + i);
      continue;
    }
    const __m256i right = _mm256_i32gather_epi32(base + 1, k, 4);
    const Eight w = Weights(_mm256_and_si256(_mm256_srli_epi32(uv, 8), fraction));
    Store<B, Multiply>(t, LerpEight(Widen(left), Widen(right), w), dst + i);
  }
  return i;
}

// The 2x2 texels of four pixels as gathered 64-bit pairs (a texel and its
// right neighbour) into the lo/hi channel order: left texels and right ones.
AVX2_INLINE void Split(__m256i pairs, __m256i& left, __m256i& right) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  left = _mm256_unpacklo_epi8(s, zero);
  right = _mm256_unpackhi_epi8(s, zero);
}

template <FastBlend B, bool Multiply>
__attribute__((target("avx2"))) int ClampedLoop(const SpanEnd& e, const uint32_t* tex, int stride, int lastX,
                                                int lastY, int32_t u, int32_t v, int32_t du, int32_t dv,
                                                uint32_t* dst, int n) {
  const Tail t = MakeTail(e);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i maxU = _mm256_set1_epi32(lastX * 256), maxV = _mm256_set1_epi32(lastY * 256);
  const __m256i lastU = _mm256_set1_epi32(lastX - 1), lastV = _mm256_set1_epi32(lastY - 1);
  const __m256i rowStride = _mm256_set1_epi32(stride);
  const __m256i stepU = _mm256_set1_epi32(8 * du), stepV = _mm256_set1_epi32(8 * dv);
  // Gathers take pixels 0, 1, 4, 5 then 2, 3, 6, 7: the lo/hi order.
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const long long* row0 = reinterpret_cast<const long long*>(tex);
  const long long* row1 = reinterpret_cast<const long long*>(tex + stride);
  __m256i uq = _mm256_add_epi32(_mm256_set1_epi32(u), Ramp(du));
  __m256i vq = _mm256_add_epi32(_mm256_set1_epi32(v), Ramp(dv));
  int i = 0;
  for (; i + 8 <= n; i += 8, uq = _mm256_add_epi32(uq, stepU), vq = _mm256_add_epi32(vq, stepV)) {
    // The filter position is clamped into the texture; at the last column
    // or row the pair starts one texel earlier with the full weight on its
    // second texel.
    const __m256i fu = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(uq, 8), zero), maxU);
    const __m256i fv = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(vq, 8), zero), maxV);
    const __m256i xa = _mm256_min_epi32(_mm256_srli_epi32(fu, 8), lastU);
    const __m256i ya = _mm256_min_epi32(_mm256_srli_epi32(fv, 8), lastV);
    const __m256i index =
        _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_mullo_epi32(ya, rowStride), xa), order);
    const __m128i first = _mm256_castsi256_si128(index), second = _mm256_extracti128_si256(index, 1);
    Eight top0, top1, bottom0, bottom1;
    Split(_mm256_i32gather_epi64(row0, first, 4), top0.lo, top1.lo);
    Split(_mm256_i32gather_epi64(row0, second, 4), top0.hi, top1.hi);
    Split(_mm256_i32gather_epi64(row1, first, 4), bottom0.lo, bottom1.lo);
    Split(_mm256_i32gather_epi64(row1, second, 4), bottom0.hi, bottom1.hi);
    const Eight wx = Weights(_mm256_sub_epi32(fu, _mm256_slli_epi32(xa, 8)));
    const Eight wy = Weights(_mm256_sub_epi32(fv, _mm256_slli_epi32(ya, 8)));
    Store<B, Multiply>(t, LerpEight(LerpEight(top0, top1, wx), LerpEight(bottom0, bottom1, wx), wy), dst + i);
  }
  return i;
}

}  // namespace

int RowSpanAvx2(const SpanEnd& end, bool bilinear, const uint32_t* cache, int count, int32_t u, int32_t du,
                uint32_t* dst, int n) {
  if (count < 2) return 0;
  return WithStore(end, [&](auto blend, auto multiply) {
    return RowLoop<decltype(blend)::value, decltype(multiply)::value>(end, bilinear, cache, count, u, du, dst,
                                                                      n);
  });
}

int ClampedSpanAvx2(const SpanEnd& end, const uint32_t* tex, int stride, int lastX, int lastY, int32_t u,
                    int32_t v, int32_t du, int32_t dv, uint32_t* dst, int n) {
  if (lastX < 1 || lastY < 1) return 0;
  return WithStore(end, [&](auto blend, auto multiply) {
    return ClampedLoop<decltype(blend)::value, decltype(multiply)::value>(end, tex, stride, lastX, lastY, u,
                                                                          v, du, dv, dst, n);
  });
}

__attribute__((target("avx2"))) int FilterRowAvx2(const uint32_t* r0, const uint32_t* r1, uint32_t wy,
                                                  int from, int to, uint32_t* out) {
  const __m256i weight = _mm256_set1_epi16(short(wy));
  int k = from;
  for (; k + 8 <= to; k += 8) {
    const Eight a = Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + k)));
    const Eight b = Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_packus_epi16(Lerp(a.lo, b.lo, weight), Lerp(a.hi, b.hi, weight)));
  }
  return k;
}

#else

bool CpuHasAvx2() {
  return false;
}
int RowSpanAvx2(const SpanEnd&, bool, const uint32_t*, int, int32_t, int32_t, uint32_t*, int) {
  return 0;
}
int ClampedSpanAvx2(const SpanEnd&, const uint32_t*, int, int, int, int32_t, int32_t, int32_t, int32_t,
                    uint32_t*, int) {
  return 0;
}
int FilterRowAvx2(const uint32_t*, const uint32_t*, uint32_t, int from, int, uint32_t*) {
  return from;
}

#endif

}  // namespace gfx::raster
