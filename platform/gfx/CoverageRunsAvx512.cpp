// The coverage runs with AVX-512 (F, BW and VL): sixteen pixels a step, the last
// one masked; runs of up to eight pixels take the AVX2 step, which does half
// the work for them. This file alone is built with AVX-512 enabled
// (platform/gfx/deps.cmake); see CoverageRunsLoop.h.
#include <cstdint>

#include "platform/gfx/CoverageRunsLoop.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the deliberately undefined registers inside its own AVX-512
// conversion and shift intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "platform/gfx/CoverageStepAvx2.h"

namespace gfx::coverage {
namespace {

// The arithmetic of BlendPixel in 16-bit channels.
struct Avx512Step {
  Avx2Step narrow;
  __m512i src, rgb;
  __m256i top;
  __m512i k1 = _mm512_set1_epi16(1), k255 = _mm512_set1_epi16(255), k257 = _mm512_set1_epi16(257);

  explicit Avx512Step(uint32_t c)
      : narrow(c),
        src(_mm512_unpacklo_epi8(_mm512_set1_epi32(int(c & 0xFFFFFFu)), _mm512_setzero_si512())),
        rgb(_mm512_set1_epi32(int(c & 0xFFFFFFu))),
        top(_mm256_set1_epi16(short(c >> 24))) {}

  __m512i Mix(__m512i d, __m512i a) const {
    const __m512i x =
        _mm512_add_epi16(_mm512_mullo_epi16(src, a), _mm512_mullo_epi16(d, _mm512_sub_epi16(k255, a)));
    // x / 255 is (x + 1) x 257 >> 16 for every x up to 255 x 255.
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, k1), k257);
  }

  template <bool Copy>
  void Sixteen(uint32_t* dst, const uint8_t* levels, __mmask16 mask) const {
    const __m256i l = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)));
    const __m256i a = _mm256_srli_epi16(_mm256_mullo_epi16(l, top), 4);
    if (Copy) {
      const __m512i argb = _mm512_or_si512(_mm512_slli_epi32(_mm512_cvtepu16_epi32(a), 24), rgb);
      const __m512i l32 = _mm512_cvtepu16_epi32(l);
      _mm512_mask_storeu_epi32(dst, _mm512_mask_test_epi32_mask(mask, l32, l32), argb);
      return;
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i d = _mm512_maskz_loadu_epi32(mask, dst);
    // Each pixel's alpha in its three colour channels, 0 in its alpha
    // channel, in the order the byte unpacks give: pixels 0, 1 | 4, 5 | 8, 9
    // | 12, 13 low, the others high.
    const __m512i wide = _mm512_zextsi256_si512(a);
    const __m512i colourLanes = _mm512_set1_epi64(0x0000FFFFFFFFFFFFll);
    const __m512i lo = _mm512_and_si512(
        _mm512_permutexvar_epi16(_mm512_set_epi16(13, 13, 13, 13, 12, 12, 12, 12, 9, 9, 9, 9, 8, 8, 8, 8, 5,
                                                  5, 5, 5, 4, 4, 4, 4, 1, 1, 1, 1, 0, 0, 0, 0),
                                 wide),
        colourLanes);
    const __m512i hi = _mm512_and_si512(
        _mm512_permutexvar_epi16(_mm512_set_epi16(15, 15, 15, 15, 14, 14, 14, 14, 11, 11, 11, 11, 10, 10, 10,
                                                  10, 7, 7, 7, 7, 6, 6, 6, 6, 3, 3, 3, 3, 2, 2, 2, 2),
                                 wide),
        colourLanes);
    const __m512i out =
        _mm512_packus_epi16(Mix(_mm512_unpacklo_epi8(d, zero), lo), Mix(_mm512_unpackhi_epi8(d, zero), hi));
    _mm512_mask_storeu_epi32(dst, mask, out);
  }

  template <bool Copy>
  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    if (n <= 8) {
      narrow.Run<Copy>(dst, levels, n, room);
      return;
    }
    int i = 0;
    for (; i + 16 <= n; i += 16) Sixteen<Copy>(dst + i, levels + i, 0xFFFF);
    if (i < n) Sixteen<Copy>(dst + i, levels + i, __mmask16((1u << (n - i)) - 1));
  }

  template <bool Copy>
  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    if (widest <= 8)
      narrow.Fixed<Copy>(dst, levels, widest);
    else
      Sixteen<Copy>(dst, levels, 0xFFFF);
  }
};

// Sixteen pixels a step by a CoverageBlend's entries, fetched by permutes of
// the table's halves; runs of up to eight pixels take eight-pixel steps,
// which do half the work for them.
struct Avx512TableStep {
  __m512i addLo, addHi, scaleLo, scaleHi;

  Avx512TableStep(const uint32_t* add, const uint32_t* scale)
      : addLo(_mm512_loadu_si512(add)),
        addHi(_mm512_loadu_si512(add + 16)),
        scaleLo(_mm512_loadu_si512(scale)),
        scaleHi(_mm512_loadu_si512(scale + 16)) {}

  // (d x k + 128) x 257 >> 16, which is d x k / 255 rounded.
  static __m512i Scale(__m512i d, __m512i k) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(d, k), _mm512_set1_epi16(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
  }
  static __m256i Scale(__m256i d, __m256i k) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, k), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
  }

  // Masked loads and stores only where a step may not cover whole pixels:
  // those cost more, and a load does not take the data of an earlier masked
  // store to the same pixels until the store is done.
  template <bool Whole>
  void Sixteen(uint32_t* dst, const uint8_t* levels, __mmask16 mask) const {
    const __m512i l = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)));
    const __m512i a = _mm512_permutex2var_epi32(addLo, l, addHi);
    const __m512i k = _mm512_permutex2var_epi32(scaleLo, l, scaleHi);
    const __m512i d = Whole ? _mm512_loadu_si512(dst) : _mm512_maskz_loadu_epi32(mask, dst);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo = Scale(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(k, zero));
    const __m512i hi = Scale(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(k, zero));
    // The sum with `add` saturates at 255.
    const __m512i out = _mm512_adds_epu8(_mm512_packus_epi16(lo, hi), a);
    if (Whole)
      _mm512_storeu_si512(dst, out);
    else
      _mm512_mask_storeu_epi32(dst, mask, out);
  }

  template <bool Whole>
  void Eight(uint32_t* dst, const uint8_t* levels, __mmask8 mask) const {
    const __m512i l = _mm512_zextsi256_si512(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels))));
    const __m256i a = _mm512_castsi512_si256(_mm512_permutex2var_epi32(addLo, l, addHi));
    const __m256i k = _mm512_castsi512_si256(_mm512_permutex2var_epi32(scaleLo, l, scaleHi));
    auto* p = reinterpret_cast<__m256i*>(dst);
    const __m256i d = Whole ? _mm256_loadu_si256(p) : _mm256_maskz_loadu_epi32(mask, dst);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Scale(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(k, zero));
    const __m256i hi = Scale(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(k, zero));
    const __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), a);
    if (Whole)
      _mm256_storeu_si256(p, out);
    else
      _mm256_mask_storeu_epi32(dst, mask, out);
  }

  // Where the row has room, a last short step goes on over the padding
  // (levels of 0 leave their pixels as they are).
  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    if (n <= 8) {
      if (room >= 8)
        Eight<true>(dst, levels, 0xFF);
      else
        Eight<false>(dst, levels, __mmask8((1u << n) - 1));
      return;
    }
    int i = 0;
    for (; i + 16 <= n; i += 16) Sixteen<true>(dst + i, levels + i, 0xFFFF);
    if (i == n) return;
    if (room - i >= 16)
      Sixteen<true>(dst + i, levels + i, 0xFFFF);
    else
      Sixteen<false>(dst + i, levels + i, __mmask16((1u << (n - i)) - 1));
  }

  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    if (widest <= 8)
      Eight<true>(dst, levels, 0xFF);
    else
      Sixteen<true>(dst, levels, 0xFFFF);
  }
};

}  // namespace

DrawRunsFn Avx512Runs() {
  return &DrawRunsWith<Avx512Step>;
}

BlendRunsFn Avx512BlendRuns() {
  return &BlendRunsWith<Avx512TableStep>;
}

}  // namespace gfx::coverage

#else

namespace gfx::coverage {
DrawRunsFn Avx512Runs() {
  return nullptr;
}
BlendRunsFn Avx512BlendRuns() {
  return nullptr;
}
}  // namespace gfx::coverage

#endif
