/*
 * Draws runs of coverage levels four pixels at a time with SSE2, or one at a time without it, and
 * chooses the loop for the rasteriser's current vector unit. The step types handle only the pixels
 * of one run; the templates in CoverageRunsLoop.h walk the runs, clip them and call Run or Fixed.
 * The two functions at the end join a step to its loop, preferring the wide units' loops where the
 * build has them.
 */
#include "platform/gfx/CoverageRuns.h"

#include "platform/gfx/CoverageRunsLoop.h"
#include "platform/gfx/Rasteriser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {
namespace {

#if defined(__SSE2__)
// Four pixels a step in 16-bit channels, with the arithmetic of BlendPixel.
// Where the row has room, a last short step goes on over the padding (levels
// of 0 leave their pixels as they are).
struct Sse2Step {
  uint32_t colour;
  // `src` holds the colour channels widened to 16 bits with 0 for alpha, `top` the colour's alpha
  // in every lane, and `rgb` the packed colour without its alpha.
  __m128i src, top, rgb;
  __m128i k1 = _mm_set1_epi16(1), k255 = _mm_set1_epi16(255), k257 = _mm_set1_epi16(257);

  explicit Sse2Step(uint32_t c)
      : colour(c),
        src(_mm_unpacklo_epi8(_mm_set1_epi32(int(c & 0xFFFFFFu)), _mm_setzero_si128())),
        top(_mm_set1_epi16(short(c >> 24))),
        rgb(_mm_set1_epi32(int(c & 0xFFFFFFu))) {}

  // Four levels in the low four 16-bit lanes.
  static __m128i Levels(const uint8_t* levels) {
    int32_t four;
    // The levels may lie at any address, so they are copied rather than read through an int
    // pointer.
    std::memcpy(&four, levels, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
  }

  __m128i Mix(__m128i d, __m128i a) const {
    // At most 255 x 255, which fits an unsigned 16-bit lane. Source 200, destination 100 and alpha
    // 128 give 25600 + 12700 = 38300, and from that 150. An alpha of 0 returns d exactly, which
    // preserves the destination's alpha channel and pixels of level 0.
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d, _mm_sub_epi16(k255, a)));
    // x / 255 is (x + 1) x 257 >> 16 for every x up to 255 x 255.
    return _mm_mulhi_epu16(_mm_add_epi16(x, k1), k257);
  }

  // Loads and stores all four pixels whatever their levels, so all four must lie inside the
  // target.
  template <bool Copy>
  void Four(uint32_t* dst, const uint8_t* levels) const {
    const __m128i l = Levels(levels), zero = _mm_setzero_si128();
    // With alpha 255, level 8 gives 2040 >> 4 = 127 and level 16 gives 255.
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(l, top), 4);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i out;
    if (Copy) {
      const __m128i argb = _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(a, zero), 24), rgb);
      // Decided by the level, not by the alpha: with a colour alpha of 8, level 1 comes to alpha 0
      // and is still stored, as in PlainRun.
      const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(l, zero), zero);
      out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, argb));
    } else {
      // Each pixel's alpha in its three colour channels, 0 in its alpha channel.
      const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
      // Doubled here and again below, giving each alpha four lanes: pixels 0 and 1 in a01, 2 and 3
      // in a23, matching the halves of d.
      const __m128i pairs = _mm_unpacklo_epi16(a, a);
      const __m128i a01 = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colourLanes);
      const __m128i a23 = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colourLanes);
      out = _mm_packus_epi16(Mix(_mm_unpacklo_epi8(d, zero), a01), Mix(_mm_unpackhi_epi8(d, zero), a23));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
  }

  template <bool Copy>
  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    int i = 0;
    // For n = 6 this is 8. With room for 8 pixels two steps draw everything, the last two levels
    // being padding; with room for only 7, one step draws four and PlainRun the other two, so
    // nothing is written past the row.
    const int whole = (n + 3) & ~3;
    for (const int steps = whole <= room ? whole : n & ~3; i < steps; i += 4) Four<Copy>(dst + i, levels + i);
    if (i < n) coverage::PlainRun<Copy>(dst, 0, levels, i, n, colour);
  }

  template <bool Copy>
  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    // Rounds up to whole steps: a widest of 5 touches eight pixels. DrawShape comes here only when
    // the shape's box, padding included, lies inside the target.
    for (int i = 0; i < widest; i += 4) Four<Copy>(dst + i, levels + i);
  }
};

// Four pixels a step by a CoverageBlend's entries, fetched one by one.
struct Sse2TableStep {
  // Borrowed from one colour's rows of the CoverageBlend, which must outlive the step.
  const uint32_t *add, *scale;
  Sse2TableStep(const uint32_t* a, const uint32_t* s) : add(a), scale(s) {}

  void Four(uint32_t* dst, const uint8_t* levels) const {
    uint32_t four;
    std::memcpy(&four, levels, 4);
    if (four == 0) return;  // level 0 leaves the pixels as they are
    // The table's length is a power of two, so the mask keeps any byte inside it, as PlainTableRun
    // does.
    constexpr unsigned kMask = kCoverageBlendEntries - 1;
    const unsigned l0 = levels[0] & kMask, l1 = levels[1] & kMask, l2 = levels[2] & kMask,
                   l3 = levels[3] & kMask;
    // The intrinsic takes the highest lane first, so l0 ends up with the first pixel.
    const __m128i a = _mm_set_epi32(int(add[l3]), int(add[l2]), int(add[l1]), int(add[l0]));
    const __m128i k = _mm_set_epi32(int(scale[l3]), int(scale[l2]), int(scale[l1]), int(scale[l0]));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i zero = _mm_setzero_si128();
    // All four channels are scaled, alpha too, unlike in Sse2Step.
    const __m128i lo = Scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(k, zero));
    const __m128i hi = Scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(k, zero));
    // The sum with `add` saturates at 255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_adds_epu8(_mm_packus_epi16(lo, hi), a));
  }

  // (d x k + 128) x 257 >> 16, which is d x k / 255 rounded.
  static __m128i Scale(__m128i d, __m128i k) {
    // At most 65025 + 128, still within 16 bits. For d = 200 and k = 128, 25728 x 257 >> 16 is
    // 100, the rounded value of 100.39.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
  }

  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    int i = 0;
    const int whole = (n + 3) & ~3;
    for (const int steps = whole <= room ? whole : n & ~3; i < steps; i += 4) Four(dst + i, levels + i);
    if (i < n) coverage::PlainTableRun(dst, 0, levels, i, n, add, scale);
  }

  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    for (int i = 0; i < widest; i += 4) Four(dst + i, levels + i);
  }
};
#else
// One pixel a step.
struct PlainTableStep {
  const uint32_t *add, *scale;
  PlainTableStep(const uint32_t* a, const uint32_t* s) : add(a), scale(s) {}
  // The room is ignored because exactly n pixels are visited.
  void Run(uint32_t* dst, const uint8_t* levels, int n, int) const {
    coverage::PlainTableRun(dst, 0, levels, 0, n, add, scale);
  }
  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    // A run shorter than `widest` is followed by zero levels, which the plain loop skips.
    coverage::PlainTableRun(dst, 0, levels, 0, widest, add, scale);
  }
};

// One pixel a step.
struct PlainStep {
  uint32_t colour;
  explicit PlainStep(uint32_t c) : colour(c) {}
  template <bool Copy>
  void Run(uint32_t* dst, const uint8_t* levels, int n, int) const {
    coverage::PlainRun<Copy>(dst, 0, levels, 0, n, colour);
  }
  template <bool Copy>
  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    coverage::PlainRun<Copy>(dst, 0, levels, 0, widest, colour);
  }
};
#endif

}  // namespace

CoverageBlender CoverageBlenderInUse() {
  // Relies on GetRasterSimd naming only a unit the processor has. A null from a wide unit means
  // the build lacks its loop, so the choice drops to the next narrower one and the result is never
  // null. A caller that keeps the pointer does not follow later changes of unit.
  switch (GetRasterSimd()) {
    case RasterSimd::Avx512:
      if (coverage::BlendRunsFn f = coverage::Avx512BlendRuns()) return f;
      [[fallthrough]];
    case RasterSimd::Avx2:
      if (coverage::BlendRunsFn f = coverage::Avx2BlendRuns()) return f;
      [[fallthrough]];
    default:
      break;
  }
#if defined(__SSE2__)
  return &coverage::BlendRunsWith<Sse2TableStep>;
#else
  return &coverage::BlendRunsWith<PlainTableStep>;
#endif
}

CoverageDrawer CoverageDrawerInUse() {
  // Same order of choice as for the blender. One drawer serves both copying and blending, since
  // DrawRunsWith reads the target's `copy` at each call.
  switch (GetRasterSimd()) {
    case RasterSimd::Avx512:
      if (coverage::DrawRunsFn f = coverage::Avx512Runs()) return f;
      [[fallthrough]];
    case RasterSimd::Avx2:
      if (coverage::DrawRunsFn f = coverage::Avx2Runs()) return f;
      [[fallthrough]];
    default:
#if defined(__SSE2__)
      return &coverage::DrawRunsWith<Sse2Step>;
#else
      return &coverage::DrawRunsWith<PlainStep>;
#endif
  }
}

}  // namespace gfx
