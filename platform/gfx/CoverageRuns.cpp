#include "platform/gfx/CoverageRuns.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx {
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

// The levels [from, to) of a run whose first pixel is row[x], one at a time.
void PlainRun(uint32_t* row, int x, const uint8_t* levels, int from, int to, uint32_t colour, bool copy) {
  const uint32_t rgb = colour & 0xFFFFFFu, top = colour >> 24;
  for (int i = from; i < to; ++i) {
    const uint32_t level = levels[i];
    if (level == 0) continue;
    const uint32_t a = (level * top) >> 4;
    row[x + i] = copy ? rgb | a << 24 : BlendPixel(row[x + i], rgb, a);
  }
}

#if defined(__SSE2__)
// Four pixels a step: 16-bit channels, the same arithmetic as BlendPixel.
struct Sse2Run {
  static constexpr int kStep = 4;
  __m128i src, top, rgb, colourLanes;

  explicit Sse2Run(uint32_t colour)
      : src(_mm_unpacklo_epi8(_mm_set1_epi32(int(colour & 0xFFFFFFu)), _mm_setzero_si128())),
        top(_mm_set1_epi16(short(colour >> 24))),
        rgb(_mm_set1_epi32(int(colour & 0xFFFFFFu))),
        colourLanes(_mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)) {}

  // The alphas of four levels in the low four 16-bit lanes.
  __m128i Alphas(const uint8_t* levels) const {
    int32_t four;
    std::memcpy(&four, levels, 4);
    const __m128i l = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128());
    return _mm_srli_epi16(_mm_mullo_epi16(l, top), 4);
  }

  __m128i Mix(__m128i d, __m128i a) const {
    const __m128i x =
        _mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)));
    const __m128i t = _mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8));
    return _mm_srli_epi16(t, 8);
  }

  void Blend(uint32_t* dst, const uint8_t* levels) const {
    const __m128i a = Alphas(levels);
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    const __m128i a01 = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colourLanes);
    const __m128i a23 = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colourLanes);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i zero = _mm_setzero_si128();
    const __m128i r01 = Mix(_mm_unpacklo_epi8(d, zero), a01), r23 = Mix(_mm_unpackhi_epi8(d, zero), a23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(r01, r23));
  }

  void Copy(uint32_t* dst, const uint8_t* levels) const {
    const __m128i a = _mm_unpacklo_epi16(Alphas(levels), _mm_setzero_si128());
    const __m128i argb = _mm_or_si128(_mm_slli_epi32(a, 24), rgb);
    int32_t four;
    std::memcpy(&four, levels, 4);
    const __m128i l = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_setzero_si128()),
                                         _mm_setzero_si128());
    const __m128i keep = _mm_cmpeq_epi32(l, _mm_setzero_si128());
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, argb)));
  }
};
#endif

}  // namespace

void DrawCoverageRuns(const CoverageTarget& target, const uint8_t* runs, size_t bytes, int penX, int penY,
                      const uint32_t colours[4]) {
  if (!target.pixels) return;
  const unsigned height = unsigned(target.height);
  for (const uint8_t* p = runs; p < runs + bytes;) {
    CoverageRun run;
    std::memcpy(&run, p, sizeof run);
    const uint8_t* levels = p + sizeof run;
    p += CoverageRunBytes(run.n);
    const unsigned y = unsigned(penY + run.y);
    const uint32_t colour = colours[run.colour & 3];
    if (y >= height || (!target.copy && colour >> 24 == 0)) continue;
    uint32_t* row = target.pixels + size_t(y) * size_t(target.pitch);
    const int x = penX + run.x, n = run.n;
#if defined(__SSE2__)
    // Whole steps over the padding: levels of 0 leave their pixels as they are.
    const int whole = (n + Sse2Run::kStep - 1) / Sse2Run::kStep * Sse2Run::kStep;
    if (x >= 0 && x + whole <= target.width) {
      const Sse2Run step(colour);
      uint32_t* dst = row + x;
      for (int i = 0; i < whole; i += Sse2Run::kStep) {
        if (target.copy)
          step.Copy(dst + i, levels + i);
        else
          step.Blend(dst + i, levels + i);
      }
      continue;
    }
#endif
    const int from = x < 0 ? -x : 0, to = x + n > target.width ? target.width - x : n;
    PlainRun(row, x, levels, from, to, colour, target.copy);
  }
}

}  // namespace gfx
