// Inside the coverage runs: the step of eight pixels for AVX2. Only files
// built with AVX2 or wider include it (CoverageRunsAvx2.cpp, and
// CoverageRunsAvx512.cpp for short runs); see CoverageRunsLoop.h.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "platform/gfx/CoverageRunsLoop.h"

namespace gfx::coverage {
namespace {

// The arithmetic of BlendPixel in 16-bit channels. Where the row has room, a
// last short step goes on over the padding (levels of 0 leave their pixels as
// they are); otherwise it is masked.
struct Avx2Step {
  __m256i src, rgb;
  __m128i top;
  __m256i k1 = _mm256_set1_epi16(1), k255 = _mm256_set1_epi16(255), k257 = _mm256_set1_epi16(257);

  explicit Avx2Step(uint32_t c)
      : src(_mm256_unpacklo_epi8(_mm256_set1_epi32(int(c & 0xFFFFFFu)), _mm256_setzero_si256())),
        rgb(_mm256_set1_epi32(int(c & 0xFFFFFFu))),
        top(_mm_set1_epi16(short(c >> 24))) {}

  __m256i Mix(__m256i d, __m256i a) const {
    const __m256i x =
        _mm256_add_epi16(_mm256_mullo_epi16(src, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(k255, a)));
    // x / 255 is (x + 1) x 257 >> 16 for every x up to 255 x 255.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, k1), k257);
  }

  // `mask` has all bits set in the 32-bit lanes of the pixels to draw, or is
  // null for all eight.
  template <bool Copy>
  void Eight(uint32_t* dst, const uint8_t* levels, const __m256i* mask) const {
    const __m128i l = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)));
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(l, top), 4);
    auto* p = reinterpret_cast<__m256i*>(dst);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d =
        mask ? _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), *mask) : _mm256_loadu_si256(p);
    __m256i out;
    if (Copy) {
      const __m256i argb = _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu16_epi32(a), 24), rgb);
      const __m256i keep = _mm256_cmpeq_epi32(_mm256_cvtepu16_epi32(l), zero);
      out = _mm256_blendv_epi8(argb, d, keep);
    } else {
      // Each pixel's alpha in its three colour channels, 0 in its alpha
      // channel, in the order the byte unpacks give: pixels 0, 1 | 4, 5 low,
      // 2, 3 | 6, 7 high.
      const __m256i both = _mm256_broadcastsi128_si256(a);
      const __m256i lo = _mm256_shuffle_epi8(
          both, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -128, -128, 2, 3, 2, 3, 2, 3, -128, -128, 8, 9, 8, 9, 8, 9,
                                 -128, -128, 10, 11, 10, 11, 10, 11, -128, -128));
      const __m256i hi = _mm256_shuffle_epi8(
          both, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, -128, -128, 6, 7, 6, 7, 6, 7, -128, -128, 12, 13, 12, 13,
                                 12, 13, -128, -128, 14, 15, 14, 15, 14, 15, -128, -128));
      out =
          _mm256_packus_epi16(Mix(_mm256_unpacklo_epi8(d, zero), lo), Mix(_mm256_unpackhi_epi8(d, zero), hi));
    }
    if (mask)
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), *mask, out);
    else
      _mm256_storeu_si256(p, out);
  }

  template <bool Copy>
  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    int i = 0;
    for (const int whole = (n + 7) & ~7, steps = whole <= room ? whole : n & ~7; i < steps; i += 8)
      Eight<Copy>(dst + i, levels + i, nullptr);
    if (i < n) {
      const __m256i mask =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      Eight<Copy>(dst + i, levels + i, &mask);
    }
  }

  template <bool Copy>
  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    Eight<Copy>(dst, levels, nullptr);
    if (widest > 8) Eight<Copy>(dst + 8, levels + 8, nullptr);
  }
};

}  // namespace
}  // namespace gfx::coverage
